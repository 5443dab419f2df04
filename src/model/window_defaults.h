// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the window holds before any handler has run: the fields' start texts and the spin
// controls' start settings. The model's start state (30 degrees Celsius, 86 Fahrenheit,
// 303 kelvin) agrees with them, so activation need not write a field.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "range.h"
#include "window_services.h"

namespace gw {

inline constexpr std::array<std::string_view, kFieldCount> kInitialFieldText{
    "42",      // Edit1: boiling point of the user-defined scale
    "-14",     // Edit2: its melting point
    "°Quarn",  // Edit3: its name
    "°Q",      // Edit4: its symbol
    "30",      // Edit5: Celsius
    "86",      // Edit6: the selected second scale
    "303",     // Edit7: kelvin
    "12.85",   // Edit8: longitude for the weather query
    "50.833",  // Edit9: latitude for the weather query
};

inline constexpr int kSymbolMaxLength = 2;  // Edit4 takes at most two characters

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

inline constexpr std::array<SpinSettings, kSpinCount> kInitialSpin{{
    {-32, 102, 30},   // UpDown1 on Edit5
    {-30, 212, 86},   // UpDown2 on Edit6
    {243, 373, 303},  // UpDown3 on Edit7
}};

}  // namespace gw
