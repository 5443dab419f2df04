// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the service reports what went wrong: one line per failure, with its reason and the
// status it led to, and never a position or a client address (both are personal data). The
// normal path writes nothing. Tests pass a log of their own to read what was reported.
#pragma once

#include <functional>
#include <string>

namespace gw::wetterdienst {

using FailureLog = std::function<void(const std::string& line)>;

// Standard error, which systemd hands to the journal; each line flushed as it is written.
FailureLog StandardErrorLog();

}  // namespace gw::wetterdienst
