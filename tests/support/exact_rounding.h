// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The test oracle for half-even rounding: an exact fraction rounded with integers only, so it
// shares nothing with the extended-precision arithmetic it checks.
#pragma once

#include <cstdint>

namespace gw::testing {

// num / den rounded to the nearest integer, ties to even.
constexpr std::int64_t RoundRational(std::int64_t num, std::int64_t den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  std::int64_t q = num / den;
  std::int64_t r = num % den;
  if (r < 0) {
    --q;
    r += den;
  }
  if (2 * r > den || (2 * r == den && q % 2 != 0)) ++q;
  return q;
}

}  // namespace gw::testing
