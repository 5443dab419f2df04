// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A spin control's state: its Min, Max and position, and what it holds when the window is
// made (the range of its row in the window table, the position its field's start text).
#pragma once

#include <cstdint>

#include "form/window_table.h"
#include "range.h"

namespace gw {

struct SpinSettings {
  std::int16_t min;
  std::int16_t max;
  std::int16_t position;

  // From the smaller to the larger of Min and Max: the spin control of a scale whose values
  // fall as the temperature rises has its Min above its Max.
  [[nodiscard]] constexpr Range Bounds() const { return Ascending({min, max}); }
};

// A step of a spin control: Up moves toward Max, which is downward in value when Min lies
// above Max.
enum class StepDirection { Up, Down };

constexpr SpinSettings InitialSpin(Spin s) {
  const form::SpinRange range = form::Row(s).spinRange;
  return {range.min, range.max, static_cast<std::int16_t>(StartNumber(BoundField(s)))};
}

}  // namespace gw
