// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The linked temperature fields: the model state and the handlers that keep the Celsius,
// second-scale and kelvin fields in step, plus the user-defined scale. The handlers reach the
// window only through WindowServices; everything runs on the one UI thread.
//
// Invariants once SetStartState has run and no handler is running:
//   KelvinValue == CelsiusValue + 273 and Updating == false.
// Every accepted change ends in exactly one redraw (Redraw); a change event that a
// handler's own field write raises is dropped by the Updating guard, for good.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "scales.h"
#include "window_services.h"

namespace gw {

inline constexpr std::string_view kPointsMustDiffer =
    "Siede- und Schmelztemperatur müssen verschieden sein";
inline constexpr std::string_view kFetchFailedMessage = "Fehler beim Abruf der Wetterdaten!";

// The weather lookup behind the query button: the current temperature at a latitude and a longitude
// (the texts of the latitude and the longitude field as typed) as a whole number's decimal text, or
// nothing when the service answered with a success that carries no temperature to take. Any failure
// throws, with the message the error box shows.
using CurrentTemperatureQuery = std::function<std::optional<std::string>(
    std::string_view latitude, std::string_view longitude)>;

struct ModelState {
  std::int32_t CelsiusValue = 0;
  std::int32_t ScaleValue = 0;
  std::int32_t KelvinValue = 0;
  bool Updating = false;  // set while one change propagates; nested change events return

  // The user-defined scale, as taken when the check box was last checked.
  std::string CustomName;
  std::string CustomSymbol;
  std::int32_t CustomBoiling = 0;
  std::int32_t CustomMelting = 0;

  [[nodiscard]] CustomScale Custom() const { return {CustomBoiling, CustomMelting}; }
};

// Spin controls take signed 16-bit values. A wide user-defined scale can have a lower bound
// or a value beyond that (B = 32000, M = -32000 gives L = -52480); such values are clamped to
// the nearest 16-bit value when they are handed to a spin control, while ScaleValue, the texts
// the model writes itself and the gauges keep the full value.
std::int16_t ClampToSpin(std::int32_t value);

class TemperatureModel {
 public:
  explicit TemperatureModel(WindowServices& window) : window_(window) {}

  [[nodiscard]] const ModelState& State() const { return state_; }

  // A change of the Celsius, the scale or the kelvin field: the other two follow it.
  void ConvertFrom(Field sender);
  // OnChange of the scale list: new spin range and value for the selected scale.
  void SelectScale();
  // First activation of the window: Fahrenheit, and the start texts of the Celsius, scale and
  // kelvin fields (30, 86, 303) as the values.
  void SetStartState();
  // A click on the check box of the user-defined scale: defines the scale, or removes it.
  void ApplyCustomScale();
  // A click on the query button: enters the current temperature at the position in the
  // latitude and longitude fields into the Celsius field, so that the Celsius path follows; when
  // the answer carries none, says so in a message box. A failing query leaves every field as it
  // was.
  void EnterCurrentTemperature(const CurrentTemperatureQuery& query);
  // The redraw: composes the scene, ends the guard, shows the scene. If composing throws,
  // the guard stays set until the next complete redraw.
  void Redraw();

 private:
  // Recomputes ScaleValue from CelsiusValue for the selected scale and writes the scale field.
  void SetScaleFromCelsius();
  // Min and Max of the scale spin control for scale `index` (0 to 4).
  void SetScaleSpinRange(int index);
  void WriteNumber(Field f, std::int32_t value);

  WindowServices& window_;
  ModelState state_;
};

}  // namespace gw
