// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// How the start request of the process asks to show the main window. On Windows the starting
// program passes a show command with the process's start-up information: a shortcut set to
// run "Maximised" or "Minimised", `start /max` or `start /min` from a console. Elsewhere a
// program is not asked, and the window opens in its normal state.
#pragma once

class QWidget;

namespace gw::app {

enum class ShowRequest {
  Normal,
  Maximised,  // the client panel, the gauge area and the input panel grow with the window
  Minimised,  // a taskbar entry only, without taking the activation
};

// What this process's start request asks for.
ShowRequest StartShowRequest();

// Shows the placed, not yet shown `window` as `request` asks. Its normal place and size stay
// what they were, for when it is restored.
void ShowAsRequested(QWidget& window, ShowRequest request);

}  // namespace gw::app
