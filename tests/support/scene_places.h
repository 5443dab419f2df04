// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the tests look in a composed scene, from the scene's own layout (gauge/scene_layout.h)
// rather than from formulas of their own: the tests that read a gauge's column from its
// pixels all ask here.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

#include <cstdint>

#include "gauge/scene_layout.h"

namespace gw::testing {

// The point on gauge `g`'s axis `rows` below the column line of `celsius` (negative: above it),
// in a scene of `size`. Inside the bore the column's colour shows below the line, white above.
inline QPoint BelowColumnLine(QSize size, gauge::Gauge g, std::int64_t celsius, int rows) {
  const gauge::SceneLayout layout = gauge::LayoutScene(size);
  return {layout.At(g).axis, static_cast<int>(layout.ColumnRow(celsius)) + rows};
}

// The colour there in `scene`.
inline QRgb ColourBelowColumnLine(const QImage& scene, gauge::Gauge g, std::int64_t celsius,
                                  int rows) {
  return scene.pixel(BelowColumnLine(scene.size(), g, celsius, rows));
}

}  // namespace gw::testing
