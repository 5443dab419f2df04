// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the scene puts its three gauges in a paint box of a given size: the one place that
// derives them, read by the drawing, by the layout tool and by the tests that look at pixels.
//
// The gauges stand on the axes x0, 3 x0 and 5 x0 with x0 = width / 6 - 10, their pictures'
// top row at y0 = (height - 578) / 2 - 10 (integer division truncating toward zero, so a
// paint box lower than the picture puts it partly above the top). Every row is relative to
// y0: the 100 degree row at y0 + 75, the 0 degree row at y0 + 375, 3 rows per degree Celsius.
// Nothing is clipped: places outside the paint box stand as they are.
#pragma once

#include <QRect>
#include <QSize>

#include <array>
#include <cstddef>
#include <cstdint>

#include "gauge/gauge_picture.h"

namespace gw::gauge {

// One gauge: its axis column, its picture (card, tube and bulb) and the part of the tube
// where the bore has its full width, picture rows 62 to 483, columns axis - 5 to axis + 3.
struct GaugePlace {
  int axis = 0;
  QRect card;
  QRect bore;
};

// The gauges from left to right: Celsius, the scale selected in the list, kelvin.
enum class Gauge : std::size_t { Celsius, Selected, Kelvin };
inline constexpr std::size_t kGaugeCount = 3;

struct SceneLayout {
  static constexpr int kRowsPerDegree = 3;

  int top = 0;  // y0, the pictures' top row
  std::array<GaugePlace, kGaugeCount> gauges{};
  int hundredRow = 0;  // 100 degrees Celsius: the top dotted line, every scale's boiling point
  int zeroRow = 0;     // 0 degrees Celsius: the bottom dotted line

  [[nodiscard]] constexpr const GaugePlace& At(Gauge g) const {
    return gauges.at(static_cast<std::size_t>(g));
  }
  // The row of a temperature's column line (any value: a far one lies far off the box).
  [[nodiscard]] constexpr std::int64_t ColumnRow(std::int64_t celsius) const {
    return std::int64_t{zeroRow} - kRowsPerDegree * celsius;
  }
};

constexpr SceneLayout LayoutScene(QSize paintBox) {
  constexpr int kHundredOffset = 75;
  constexpr int kZeroOffset = 375;
  constexpr int kBoreLeft = -5;
  constexpr int kBoreWidth = 9;
  constexpr int kBoreTop = 62;
  constexpr int kBoreHeight = 422;
  const int x0 = paintBox.width() / 6 - 10;
  SceneLayout layout;
  layout.top = (paintBox.height() - kPictureHeight) / 2 - 10;
  layout.hundredRow = layout.top + kHundredOffset;
  layout.zeroRow = layout.top + kZeroOffset;
  for (std::size_t i = 0; i < kGaugeCount; ++i) {
    const int axis = static_cast<int>(2 * i + 1) * x0;
    layout.gauges.at(i) = {
        axis,
        QRect(axis - kPictureAxisColumn, layout.top, kPictureWidth, kPictureHeight),
        QRect(axis + kBoreLeft, layout.top + kBoreTop, kBoreWidth, kBoreHeight),
    };
  }
  return layout;
}

}  // namespace gw::gauge
