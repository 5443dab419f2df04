// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// While a blocking request runs on the UI thread: the wait cursor shows, and input that the
// user gives meanwhile is dropped when the request ends instead of being acted on afterwards.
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
