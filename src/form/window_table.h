// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The main window as data, defined once: every control with its identity, its original name,
// class, place, font, start text, spin range, accessible name, tab stop and the event it
// raises, in creation order. The Qt window is built from this table and nothing else, the
// tests' in-memory window starts from it, and the model's start state is its start texts, so
// each visible text and position is found here beside its control.
//
// The original names (`objectName`: Edit5, UpDown2, Panel2, ...) are the names of the form the
// window was first drawn as. The controls carry them as their objectName, which UI automation
// and screen-reader scripts find them by, so they never change; the column below is the one
// place in the code that spells them, and so also the glossary from a control's meaning to
// the name a script uses for it.
//
// Positions and sizes are pixels relative to the parent's top-left corner; they do not scale
// with the screen's dots per inch. The window has one size other than the design size, when
// the start request asks for it maximised: then the aligned panels follow it.
//
// A new control is one row here (and, if it raises an event, its handler: see
// docs/architecture.md).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "form/fields.h"

namespace gw::form {

// The window's own objectName, its original name like those of its controls.
inline constexpr std::string_view kWindowObjectName = "tgradix";

// The window's client area at its design size, in pixels at any dots-per-inch setting.
inline constexpr int kClientWidth = 1018;
inline constexpr int kClientHeight = 761;
// The panel at the bottom of the client area holds every control but the gauges.
inline constexpr int kInputPanelHeight = 132;

// Every control, in the table's order.
enum class Control {
  ClientPanel,
  GaugeArea,  // the paint box the gauges are drawn in
  InputPanel,
  CelsiusLabel,
  KelvinLabel,
  GaugePicture,  // the hidden holder of the gauge picture
  CustomBoilingLabel,
  CustomMeltingLabel,
  CustomMeltingLabelEnd,  // the end of the melting label's sentence, after the field
  CustomNameLabel,
  CustomSymbolLabel,
  LongitudeLabel,
  LatitudeLabel,
  ScaleListName,       // the scale list's name for screen readers, never shown
  LinkedValuesNotice,  // what a change gave the other value fields, for screen readers
  ScaleList,
  CustomScaleCheckBox,
  CustomMeltingField,
  CustomBoilingField,
  CustomNameField,
  CustomSymbolField,
  CelsiusField,
  CelsiusSpin,
  ScaleField,
  ScaleSpin,
  KelvinField,
  KelvinSpin,
  QueryButton,
  LongitudeField,
  LatitudeField,
};

enum class ControlKind {
  Panel,     // plain container filled with its colour
  PaintBox,  // the gauges' drawing area
  Label,
  // A label that never shows: it names its partner to screen readers where Qt gives them no
  // accessible name of the control's own (on Linux a combo box's name is its text).
  NameLabel,
  // A notification that never shows: a screen reader speaks its text each time the window
  // announces through it what a change of one value field gave the other two.
  Notice,
  Picture,  // the hidden holder of the gauge picture
  ComboBox,
  CheckBox,
  Field,  // one-line text field
  Spin,   // up/down arrows bound to a field
  Button,
};

enum class Font { Inherited, Verdana13px, Verdana16px };

enum class TextColour { WindowText, Black };

// Which of the window's events a control raises.
enum class Wiring { None, FieldChange, ScaleListChange, CheckBoxToggle, ButtonClick, Paint };

// How a control follows its parent's size. Bottom: the parent's full width at the bottom, its
// own height kept. Client: what its parent leaves after the Bottom controls. None: the place
// and size of the table, relative to the parent's top-left corner, whatever the parent's size.
enum class Align { None, Client, Bottom };

struct Geometry {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// A spin control's Min and Max at the start; Min may lie above Max (a scale whose values fall
// as the temperature rises). Its start position is its field's start text.
struct SpinRange {
  std::int16_t min = 0;
  std::int16_t max = 0;
};

inline constexpr int kNoTabStop = -1;
inline constexpr std::uint32_t kNoColour = 0xFFFFFFFFU;

struct ControlRow {
  Control id = Control::ClientPanel;
  std::string_view key{};         // the identity in snake_case, as the layout tool prints it
  std::string_view objectName{};  // the original name; see the top of this file
  ControlKind kind = ControlKind::Panel;
  std::optional<Control> parent{};  // none: the window itself
  Geometry geometry{};              // labels: left and top only, they size themselves to their text
  Font font = Font::Inherited;
  TextColour textColour = TextColour::WindowText;
  std::string_view text{};  // caption or start text
  // For a spin control: what its arrows change. For a label: the name a screen reader gives
  // its field, where the label's words alone do not say whose field it is.
  std::string_view accessibleName{};
  int tabOrder = kNoTabStop;         // position in the Tab chain
  std::optional<Control> partner{};  // a label's field, a spin control's field
  Wiring wiring = Wiring::None;
  std::uint32_t background = kNoColour;  // panels: 0xRRGGBB
  Align align = Align::None;             // the geometry is the one at the design size
  std::optional<Field> field{};          // a text field: which one the handlers know it as
  std::optional<Spin> spin{};            // a spin control: which one the handlers know it as
  SpinRange spinRange{};
  int maxLength = 0;  // a text field's limit in characters; 0: none
};

// Label3 and Label7 each are two labels around the field that sits inside their sentence,
// placed so that no word runs into the field under a wider substitute for Verdana.
inline constexpr std::array kControls{
    ControlRow{.id = Control::ClientPanel,
               .key = "client_panel",
               .objectName = "ClientPanel",
               .kind = ControlKind::Panel,
               .geometry = {0, 0, kClientWidth, kClientHeight},
               .background = 0xFFFFFF,
               .align = Align::Client},
    ControlRow{.id = Control::GaugeArea,
               .key = "gauge_area",
               .objectName = "Paintbox",
               .kind = ControlKind::PaintBox,
               .parent = Control::ClientPanel,
               .geometry = {0, 0, kClientWidth, kClientHeight - kInputPanelHeight},
               .accessibleName = "Thermometer",
               .wiring = Wiring::Paint,
               .align = Align::Client},
    ControlRow{.id = Control::InputPanel,
               .key = "input_panel",
               .objectName = "Panel2",
               .kind = ControlKind::Panel,
               .parent = Control::ClientPanel,
               .geometry = {0, kClientHeight - kInputPanelHeight, kClientWidth, kInputPanelHeight},
               .accessibleName = "Eingaben",
               .background = 0xF0F0F0,
               .align = Align::Bottom},
    ControlRow{.id = Control::CelsiusLabel,
               .key = "celsius_label",
               .objectName = "Label1",
               .kind = ControlKind::Label,
               .parent = Control::InputPanel,
               .geometry = {212, 18, 68, 18},
               .font = Font::Verdana16px,
               .textColour = TextColour::Black,
               .text = "°Celsius",
               .partner = Control::CelsiusField},
    ControlRow{.id = Control::KelvinLabel,
               .key = "kelvin_label",
               .objectName = "Label2",
               .kind = ControlKind::Label,
               .parent = Control::InputPanel,
               .geometry = {844, 18, 49, 18},
               .font = Font::Verdana16px,
               .textColour = TextColour::Black,
               .text = "Kelvin",
               .partner = Control::KelvinField},
    ControlRow{.id = Control::GaugePicture,
               .key = "gauge_picture",
               .objectName = "Image",
               .kind = ControlKind::Picture,
               .parent = Control::InputPanel,
               .geometry = {928, -540, 126, 578}},
    ControlRow{.id = Control::CustomBoilingLabel,
               .key = "custom_boiling_label",
               .objectName = "Label4",
               .kind = ControlKind::Label,
               .parent = Control::InputPanel,
               .geometry = {152, 60, 109, 16},
               .font = Font::Verdana13px,
               .text = "Siedetemperatur",
               .accessibleName = "Eigene Einheit: Siedetemperatur",
               .partner = Control::CustomBoilingField},
    ControlRow{.id = Control::CustomMeltingLabel,
               .key = "custom_melting_label",
               .objectName = "Label3",
               .kind = ControlKind::Label,
               .parent = Control::InputPanel,
               .geometry = {336, 60, 130, 16},
               .font = Font::Verdana13px,
               .text = "Schmelztemperatur",
               .accessibleName = "Eigene Einheit: Schmelztemperatur",
               .partner = Control::CustomMeltingField},
    ControlRow{.id = Control::CustomMeltingLabelEnd,
               .key = "custom_melting_label_end",
               .objectName = "Label3b",
               .kind = ControlKind::Label,
               .parent = Control::InputPanel,
               .geometry = {528, 60, 124, 16},
               .font = Font::Verdana13px,
               .text = "des Wassers in °C"},
    ControlRow{.id = Control::CustomNameLabel,
               .key = "custom_name_label",
               .objectName = "Label5",
               .kind = ControlKind::Label,
               .parent = Control::InputPanel,
               .geometry = {152, 96, 36, 16},
               .font = Font::Verdana13px,
               .text = "Name",
               .accessibleName = "Eigene Einheit: Name",
               .partner = Control::CustomNameField},
    ControlRow{.id = Control::CustomSymbolLabel,
               .key = "custom_symbol_label",
               .objectName = "Label6",
               .kind = ControlKind::Label,
               .parent = Control::InputPanel,
               .geometry = {408, 96, 44, 16},
               .font = Font::Verdana13px,
               .text = "Einheit",
               .accessibleName = "Eigene Einheit: Einheitenzeichen",
               .partner = Control::CustomSymbolField},
    ControlRow{.id = Control::LongitudeLabel,
               .key = "longitude_label",
               .objectName = "Label7",
               .kind = ControlKind::Label,
               .parent = Control::InputPanel,
               .geometry = {656, 96, 130, 16},
               .font = Font::Verdana13px,
               .text = "geografische Länge",
               .partner = Control::LongitudeField},
    ControlRow{.id = Control::LatitudeLabel,
               .key = "latitude_label",
               .objectName = "Label7b",
               .kind = ControlKind::Label,
               .parent = Control::InputPanel,
               .geometry = {856, 96, 41, 16},
               .font = Font::Verdana13px,
               .text = "Breite",
               .partner = Control::LatitudeField},
    ControlRow{.id = Control::ScaleListName,
               .key = "scale_list_name",
               .objectName = "ScaleListName",
               .kind = ControlKind::NameLabel,
               .parent = Control::InputPanel,
               .geometry = {480, 16, 155, 26},
               .text = "Skala",
               .partner = Control::ScaleList},
    ControlRow{.id = Control::LinkedValuesNotice,
               .key = "linked_values_notice",
               .objectName = "LinkedValuesNotice",
               .kind = ControlKind::Notice,
               .parent = Control::InputPanel,
               .geometry = {0, 0, 1, 1}},
    ControlRow{.id = Control::ScaleList,
               .key = "scale_list",
               .objectName = "Combobox1",
               .kind = ControlKind::ComboBox,
               .parent = Control::InputPanel,
               .geometry = {480, 16, 155, 26},
               .font = Font::Verdana16px,
               .textColour = TextColour::Black,
               .accessibleName = "Skala",
               .tabOrder = 0,
               .wiring = Wiring::ScaleListChange},
    ControlRow{.id = Control::CustomScaleCheckBox,
               .key = "custom_scale_check_box",
               .objectName = "CheckBox1",
               .kind = ControlKind::CheckBox,
               .parent = Control::InputPanel,
               .geometry = {16, 60, 121, 17},
               .font = Font::Verdana13px,
               .text = "Eigene Einheit",
               .accessibleName = "Eigene Einheit",
               .tabOrder = 1,
               .wiring = Wiring::CheckBoxToggle},
    ControlRow{.id = Control::CustomMeltingField,
               .key = "custom_melting_field",
               .objectName = "Edit2",
               .kind = ControlKind::Field,
               .parent = Control::InputPanel,
               .geometry = {472, 56, 50, 24},
               .font = Font::Verdana13px,
               .text = "-14",
               .accessibleName = "Schmelztemperatur",
               .tabOrder = 3,
               .field = Field::CustomMelting},
    ControlRow{.id = Control::CustomBoilingField,
               .key = "custom_boiling_field",
               .objectName = "Edit1",
               .kind = ControlKind::Field,
               .parent = Control::InputPanel,
               .geometry = {272, 56, 50, 24},
               .font = Font::Verdana13px,
               .text = "42",
               .accessibleName = "Siedetemperatur",
               .tabOrder = 2,
               .field = Field::CustomBoiling},
    ControlRow{.id = Control::CustomNameField,
               .key = "custom_name_field",
               .objectName = "Edit3",
               .kind = ControlKind::Field,
               .parent = Control::InputPanel,
               .geometry = {216, 92, 169, 24},
               .font = Font::Verdana13px,
               .text = "°Quarn",
               .accessibleName = "Name der eigenen Einheit",
               .tabOrder = 4,
               .field = Field::CustomName},
    ControlRow{.id = Control::CustomSymbolField,
               .key = "custom_symbol_field",
               .objectName = "Edit4",
               .kind = ControlKind::Field,
               .parent = Control::InputPanel,
               .geometry = {472, 92, 57, 24},
               .font = Font::Verdana13px,
               .text = "°Q",
               .accessibleName = "Einheitenzeichen",
               .tabOrder = 5,
               .field = Field::CustomSymbol,
               .maxLength = 2},
    ControlRow{.id = Control::CelsiusField,
               .key = "celsius_field",
               .objectName = "Edit5",
               .kind = ControlKind::Field,
               .parent = Control::InputPanel,
               .geometry = {112, 16, 73, 26},
               .font = Font::Verdana16px,
               .text = "30",
               .accessibleName = "Celsius",
               .tabOrder = 6,
               .wiring = Wiring::FieldChange,
               .field = Field::Celsius},
    ControlRow{.id = Control::CelsiusSpin,
               .key = "celsius_spin",
               .objectName = "UpDown1",
               .kind = ControlKind::Spin,
               .parent = Control::InputPanel,
               .geometry = {185, 16, 16, 26},
               .accessibleName = "Celsius",
               .partner = Control::CelsiusField,
               .spin = Spin::Celsius,
               .spinRange = {-32, 102}},
    ControlRow{.id = Control::ScaleField,
               .key = "scale_field",
               .objectName = "Edit6",
               .kind = ControlKind::Field,
               .parent = Control::InputPanel,
               .geometry = {376, 16, 81, 26},
               .font = Font::Verdana16px,
               .text = "86",
               .accessibleName = "Wert in der gewählten Skala",
               .tabOrder = 8,
               .wiring = Wiring::FieldChange,
               .field = Field::Scale},
    ControlRow{.id = Control::ScaleSpin,
               .key = "scale_spin",
               .objectName = "UpDown2",
               .kind = ControlKind::Spin,
               .parent = Control::InputPanel,
               .geometry = {457, 16, 16, 26},
               .accessibleName = "Wert in der gewählten Skala",
               .partner = Control::ScaleField,
               .spin = Spin::Scale,
               .spinRange = {-30, 212}},
    ControlRow{.id = Control::KelvinField,
               .key = "kelvin_field",
               .objectName = "Edit7",
               .kind = ControlKind::Field,
               .parent = Control::InputPanel,
               .geometry = {744, 16, 73, 26},
               .font = Font::Verdana16px,
               .text = "303",
               .accessibleName = "Kelvin",
               .tabOrder = 10,
               .wiring = Wiring::FieldChange,
               .field = Field::Kelvin},
    ControlRow{.id = Control::KelvinSpin,
               .key = "kelvin_spin",
               .objectName = "UpDown3",
               .kind = ControlKind::Spin,
               .parent = Control::InputPanel,
               .geometry = {817, 16, 16, 26},
               .accessibleName = "Kelvin",
               .partner = Control::KelvinField,
               .spin = Spin::Kelvin,
               .spinRange = {243, 373}},
    ControlRow{.id = Control::QueryButton,
               .key = "query_button",
               .objectName = "Button1",
               .kind = ControlKind::Button,
               .parent = Control::InputPanel,
               .geometry = {720, 56, 249, 25},
               .font = Font::Verdana13px,
               .text = "Aktuelle Temperatur abfragen",
               .accessibleName = "Aktuelle Temperatur abfragen",
               .tabOrder = 12,
               .wiring = Wiring::ButtonClick},
    ControlRow{.id = Control::LongitudeField,
               .key = "longitude_field",
               .objectName = "Edit8",
               .kind = ControlKind::Field,
               .parent = Control::InputPanel,
               .geometry = {792, 92, 57, 24},
               .font = Font::Verdana13px,
               .text = "12.85",
               .accessibleName = "Geografische Länge",
               .tabOrder = 13,
               .field = Field::Longitude},
    ControlRow{.id = Control::LatitudeField,
               .key = "latitude_field",
               .objectName = "Edit9",
               .kind = ControlKind::Field,
               .parent = Control::InputPanel,
               .geometry = {912, 92, 57, 24},
               .font = Font::Verdana13px,
               .text = "50.833",
               .accessibleName = "Geografische Breite",
               .tabOrder = 14,
               .field = Field::Latitude},
};

// A control's row: the table lists the controls in the order of Control.
constexpr const ControlRow& Row(Control c) {
  return kControls.at(static_cast<std::size_t>(c));
}

// The row of a text field or spin control (every Field and Spin has one).
constexpr const ControlRow& Row(Field f) {
  for (const ControlRow& row : kControls) {
    if (row.field == f) return row;
  }
  return kControls.front();  // unreachable: checked below
}
constexpr const ControlRow& Row(Spin s) {
  for (const ControlRow& row : kControls) {
    if (row.spin == s) return row;
  }
  return kControls.front();  // unreachable: checked below
}

// The row whose original name is `objectName`, if any.
const ControlRow* RowNamed(std::string_view objectName);

namespace detail {
constexpr bool RowsInOrderOfControl() {
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    if (static_cast<std::size_t>(kControls.at(i).id) != i) return false;
  }
  return true;
}
constexpr bool EveryFieldAndSpinHasItsRow() {
  for (int i = 0; i < kFieldCount; ++i) {
    if (Row(static_cast<Field>(i)).field != static_cast<Field>(i)) return false;
  }
  for (int i = 0; i < kSpinCount; ++i) {
    const ControlRow& spin = Row(static_cast<Spin>(i));
    if (spin.spin != static_cast<Spin>(i) || !spin.partner || !Row(*spin.partner).field) {
      return false;
    }
  }
  return true;
}
// A script finds a control by its key or its objectName, so neither may name two controls; an
// objectName also must not be the window's own, which findChild would otherwise compete with.
constexpr bool EveryKeyAndObjectNameOnce() {
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    const ControlRow& row = kControls.at(i);
    if (row.key.empty() || row.objectName.empty() || row.objectName == kWindowObjectName) {
      return false;
    }
    for (std::size_t j = i + 1; j < kControls.size(); ++j) {
      if (kControls.at(j).key == row.key || kControls.at(j).objectName == row.objectName) {
        return false;
      }
    }
  }
  return true;
}
}  // namespace detail
static_assert(detail::RowsInOrderOfControl(), "kControls lists the controls in enum order");
static_assert(detail::EveryFieldAndSpinHasItsRow(), "each Field and Spin has one row");
static_assert(detail::EveryKeyAndObjectNameOnce(),
              "each key and each objectName names one control");

}  // namespace gw::form

namespace gw {

// The field a spin control writes into.
constexpr Field BoundField(Spin s) {
  return *form::Row(*form::Row(s).partner).field;
}

// A field's text when the window is made.
constexpr std::string_view InitialText(Field f) {
  return form::Row(f).text;
}

// Whether a change of the field's text raises the window's change event.
constexpr bool RaisesChange(Field f) {
  return form::Row(f).wiring == form::Wiring::FieldChange;
}

// The whole number a start text spells ("30", "-14"); 0 for any other text.
constexpr std::int32_t StartNumber(Field f) {
  const std::string_view text = InitialText(f);
  const bool negative = text.starts_with('-');
  std::int32_t value = 0;
  for (const char c : text.substr(negative ? 1 : 0)) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

}  // namespace gw
