// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "scene_input.h"

namespace gw::app {

gauge::SceneInput MakeSceneInput(const ModelState& state, int scaleIndex) {
  return gauge::SceneInput{state.CelsiusValue, state.ScaleValue, state.KelvinValue,
                           scaleIndex,         state.Custom(),   state.CustomSymbol};
}

}  // namespace gw::app
