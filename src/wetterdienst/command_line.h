// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The service's settings from its command line (Boost.Program_options), with --help.
#pragma once

#include <cstdint>
#include <string>

#include "wetterdienst/settings.h"

namespace gw::wetterdienst {

struct CommandLine {
  bool help = false;
  Settings settings;
  std::string listenAddress = "127.0.0.1";
  std::uint16_t port = 8080;
  std::string user = "nobody";  // taken on when started as root, after binding the port
};

// Throws std::invalid_argument with a German message for an unknown flag, a missing or bad
// value, or a value outside its range.
CommandLine ParseCommandLine(int argc, const char* const argv[]);

std::string HelpText();

}  // namespace gw::wetterdienst
