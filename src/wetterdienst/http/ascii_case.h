// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// ASCII case-insensitive comparison for HTTP.
//
// Comparison ignoring case as HTTP means it for field names, tokens and schemes: ASCII letters
// only, whatever the locale, every other byte (0x80 and up among them) compared as it is. Reads
// the two texts' bytes and none beyond: Beast 1.74's iequals reads one byte past both ends
// whenever the texts differ in case only, which is past the end of a request's buffer when the
// text ends there.
#pragma once

#include <cstddef>
#include <string_view>

namespace gw::wetterdienst {

constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace gw::wetterdienst
