// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A closed interval of whole numbers and the one way a value is held in it: the temperature
// ranges, the 16-bit range of a spin control and a spin control's Min and Max all use it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace gw {

// Inclusive bounds; `low` may exceed `high` only for spin ranges (a downward scale).
struct Range {
  std::int32_t low;
  std::int32_t high;
  friend constexpr bool operator==(Range, Range) = default;
};

// Below the low end becomes the low end, then above the high end becomes the high end.
constexpr std::int32_t Hold(std::int32_t value, Range range) {
  if (value < range.low) value = range.low;
  if (value > range.high) value = range.high;
  return value;
}

// The same interval from its smaller to its larger end, for a range that may run downward.
constexpr Range Ascending(Range range) {
  return {std::min(range.low, range.high), std::max(range.low, range.high)};
}

}  // namespace gw
