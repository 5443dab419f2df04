// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// While a request that the UI thread waits for runs: the wait cursor shows, and between the
// request's waits KeepAnswering lets the event loop handle everything but user input. The window
// repaints and answers the desktop's "are you alive" ping (_NET_WM_PING on X11; on Windows the
// messages it takes keep it from being shown as not responding), so no "not responding" box
// comes up. Keys, clicks and the window manager's close request (Qt counts it as input) wait in
// the queue and are handled afterwards, in order, as the window system delivered them. What the
// handlers would see meanwhile is held back by the window's event gate (event_gate.h).
#pragma once

namespace gw::app {

class BusyScope {
 public:
  BusyScope();
  // Lets the event loop look at the queue again, so that the input that waited is handled now
  // rather than with the next event that arrives.
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

  // Handles what is queued except user input, and returns at once.
  static void KeepAnswering();
};

}  // namespace gw::app
