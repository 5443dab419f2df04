// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The gauge scene: the three gauges side by side (Celsius on the left, the selected second
// scale in the middle, kelvin on the right) with their pictures, scales, coloured columns,
// captions and value lines, and the two dotted reference lines at 100 and 0 degrees Celsius.
// Drawn from scratch on every call from the model's values and the paint box's size; the
// window only shows the finished image.
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <string>

#include "gauge/canvas.h"
#include "model/scales.h"

namespace gw::gauge {

struct SceneInput {
  std::int32_t celsius = 0;  // CelsiusValue: height of all three columns, left value line
  std::int32_t scale = 0;    // ScaleValue: middle value line
  std::int32_t kelvin = 0;   // KelvinValue: right value line
  int scaleIndex = -1;       // selected entry of the scale list, -1 for none
  gw::CustomScale custom;    // CustomBoiling / CustomMelting: the middle scale at index 4
  std::string customSymbol;  // CustomSymbol: middle caption and value line at index 4
};

// What the gauges' value lines say, left to right, for screen readers: "31 °C, 88 °F, 304 K";
// without a selected scale the middle one is left out, as it is from the picture.
std::string ValueText(const SceneInput& input);

// Draws the complete scene for a paint box of `size` into `target`, which is (re)allocated
// as RGB32 when its size or format differs, with the text of the screen it is shown on. An
// empty size leaves `target` null.
void RenderScene(const SceneInput& input, QSize size, QImage& target, TextStyle text = {});

}  // namespace gw::gauge
