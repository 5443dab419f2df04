// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A scale's line in Extended: its points and its two slopes, each the Extended value nearest
// to the exact fraction (see Fraction). The conversions and the rows of the middle gauge are
// computed from these, one rounded operation at a time.
#pragma once

#include "extended.h"
#include "scales.h"

namespace gw {

inline Extended ValueOf(Ratio r) {
  return Fraction(r.numerator, r.denominator);
}

// B - M as one exact fraction.
constexpr Ratio Span(const ScaleLine& line) {
  return {line.boiling.numerator * line.melting.denominator -
              line.melting.numerator * line.boiling.denominator,
          line.boiling.denominator * line.melting.denominator};
}

// (B - M) / 100: scale units per degree Celsius.
inline Extended UnitsPerDegree(const ScaleLine& line) {
  const Ratio span = Span(line);
  return Fraction(span.numerator, 100 * span.denominator);
}

// 100 / (B - M): degrees Celsius per scale unit.
inline Extended DegreesPerUnit(const ScaleLine& line) {
  const Ratio span = Span(line);
  return Fraction(100 * span.denominator, span.numerator);
}

}  // namespace gw
