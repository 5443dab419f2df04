// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// While a blocking request runs on the UI thread: the wait cursor shows. Nothing else happens
// here: no events are handled in between, so the window neither repaints nor runs a handler
// until the request is over, and input the user gives meanwhile waits in the queue and is
// handled afterwards, in order, as the window system delivers it.
#pragma once

namespace gw::app {

class BusyScope {
 public:
  BusyScope();
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

}  // namespace gw::app
