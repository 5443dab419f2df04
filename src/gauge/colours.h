// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The colours of the gauge scene. Black matters beyond its look: it is the one colour that
// bounds a flood fill (see Canvas::FloodFill), so the ticks, lines and tube walls are black.
#pragma once

#include <QRgb>

namespace gw::gauge {

inline constexpr QRgb kWhite = qRgb(255, 255, 255);  // the empty bitmap, the bore above a column
inline constexpr QRgb kBlack = qRgb(0, 0, 0);        // ticks, column lines, the fill's border
inline constexpr QRgb kBlue = qRgb(0, 0, 255);       // the dotted reference lines
inline constexpr QRgb kRed = qRgb(255, 0, 0);        // the Celsius column
inline constexpr QRgb kYellow = qRgb(255, 255, 0);   // the middle column
inline constexpr QRgb kGreen = qRgb(0, 128, 0);      // the kelvin column

}  // namespace gw::gauge
