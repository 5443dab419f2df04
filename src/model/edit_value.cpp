// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "edit_value.h"

#include <optional>

namespace gw {
namespace {

// Letters count as digits only in hexadecimal, so decimal "12a" stops at the a and gives 12.
std::optional<std::uint32_t> DigitValue(char c, bool hexadecimal) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (hexadecimal) {
    if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  }
  return std::nullopt;
}

}  // namespace

std::int32_t EditValue(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;

  bool negative = false;
  bool hexadecimal = false;
  // A sign rules out a prefix: in "-$1F" the $ is no digit, so reading stops there and gives 0.
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
    negative = text[pos] == '-';
    ++pos;
  } else if (pos < text.size() && (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X')) {
    hexadecimal = true;
    ++pos;
  } else if (pos + 1 < text.size() && text[pos] == '0' &&
             (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
    hexadecimal = true;
    pos += 2;
  }

  const std::uint32_t base = hexadecimal ? 16U : 10U;
  const std::uint32_t limit = hexadecimal ? 268435455U : 214748364U;
  std::uint32_t value = 0;
  for (; pos < text.size(); ++pos) {
    const auto digit = DigitValue(text[pos], hexadecimal);
    // Testing before the multiplication keeps the sum within 32 unsigned bits: at most 268435455 *
    // 16 + 15 = 4294967295, or 214748364 * 10 + 9 = 2147483649.
    if (!digit || value > limit) {
      return static_cast<std::int32_t>(value);  // stopped early: no sign
    }
    value = value * base + *digit;
  }
  // Unsigned subtraction wraps by definition: 5 becomes 4294967291, which the cast turns into -5.
  if (negative) value = 0U - value;
  return static_cast<std::int32_t>(value);
}

}  // namespace gw
