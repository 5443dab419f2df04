// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "temperature_model.h"

#include <limits>

#include "edit_value.h"

namespace gw {

// Keeps three linked numbers, Celsius, a second scale and kelvin, in step with the window's
// fields. ConvertFrom reads the changed field through window_, clamps the number, stores the
// results in state_ and writes the other fields, then redraws; SelectScale does the same for a new
// choice in the scale list. Both share the flag Updating and return at once while it is set, so
// the events raised by their own writes go no further. SetStartState has to run first, as it gives
// state_ the numbers the fields already show.
std::int16_t ClampToSpin(std::int32_t value) {
  constexpr Range kSixteenBits{std::numeric_limits<std::int16_t>::min(),
                               std::numeric_limits<std::int16_t>::max()};
  return static_cast<std::int16_t>(Hold(value, kSixteenBits));
}

void TemperatureModel::WriteNumber(Field f, std::int32_t value) {
  window_.SetText(f, std::to_string(value));
}

void TemperatureModel::ConvertFrom(Field sender) {
  if (state_.Updating) return;
  state_.Updating = true;

  switch (sender) {
    case Field::Celsius:
      // Only the stored value is held, and the Celsius field keeps its typed text. A typed 200
      // counts as 102, which gives 215.6, rounded to 216, in Fahrenheit and 375 in kelvin.
      state_.CelsiusValue = Hold(EditValue(window_.Text(Field::Celsius)), kCelsiusRange);
      SetScaleFromCelsius();
      state_.KelvinValue = state_.CelsiusValue + kKelvinOffset;
      WriteNumber(Field::Kelvin, state_.KelvinValue);
      break;
    case Field::Scale: {
      const HeldScaleValue held = CelsiusFromScale(
          window_.ItemIndex(), EditValue(window_.Text(Field::Scale)), state_.Custom());
      state_.ScaleValue = held.scale;
      // Without a conversion CelsiusValue stays as it was, and the writes below restate the old
      // temperature.
      if (held.celsius) state_.CelsiusValue = *held.celsius;
      WriteNumber(Field::Celsius, state_.CelsiusValue);
      state_.KelvinValue = state_.CelsiusValue + kKelvinOffset;
      WriteNumber(Field::Kelvin, state_.KelvinValue);
      break;
    }
    case Field::Kelvin:
      state_.KelvinValue = Hold(EditValue(window_.Text(Field::Kelvin)), kKelvinRange);
      state_.CelsiusValue = state_.KelvinValue - kKelvinOffset;
      WriteNumber(Field::Celsius, state_.CelsiusValue);
      // Reads CelsiusValue, so it must follow the subtraction: 300 kelvin gives 27, then 80.6,
      // rounded to 81 in Fahrenheit.
      SetScaleFromCelsius();
      break;
    default:
      break;
  }

  Redraw();
  state_.Updating = false;
}

void TemperatureModel::SetScaleFromCelsius() {
  // With no entry selected the result is empty, and the write below puts the last ScaleValue back
  // into the field.
  if (const auto scale =
          ScaleFromCelsius(window_.ItemIndex(), state_.CelsiusValue, state_.Custom())) {
    state_.ScaleValue = *scale;
  }
  WriteNumber(Field::Scale, state_.ScaleValue);
}

void TemperatureModel::SetScaleSpinRange(int index) {
  const Range spin = SpinRange(index, state_.Custom());
  window_.SetSpinMin(Spin::Scale, ClampToSpin(spin.low));
  window_.SetSpinMax(Spin::Scale, ClampToSpin(spin.high));
}

void TemperatureModel::SelectScale() {
  if (state_.Updating) return;
  state_.Updating = true;

  const int index = window_.ItemIndex();
  if (IsScaleIndex(index)) {
    // The range goes first because SetSpinPosition clamps into it: at 100 degrees Celsius,
    // Réaumur's old maximum of 80 would cut Fahrenheit's 212.
    SetScaleSpinRange(index);
    state_.ScaleValue = *ScaleFromCelsius(index, state_.CelsiusValue, state_.Custom());
    window_.SetSpinPosition(Spin::Scale, ClampToSpin(state_.ScaleValue));
  }

  Redraw();  // ends the guard
}

void TemperatureModel::SetStartState() {
  window_.SetItemIndex(kFahrenheit);
  // The start texts of the window's fields: no field need be written.
  state_.CelsiusValue = StartNumber(Field::Celsius);
  state_.ScaleValue = StartNumber(Field::Scale);
  state_.KelvinValue = StartNumber(Field::Kelvin);
  state_.Updating = false;
}

void TemperatureModel::ApplyCustomScale() {
  if (window_.Checked()) {
    state_.CustomName = window_.Text(Field::CustomName);
    state_.CustomSymbol = window_.Text(Field::CustomSymbol);
    state_.CustomBoiling = Hold(EditValue(window_.Text(Field::CustomBoiling)), kCustomPointRange);
    WriteNumber(Field::CustomBoiling, state_.CustomBoiling);
    state_.CustomMelting = Hold(EditValue(window_.Text(Field::CustomMelting)), kCustomPointRange);
    WriteNumber(Field::CustomMelting, state_.CustomMelting);

    // Equal points give a line without slope, and converting back divides by B - M, so the scale
    // list is left alone.
    if (state_.CustomMelting == state_.CustomBoiling) {
      window_.ShowMessage(kPointsMustDiffer);
      return;
    }
    // With just the fixed scales present, the appended entry lands on index kCustomScale;
    // otherwise that entry is renamed, so there is no second one.
    if (window_.ItemCount() == static_cast<int>(kFixedScales.size())) {
      window_.AppendItem(state_.CustomName);
    } else {
      window_.SetItemText(kCustomScale, state_.CustomName);
    }
    // Only the selected scale owns the spin range: a definition that is in use gets its new
    // range at once; one that is not waits for its selection.
    if (window_.ItemIndex() == kCustomScale) SetScaleSpinRange(kCustomScale);
    return;
  }

  // The selection leaves the user-defined entry before it is deleted. This raises no event, hence
  // the explicit SelectScale at the end.
  window_.SetItemIndex(kFahrenheit);
  if (window_.ItemCount() > static_cast<int>(kFixedScales.size())) {
    window_.DeleteItem(kCustomScale);
  }
  SelectScale();
}

void TemperatureModel::EnterCurrentTemperature(const CurrentTemperatureQuery& query) {
  const std::optional<std::string> celsius =
      query(window_.Text(Field::Latitude), window_.Text(Field::Longitude));
  if (!celsius) {
    window_.ShowMessage(kFetchFailedMessage);
    return;
  }
  window_.SetText(Field::Celsius, *celsius);
}

void TemperatureModel::Redraw() {
  window_.ComposeScene();
  state_.Updating = false;
  window_.PresentScene();
}

}  // namespace gw
