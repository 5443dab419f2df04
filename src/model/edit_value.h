// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// EditValue: the whole number a field's text stands for. It never fails: every text yields a
// signed 32-bit value, read the way the program has always read its fields.
#pragma once

#include <cstdint>
#include <string_view>

namespace gw {

// Leading blanks (code 32 only) are skipped; then an optional "-" or "+"; without a sign, a
// "$", "x", "X", "0x" or "0X" prefix makes the number hexadecimal. Digits are accumulated in
// 32 bits without sign; reading stops at the first non-digit, and before a digit once the value
// exceeds 214748364 (decimal) or 268435455 (hexadecimal). If reading stopped before the end of
// the text the value comes back without its sign; otherwise with it, taken as signed 32 bits.
std::int32_t EditValue(std::string_view text);

}  // namespace gw
