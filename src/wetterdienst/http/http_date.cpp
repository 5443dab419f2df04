// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/http/http_date.h"

#include <algorithm>
#include <cstdio>

namespace gw::wetterdienst {

// Formats a second as GMT text in the object's own buffer and returns a view of it, so a call for
// the same second costs one comparison and a new second overwrites what earlier views show.
std::string_view HttpDate::At(std::time_t now) {
  // Without the length test, time 0 would match the initial second_ and return empty text.
  if (length_ > 0 && now == second_) return {text_.data(), length_};
  static constexpr std::array kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &now);  // Windows' thread-safe gmtime, its arguments the other way round
#else
  gmtime_r(&now, &utc);
#endif
  // tm_wday and tm_mon count from 0, as the tables do; tm_year counts from 1900, so 94 gives 1994.
  const int length =
      std::snprintf(text_.data(), text_.size(), "%s, %02d %s %04d %02d:%02d:%02d GMT",
                    kDays.at(static_cast<std::size_t>(utc.tm_wday)), utc.tm_mday,
                    kMonths.at(static_cast<std::size_t>(utc.tm_mon)), utc.tm_year + 1900,
                    utc.tm_hour, utc.tm_min, utc.tm_sec);
  second_ = now;
  // snprintf returns the untruncated length, so it is capped at the 39 characters that fit; a
  // failure stores 0, and the next call formats again.
  length_ = length > 0 ? std::min(static_cast<std::size_t>(length), text_.size() - 1) : 0;
  return {text_.data(), length_};
}

}  // namespace gw::wetterdienst
