// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the gauges are drawn from, taken from the model's state and the scale list's selection:
// the one place that knows both the model and the gauges, so that neither knows the other. The
// window composes its scene from it; the tests and the gauge benchmark draw the scene the window
// would.
#pragma once

#include "gauge/scene.h"
#include "model/temperature_model.h"

namespace gw::app {

gauge::SceneInput MakeSceneInput(const ModelState& state, int scaleIndex);

}  // namespace gw::app
