// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The one error type of the weather lookup. Every failure of a query (a refused HTTP status, a
// network failure, an unusable number) ends in it; its message is meant for the user and is
// shown as it is in the program's error box.
#pragma once

#include <stdexcept>

namespace gw::weather {

class QueryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace gw::weather
