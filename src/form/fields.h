// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's text fields and spin controls as the handlers know them. Their rows, with the
// original names the controls carry as their objectName, are in window_table.h.
#pragma once

#include <cstddef>

namespace gw {

// In the order of the original form's numbering, which the fuzz corpora and the state arrays
// follow.
enum class Field {
  CustomBoiling,  // the user-defined scale's value at the boiling point of water
  CustomMelting,  // ... at its melting point
  CustomName,     // its name, the list entry
  CustomSymbol,   // its unit symbol, at most two characters
  Celsius,
  Scale,  // the value in the scale selected in the list
  Kelvin,
  Longitude,  // the position the weather query asks for
  Latitude,
};
inline constexpr int kFieldCount = 9;

// The up/down arrows beside the Celsius, the scale and the kelvin field.
enum class Spin { Celsius, Scale, Kelvin };
inline constexpr int kSpinCount = 3;

// Where a control's state stands in an array of all fields or all spin controls.
inline constexpr std::size_t ToIndex(Field f) {
  return static_cast<std::size_t>(f);
}
inline constexpr std::size_t ToIndex(Spin s) {
  return static_cast<std::size_t>(s);
}

}  // namespace gw
