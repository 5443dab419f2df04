// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "weather/windows1252.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace gw::weather {
namespace {

// The code points of 0x80 to 0x9F.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Three bytes are enough for every value the caller passes, since neither the table nor Latin-1
// holds a surrogate. The euro sign 0x20AC takes the last branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char byte : bytes) {
    // char may be signed: without the cast, byte 0x80 would be negative and fail the range test
    // below.
    const auto b = static_cast<std::uint8_t>(byte);
    AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kHighControls.at(b - 0x80U) : char16_t{b});
  }
  return out;
}

bool IsWindows1252Character(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return true;
  // The table holds 0x81 but not 0x80, so U+0081 is accepted and U+0080 refused. The elements
  // widen to char32_t, so a code point above 0xFFFF can't match by truncation.
  return std::find(kHighControls.begin(), kHighControls.end(), c) != kHighControls.end();
}

}  // namespace gw::weather
