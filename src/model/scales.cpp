// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "scales.h"

#include <cstdlib>

#include "scale_line.h"

namespace gw {
namespace {

const FixedScale& Fixed(int index) {
  return kFixedScales.at(static_cast<std::size_t>(index));
}

ScaleLine CustomLine(CustomScale custom) {
  return {.melting = {custom.melting}, .boiling = {custom.boiling}};
}

ScaleLine LineOf(int index, CustomScale custom) {
  return index == kCustomScale ? CustomLine(custom) : Fixed(index).line;
}

// C from S: 100 / (B - M), then times (S - M), round.
std::int32_t CelsiusFromScale(const ScaleLine& line, std::int32_t scale) {
  Extended t = DegreesPerUnit(line);
  t = t * (Extended(scale) - ValueOf(line.melting));
  return RoundHalfEven(t);
}

// The step between labelled values of a user-defined scale: about ten of them from B to M.
std::int32_t CustomLabelStep(CustomScale custom) {
  const std::int32_t span = std::abs(custom.boiling - custom.melting);
  if (span <= 150) return 10;
  if (span <= 1500) return 100;
  if (span <= 15000) return 1000;
  return 10000;
}

}  // namespace

// S from C: (B - M) / 100, then times C, then plus M, round. For the fixed scales this gives
// the exact fraction rounded half to even for every value that can occur; for the user-defined
// scale these very steps are what counts.
std::int32_t ScaleFromCelsius(const ScaleLine& line, std::int32_t celsius) {
  Extended t = UnitsPerDegree(line);
  t = t * Extended(celsius);
  t = t + ValueOf(line.melting);
  return RoundHalfEven(t);
}

std::int32_t CustomLowerBound(CustomScale custom) {
  return ScaleFromCelsius(CustomLine(custom), kCelsiusRange.low);
}

Range TypedRange(int index, CustomScale custom) {
  if (index == kCustomScale) return Ascending({CustomLowerBound(custom), custom.boiling});
  return Fixed(index).typed;
}

Range SpinRange(int index, CustomScale custom) {
  if (index == kCustomScale) return {CustomLowerBound(custom), custom.boiling};
  return Fixed(index).spin;
}

std::optional<std::int32_t> ScaleFromCelsius(int index, std::int32_t celsius, CustomScale custom) {
  if (!IsScaleIndex(index)) return std::nullopt;
  return ScaleFromCelsius(LineOf(index, custom), celsius);
}

HeldScaleValue CelsiusFromScale(int index, std::int32_t scale, CustomScale custom) {
  if (!IsScaleIndex(index) || (index == kCustomScale && custom.boiling == custom.melting)) {
    return {scale, std::nullopt};
  }
  const std::int32_t held = Hold(scale, TypedRange(index, custom));
  return {held, CelsiusFromScale(LineOf(index, custom), held)};
}

std::optional<std::string> HeadText(int index, std::string_view customSymbol) {
  if (index == kCustomScale) return std::string(customSymbol);
  if (!IsScaleIndex(index)) return std::nullopt;
  return std::string(Fixed(index).headText);
}

int CaptionIndent(int index) {
  if (index == kCustomScale || !IsScaleIndex(index)) return kCaptionIndent;
  return Fixed(index).captionIndent;
}

std::optional<std::string> ValueLine(int index, std::int32_t value, std::string_view customSymbol) {
  if (!IsScaleIndex(index)) return std::nullopt;
  std::string line = std::to_string(value);
  if (index == kCustomScale) {
    line += ' ';
    line += customSymbol;
  } else {
    line += Fixed(index).valueSuffix;
  }
  return line;
}

std::optional<MarkedScale> GaugeScale(int index, CustomScale custom) {
  if (!IsScaleIndex(index)) return std::nullopt;
  if (index != kCustomScale) return MarkedScale{Fixed(index).line, Fixed(index).marks};

  const std::int32_t b = custom.boiling;
  const std::int32_t m = custom.melting;
  if (b == m || Hold(b, kCustomPointRange) != b || Hold(m, kCustomPointRange) != m) {
    return std::nullopt;
  }
  // From B down (or up) to L, its value at -32 degrees Celsius, with labels at X + 27.
  const std::int32_t step = CustomLabelStep(custom);
  return MarkedScale{CustomLine(custom),
                     {.tickStep = step / 5,
                      .longStep = step,
                      .labelStep = step,
                      .lowestCelsius = kCelsiusRange.low,
                      .labelIndent = 27}};
}

}  // namespace gw
