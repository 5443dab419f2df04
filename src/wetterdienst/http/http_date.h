// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The Date field of the replies, made once a second.
//
// The Date field of the service's replies, "Sun, 06 Nov 1994 08:49:37 GMT" (RFC 9110, 5.6.7),
// with English day and month names whatever the locale. Every reply carries it, and a busy
// service sends thousands a second: the text is made once a second and reused in between.
#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <string_view>

namespace gw::wetterdienst {

class HttpDate {
 public:
  // The text for the second `now` lies in; valid until the next call.
  std::string_view At(std::time_t now);
  // The text for the current second.
  std::string_view Now() { return At(std::time(nullptr)); }

 private:
  std::time_t second_ = 0;
  std::size_t length_ = 0;  // 0: nothing made yet
  std::array<char, 40> text_{};
};

}  // namespace gw::wetterdienst
