// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/failure_log.h"

#include <iostream>

namespace gw::wetterdienst {

FailureLog StandardErrorLog() {
  return [](const std::string& line) {
    std::clog << "gradwandler-wetterdienst: " << line << std::endl;
  };
}

}  // namespace gw::wetterdienst
