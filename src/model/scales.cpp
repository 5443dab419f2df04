// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "scales.h"

#include "extended.h"

namespace gw {
namespace {

// The factors 0.8, 0.525, 5/9, 40/21, 1.5, 7.5 and 1.25: each the Extended value nearest to
// the fraction, whatever the compiler's long double.
const Extended kFourFifths = Fraction(4, 5);
const Extended kRomerFactor = Fraction(21, 40);
const Extended kFiveNinths = Fraction(5, 9);
const Extended kFortyTwentyFirsts = Fraction(40, 21);
const Extended kThreeHalves = Fraction(3, 2);
const Extended kFifteenHalves = Fraction(15, 2);
const Extended kFiveQuarters = Fraction(5, 4);

std::int32_t Round(Extended x) {
  return static_cast<std::int32_t>(RoundHalfEven(x));
}

// B - M, then divided by 100, then times C, then plus M.
std::int32_t CustomFromCelsius(CustomScale custom, std::int32_t celsius) {
  auto t = Extended(custom.boiling - custom.melting);
  t = t / Extended(100);
  t = t * Extended(celsius);
  t = t + Extended(custom.melting);
  return Round(t);
}

}  // namespace

std::int32_t CustomLowerBound(CustomScale custom) {
  return CustomFromCelsius(custom, kCelsiusRange.low);
}

Range TypedRange(int index, CustomScale custom) {
  if (index == kCustomScale) {
    const std::int32_t lower = CustomLowerBound(custom);
    return lower <= custom.boiling ? Range{lower, custom.boiling} : Range{custom.boiling, lower};
  }
  return kFixedScales.at(static_cast<std::size_t>(index)).typed;
}

Range SpinRange(int index, CustomScale custom) {
  if (index == kCustomScale) return {CustomLowerBound(custom), custom.boiling};
  return kFixedScales.at(static_cast<std::size_t>(index)).spin;
}

std::optional<std::int32_t> ScaleFromCelsius(int index, std::int32_t celsius, CustomScale custom) {
  Extended t;
  switch (index) {
    case kFahrenheit:
      t = Extended(9 * celsius);
      t = t / Extended(5);
      t = t + Extended(32);
      return Round(t);
    case kReaumur:
      t = Extended(celsius) * kFourFifths;
      return Round(t);
    case kDelisle:
      t = Extended(100 - celsius);
      t = t * kThreeHalves;
      return Round(t);
    case kRomer:
      t = Extended(celsius) * kRomerFactor;
      t = t + kFifteenHalves;
      return Round(t);
    case kCustomScale:
      return CustomFromCelsius(custom, celsius);
    default:
      return std::nullopt;
  }
}

HeldScaleValue CelsiusFromScale(int index, std::int32_t scale, CustomScale custom) {
  if (!IsScaleIndex(index) || (index == kCustomScale && custom.boiling == custom.melting)) {
    return {scale, std::nullopt};
  }
  const std::int32_t held = Hold(scale, TypedRange(index, custom));
  Extended t;
  switch (index) {
    case kFahrenheit:
      t = Extended(held - 32);
      t = t * kFiveNinths;
      break;
    case kReaumur:
      t = Extended(held) * kFiveQuarters;
      break;
    case kDelisle:
      t = Extended(held) / kThreeHalves;
      t = Extended(100) - t;
      break;
    case kRomer:
      t = Extended(held) - kFifteenHalves;
      t = t * kFortyTwentyFirsts;
      break;
    default:  // kCustomScale
      t = Extended(100) / Extended(custom.boiling - custom.melting);
      t = t * Extended(held - custom.melting);
      break;
  }
  return {held, Round(t)};
}

std::optional<std::string> HeadText(int index, std::string_view customSymbol) {
  if (index == kCustomScale) return std::string(customSymbol);
  if (!IsScaleIndex(index)) return std::nullopt;
  return std::string(kFixedScales.at(static_cast<std::size_t>(index)).headText);
}

std::optional<std::string> ValueLine(int index, std::int32_t value, std::string_view customSymbol) {
  if (!IsScaleIndex(index)) return std::nullopt;
  std::string line = std::to_string(value);
  if (index == kCustomScale) {
    line += ' ';
    line += customSymbol;
  } else {
    line += kFixedScales.at(static_cast<std::size_t>(index)).valueSuffix;
  }
  return line;
}

}  // namespace gw
