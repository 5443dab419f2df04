// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "temperature_model.h"

#include <limits>

#include "edit_value.h"

namespace gw {

std::int16_t ClampToSpin(std::int32_t value) {
  constexpr Range kSixteenBits{std::numeric_limits<std::int16_t>::min(),
                               std::numeric_limits<std::int16_t>::max()};
  return static_cast<std::int16_t>(Hold(value, kSixteenBits));
}

void TemperatureModel::WriteNumber(Field f, std::int32_t value) {
  window_.SetText(f, std::to_string(value));
}

void TemperatureModel::taenderung(Field sender) {
  if (state_.Updating) return;
  state_.Updating = true;

  switch (sender) {
    case Field::Edit5:
      // Only the state is held in range; Edit5 keeps its text, so "200" stays there while 102 goes
      // on to the other two fields.
      state_.CelsiusValue = Hold(EditValue(window_.Text(Field::Edit5)), kCelsiusRange);
      SetScaleFromCelsius();
      state_.KelvinValue = state_.CelsiusValue + kKelvinOffset;
      WriteNumber(Field::Edit7, state_.KelvinValue);
      break;
    case Field::Edit6: {
      // With Fahrenheit selected, 100 gives 100 / 180 * 68 = 37.8, so Celsius becomes 38 and
      // kelvin 311.
      const HeldScaleValue held = CelsiusFromScale(
          window_.ItemIndex(), EditValue(window_.Text(Field::Edit6)), state_.Custom());
      state_.ScaleValue = held.scale;
      // Without a usable scale Celsius keeps its last value, and the two writes below repeat it.
      if (held.celsius) state_.CelsiusValue = *held.celsius;
      WriteNumber(Field::Edit5, state_.CelsiusValue);
      state_.KelvinValue = state_.CelsiusValue + kKelvinOffset;
      WriteNumber(Field::Edit7, state_.KelvinValue);
      break;
    }
    case Field::Edit7:
      // Held to 243 to 373, kelvin gives Celsius -30 to 100, which already lies within
      // kCelsiusRange.
      state_.KelvinValue = Hold(EditValue(window_.Text(Field::Edit7)), kKelvinRange);
      state_.CelsiusValue = state_.KelvinValue - kKelvinOffset;
      WriteNumber(Field::Edit5, state_.CelsiusValue);
      SetScaleFromCelsius();
      break;
    default:
      break;
  }

  PaintboxPaint();
  state_.Updating = false;
}

void TemperatureModel::SetScaleFromCelsius() {
  // With no scale selected ScaleValue stays as it was and is written to Edit6 again.
  if (const auto scale =
          ScaleFromCelsius(window_.ItemIndex(), state_.CelsiusValue, state_.Custom())) {
    state_.ScaleValue = *scale;
  }
  WriteNumber(Field::Edit6, state_.ScaleValue);
}

void TemperatureModel::SetScaleSpinRange(int index) {
  // Min may lie above Max: a user-defined scale with B = 0 and M = 100 has L = 132, giving Min 132
  // and Max 0.
  const Range spin = SpinRange(index, state_.Custom());
  window_.SetSpinMin(Spin::UpDown2, ClampToSpin(spin.low));
  window_.SetSpinMax(Spin::UpDown2, ClampToSpin(spin.high));
}

void TemperatureModel::Combobox1Change() {
  if (state_.Updating) return;
  state_.Updating = true;

  const int index = window_.ItemIndex();
  if (IsScaleIndex(index)) {
    SetScaleSpinRange(index);
    // ScaleFromCelsius yields a value for every index that IsScaleIndex accepts, so the result can
    // be dereferenced unchecked.
    state_.ScaleValue = *ScaleFromCelsius(index, state_.CelsiusValue, state_.Custom());
    window_.SetSpinPosition(Spin::UpDown2, ClampToSpin(state_.ScaleValue));
  }

  PaintboxPaint();  // ends the guard
}

void TemperatureModel::FormActivate() {
  window_.SetItemIndex(kFahrenheit);
  // The three values agree: 30 * 1.8 + 32 = 86 and 30 + 273 = 303.
  state_.CelsiusValue = 30;
  state_.ScaleValue = 86;
  state_.KelvinValue = 303;
  state_.Updating = false;
}

void TemperatureModel::CheckBox1Click() {
  if (window_.Checked()) {
    state_.CustomName = window_.Text(Field::Edit3);
    state_.CustomSymbol = window_.Text(Field::Edit4);
    state_.CustomBoiling = Hold(EditValue(window_.Text(Field::Edit1)), kCustomPointRange);
    WriteNumber(Field::Edit1, state_.CustomBoiling);
    state_.CustomMelting = Hold(EditValue(window_.Text(Field::Edit2)), kCustomPointRange);
    WriteNumber(Field::Edit2, state_.CustomMelting);

    // The points are compared after being held, so 40000 and 50000 both become 32000 and count as
    // equal. The list and the spin range then stay unchanged.
    if (state_.CustomMelting == state_.CustomBoiling) {
      window_.ShowMessage(kPointsMustDiffer);
      return;
    }
    // A list holding just the fixed scales has no user-defined entry yet, so the appended one
    // lands at kCustomScale; otherwise the entry there is renamed.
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

  // Fahrenheit is selected before the deletion, so the entry being removed is no longer the
  // selected one.
  window_.SetItemIndex(kFahrenheit);
  if (window_.ItemCount() > static_cast<int>(kFixedScales.size())) {
    window_.DeleteItem(kCustomScale);
  }
  // Sets the spin range and value for Fahrenheit from the unchanged Celsius value, then redraws.
  Combobox1Change();
}

void TemperatureModel::Button1Click(const CurrentTemperatureQuery& query) {
  const std::optional<std::string> celsius =
      query(window_.Text(Field::Edit9), window_.Text(Field::Edit8));
  if (!celsius) {
    window_.ShowMessage(kFetchFailedMessage);
    return;
  }
  // Written without setting Updating, so the change event this raises is not dropped and
  // taenderung carries the value on.
  window_.SetText(Field::Edit5, *celsius);
}

void TemperatureModel::PaintboxPaint() {
  window_.ComposeScene();
  // Cleared between the two calls: change events are dropped while the scene is composed, and a
  // throw from PresentScene cannot leave the guard set.
  state_.Updating = false;
  window_.PresentScene();
}

}  // namespace gw
