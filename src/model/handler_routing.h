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
  // `weather` answers the query button; without one the button does nothing.
  explicit HandlerRouting(TemperatureModel& model, CurrentTemperatureQuery weather = {})
      : model_(model), weather_(std::move(weather)) {}

  void FieldChanged(Field f) override { model_.ConvertFrom(f); }
  void ScaleListChanged() override { model_.SelectScale(); }
  void CheckBoxToggled() override { model_.ApplyCustomScale(); }
  void ButtonClicked() override {
    if (weather_) model_.EnterCurrentTemperature(weather_);
  }
  void Activated() override { model_.SetStartState(); }
  void PaintRequested() override { model_.Redraw(); }

 private:
  TemperatureModel& model_;
  CurrentTemperatureQuery weather_;
};

}  // namespace gw
