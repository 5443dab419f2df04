// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The temperature scales: the table of the selectable second scales, Celsius and kelvin, and
// the conversions between them. Celsius is the pivot: the second scale and kelvin are only
// ever converted to and from Celsius. Conversions compute in Extended, one rounded operation
// per step in the order written, and round the last value half to even.
//
// Every scale is a straight line through two points, its values at the melting (0 °C) and at
// the boiling point (100 °C) of water: the fixed scales in their table row, the user-defined
// one from its definition. Conversions, ranges, texts and the middle gauge's marks of a fixed
// scale all stand in its row of kFixedScales, and nowhere else.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "range.h"

namespace gw {

inline constexpr int kFahrenheit = 0;
inline constexpr int kReaumur = 1;
inline constexpr int kDelisle = 2;
inline constexpr int kRomer = 3;

// A value given as an exact fraction, so that 7.5 is exactly 15/2 whatever the compiler's
// long double.
struct Ratio {
  std::int32_t numerator;
  std::int32_t denominator = 1;
};

// A scale's values at the melting (M) and at the boiling point (B) of water. S from C is
// (B - M) / 100, then times C, then plus M; C from S is 100 / (B - M), then times (S - M).
struct ScaleLine {
  Ratio melting;
  Ratio boiling;
};

// How the middle gauge marks a scale. It visits the multiples of `tickStep` from the scale's
// value at 100 °C (on the 100 °C row) to its value at `lowestCelsius`: each gets a short tick,
// a multiple of `longStep` a long one, and a multiple of `labelStep` its number too.
struct GaugeMarks {
  std::int32_t tickStep = 1;
  std::int32_t longStep = 10;
  std::int32_t labelStep = 10;
  std::int32_t lowestCelsius = -30;  // the fixed scales end where the Celsius gauge does
  int labelRise = 17;                // a label's top row: its tick's row, this much higher
  int labelIndent = 30;              // a label's left edge, right of the gauge's axis
};

// Where a caption starts, left of its gauge's axis, unless a scale's row says otherwise.
inline constexpr int kCaptionIndent = 16;

struct FixedScale {
  std::string_view listText;     // entry of the scale list
  std::string_view headText;     // caption above the middle gauge
  std::string_view valueSuffix;  // after the number on the value line
  Range typed;                   // a typed value is held in here
  Range spin;                    // Min, Max of the scale spin control while the scale is selected
  ScaleLine line;
  GaugeMarks marks = {};
  int captionIndent = kCaptionIndent;  // the caption's left edge, left of the middle axis
};

// Indices 0 to 3 (kFahrenheit to kRomer), always in the scale list in this order.
// clang-format off
inline constexpr std::array<FixedScale, 4> kFixedScales{{
    // Only even values marked, labels every 20 degrees and one row lower than on the others.
    {.listText = "°Fahrenheit", .headText = "°F", .valueSuffix = " °F", .typed = {-30, 212},
     .spin = {-30, 212}, .line = {.melting = {32}, .boiling = {212}},
     .marks = {.tickStep = 2, .labelStep = 20, .labelRise = 16}},
    {.listText = "°Réaumur", .headText = "°Ré", .valueSuffix = " °Ré", .typed = {-24, 80},
     .spin = {-24, 80}, .line = {.melting = {0}, .boiling = {80}}, .captionIndent = 25},
    {.listText = "°Delisle", .headText = "°D", .valueSuffix = " °D", .typed = {0, 195},
     .spin = {0, 195}, .line = {.melting = {150}, .boiling = {0}}},
    {.listText = "°Rømer", .headText = "°Rø", .valueSuffix = " °Rø", .typed = {-8, 60},
     .spin = {-8, 60}, .line = {.melting = {15, 2}, .boiling = {60}}, .captionIndent = 25},
}};
// clang-format on

// The user-defined scale follows the fixed ones in the list, when it is defined.
inline constexpr int kCustomScale = static_cast<int>(kFixedScales.size());

inline constexpr Range kCelsiusRange{-32, 102};
inline constexpr Range kKelvinRange{243, 373};
inline constexpr std::int32_t kKelvinOffset = 273;
inline constexpr Range kCustomPointRange{-32000, 32000};

// Celsius and kelvin as lines, for their gauges.
inline constexpr ScaleLine kCelsiusLine{.melting = {0}, .boiling = {100}};
inline constexpr ScaleLine kKelvinLine{.melting = {kKelvinOffset},
                                       .boiling = {kKelvinOffset + 100}};

// The user-defined scale (index 4): its values at the boiling (B) and melting (M) point.
struct CustomScale {
  std::int32_t boiling = 0;
  std::int32_t melting = 0;
};

constexpr bool IsScaleIndex(int index) {
  return index >= kFahrenheit && index <= kCustomScale;
}

// L: the user-defined scale's value at -32 degrees Celsius.
std::int32_t CustomLowerBound(CustomScale custom);

// Range of a typed value of scale `index` (0 to 4); for index 4 from the smaller to the
// larger of L and B.
Range TypedRange(int index, CustomScale custom);
// Min and Max of the middle spin control for scale `index` (0 to 4); for index 4 L and B.
Range SpinRange(int index, CustomScale custom);

// S for C on a scale's line.
std::int32_t ScaleFromCelsius(const ScaleLine& line, std::int32_t celsius);
// S for C in scale `index`; nothing for an index outside 0 to 4.
std::optional<std::int32_t> ScaleFromCelsius(int index, std::int32_t celsius, CustomScale custom);

struct HeldScaleValue {
  std::int32_t scale;                   // the value held in the scale's typed range
  std::optional<std::int32_t> celsius;  // its conversion; none without a usable scale
};
// Holds S in the typed range of scale `index`, then converts the held value. For an index
// outside 0 to 4, or a user-defined scale whose two points coincide, S comes back unchanged
// and without a Celsius value.
HeldScaleValue CelsiusFromScale(int index, std::int32_t scale, CustomScale custom);

// Gauge caption of scale `index`; nothing for an index outside 0 to 4.
std::optional<std::string> HeadText(int index, std::string_view customSymbol);
// Where that caption starts, left of the middle gauge's axis.
int CaptionIndent(int index);
// Value-line text (number and unit) of scale `index`; nothing outside 0 to 4.
std::optional<std::string> ValueLine(int index, std::int32_t value, std::string_view customSymbol);

// What the middle gauge marks for scale `index`: its line and its marks. Nothing outside 0 to
// 4, nor for a user-defined scale whose points coincide or lie outside kCustomPointRange: the
// model never defines one, and marking none keeps a bad definition harmless.
struct MarkedScale {
  ScaleLine line;
  GaugeMarks marks;
};
std::optional<MarkedScale> GaugeScale(int index, CustomScale custom);

}  // namespace gw
