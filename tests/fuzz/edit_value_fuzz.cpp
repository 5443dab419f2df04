// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// EditValue takes any text: it must never crash, and it must agree with a slow reference
// reading built from 64-bit arithmetic.
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "model/edit_value.h"

namespace {

std::int32_t Reference(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  int base = 10;
  // A sign and a hex prefix exclude each other: after the minus of "-$10" the $ is taken for a
  // digit, fails, and the result is 0.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    negative = s[i++] == '-';
  } else if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    base = 16;
    ++i;
  } else if (s.substr(i).starts_with("0x") || s.substr(i).starts_with("0X")) {
    base = 16;
    i += 2;
  }
  // The largest value that may still take a digit: 214748364 followed by 9 gives 2147483649, which
  // fits 32 bits but comes out negative; hex FFFFFFF followed by F gives -1.
  const std::uint64_t limit = base == 16 ? 268435455 : 214748364;
  std::uint64_t value = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    // Returns before the digit is added and without the negation below: "-12a" gives 12,
    // "2147483650" gives 214748365.
    if (digit < 0 || value > limit) return static_cast<std::int32_t>(value & 0xFFFFFFFFU);
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
  }
  value &= 0xFFFFFFFFU;
  // Negation modulo 2^32; the mask turns 2^32 back into 0 for "-0".
  if (negative) value = (0x100000000ULL - value) & 0xFFFFFFFFU;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(gw::EditValue(text) == Reference(text));
  return 0;
}
