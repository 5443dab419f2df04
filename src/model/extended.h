// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Extended: the 80-bit floating-point format (64-bit significand) in which every
// temperature conversion and every gauge row is computed, one rounded operation at a time.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#if LDBL_MANT_DIG == 64 && !defined(GRADWANDLER_SOFTWARE_EXTENDED)
namespace gw {
using Extended = long double;
}  // namespace gw
#else
// long double is not the x87 format here (MSVC: 53 bits, AArch64: 113 bits), or the build asked
// for the software type (GRADWANDLER_SOFTWARE_EXTENDED) so that this path is tested on every
// machine: a type with exactly a 64-bit significand and the x87 exponent range, each operation
// rounded to nearest, ties to even.
#include "software_extended.h"
namespace gw {
using Extended = SoftwareExtended;
}  // namespace gw
#endif

namespace gw {

static_assert(std::numeric_limits<Extended>::digits == 64,
              "Extended must have a 64-bit significand");

// The Extended value nearest to numerator / denominator: one correctly rounded division of two
// exactly held integers. Every non-integer constant is made this way, never from a literal,
// which the compiler would first round to its own long double (53 bits on MSVC: 0.8L there
// turns 40 degrees Celsius into 29 degrees Romer instead of 28).
inline Extended Fraction(std::int32_t numerator, std::int32_t denominator) {
  return Extended(numerator) / Extended(denominator);
}

// Nearest whole number, a tie going to the even neighbour (2.5 -> 2, -3.5 -> -4).
// Only for finite values whose nearest whole number fits 32 bits: every temperature and every
// gauge row does, and callers hold their inputs so that it stays so.
inline std::int32_t RoundHalfEven(Extended x) {
  using std::floor;
  const Extended below = floor(x);
  const Extended fraction = x - below;  // exact: both lie in the same binade or below
  const Extended half = Fraction(1, 2);
  auto whole = static_cast<std::int32_t>(below);
  if (fraction > half || (fraction == half && (whole % 2 != 0))) {
    ++whole;
  }
  return whole;
}

}  // namespace gw
