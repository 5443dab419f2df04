// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The wiring of a window's events to the handlers, written once: the program's window reports
// to it, and so do the tests' in-memory windows, so every test runs the program's own wiring.
#pragma once

#include <utility>

#include "temperature_model.h"
#include "window_services.h"

namespace gw {

class HandlerRouting final : public WindowEvents {
 public:
  // `weather` answers Button1; without one the button does nothing.
  explicit HandlerRouting(TemperatureModel& model, CurrentTemperatureQuery weather = {})
      : model_(model), weather_(std::move(weather)) {}

  void FieldChanged(Field f) override { model_.taenderung(f); }
  void ScaleListChanged() override { model_.Combobox1Change(); }
  void CheckBoxClicked() override { model_.CheckBox1Click(); }
  void ButtonClicked() override {
    if (weather_) model_.Button1Click(weather_);
  }
  void Activated() override { model_.FormActivate(); }
  void PaintRequested() override { model_.PaintboxPaint(); }

 private:
  TemperatureModel& model_;
  CurrentTemperatureQuery weather_;
};

}  // namespace gw
