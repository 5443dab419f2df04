// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The temperature scales: the table of the selectable second scales, Celsius and kelvin, and
// the conversions between them. Celsius is the pivot: the second scale and kelvin are only
// ever converted to and from Celsius. Conversions compute in Extended, one rounded operation
// per step in the order written, and round the last value half to even.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gw {

inline constexpr int kFahrenheit = 0;
inline constexpr int kReaumur = 1;
inline constexpr int kDelisle = 2;
inline constexpr int kRomer = 3;
inline constexpr int kCustomScale = 4;

// Inclusive bounds; `low` may exceed `high` only for spin ranges (a downward scale).
struct Range {
  std::int32_t low;
  std::int32_t high;
  friend constexpr bool operator==(Range, Range) = default;
};

struct FixedScale {
  std::string_view listText;     // entry of the scale list
  std::string_view headText;     // caption above the middle gauge
  std::string_view valueSuffix;  // after the number on the value line
  Range typed;                   // a typed value is held in here
  Range spin;                    // Min, Max of UpDown2 while the scale is selected
};

// Indices 0 to 3, always in the scale list in this order.
inline constexpr std::array<FixedScale, 4> kFixedScales{{
    {"°Fahrenheit", "°F", " °F", {-30, 212}, {-30, 212}},
    {"°Réaumur", "°Ré", " °Ré", {-24, 80}, {-24, 80}},
    {"°Delisle", "°D", " °D", {0, 195}, {0, 195}},
    {"°Rømer", "°Rø", " °Rø", {-8, 60}, {-8, 60}},
}};

inline constexpr Range kCelsiusRange{-32, 102};
inline constexpr Range kKelvinRange{243, 373};
inline constexpr std::int32_t kKelvinOffset = 273;
inline constexpr Range kCustomPointRange{-32000, 32000};

// The user-defined scale (index 4): its values at the boiling (B) and melting (M) point.
struct CustomScale {
  std::int32_t boiling = 0;
  std::int32_t melting = 0;
};

// Below the low end becomes the low end, then above the high end becomes the high end.
constexpr std::int32_t Hold(std::int32_t value, Range range) {
  if (value < range.low) value = range.low;
  if (value > range.high) value = range.high;
  return value;
}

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
// Value-line text (number and unit) of scale `index`; nothing outside 0 to 4.
std::optional<std::string> ValueLine(int index, std::int32_t value, std::string_view customSymbol);

}  // namespace gw
