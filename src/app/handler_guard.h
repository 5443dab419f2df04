// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The one way a control's event reaches a handler. An exception that a handler lets escape
// ends that handler (its destructors run) and is reported; it never unwinds into Qt's event
// loop, where it would be undefined behaviour, and the program goes on.
#pragma once

#include <exception>
#include <string_view>
#include <utility>

namespace gw::app {

inline constexpr std::string_view kUnknownError = "Unbekannter Fehler";

template <typename Handler, typename Report>
void RunGuarded(Handler&& handler, Report&& report) noexcept {
  try {
    try {
      std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
      report(std::string_view(error.what()));
    } catch (...) {
      report(kUnknownError);
    }
  } catch (...) {
    // A report that fails itself (no memory left for a box) has nowhere left to go.
  }
}

}  // namespace gw::app
