// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The main window as data: every control with its class, place, font, text, accessible name,
// tab stop and event wiring, in creation order. The window is built from this table and
// nothing else, so each visible text and position is found here beside its control.
//
// Positions and sizes are pixels relative to the parent's top-left corner; they do not scale
// with the screen's dots per inch. The window has one size other than the design size, when
// the start request asks for it maximised: then the aligned panels follow it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/application.h"
#include "model/window_defaults.h"
#include "model/window_services.h"

namespace gw::app {

enum class ControlKind {
  Panel,     // plain container filled with its colour
  PaintBox,  // the gauges' drawing area
  Label,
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
enum class Wiring { None, FieldChange, ScaleListChange, CheckBoxClick, ButtonClick, Paint };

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

inline constexpr int kNoTabStop = -1;
inline constexpr std::uint32_t kNoColour = 0xFFFFFFFFU;

struct ControlRow {
  std::string_view name{};  // objectName, the name the handlers use
  ControlKind kind = ControlKind::Panel;
  std::string_view parent{};  // empty: the window itself
  Geometry geometry{};        // labels: left and top only, they size themselves to their text
  Font font = Font::Inherited;
  TextColour textColour = TextColour::WindowText;
  std::string_view text{};            // caption or initial text
  std::string_view accessibleName{};  // for a spin control: what its arrows change
  int tabOrder = kNoTabStop;          // position in the Tab chain
  std::string_view partner{};         // a label's field, a spin control's field
  Wiring wiring = Wiring::None;
  std::uint32_t background = kNoColour;  // panels: 0xRRGGBB
  Align align = Align::None;             // the geometry is the one at the design size
};

// The panel at the bottom of the client area holds every control but the gauges.
inline constexpr int kPanel2Height = 132;

constexpr std::string_view InitialText(Field f) {
  return kInitialFieldText.at(ToIndex(f));
}

// Label3 and Label7 each are two labels around the field that sits inside their sentence,
// placed so that no word runs into the field under a wider substitute for Verdana.
inline constexpr std::array kControls{
    ControlRow{.name = "ClientPanel",
               .kind = ControlKind::Panel,
               .geometry = {0, 0, kClientWidth, kClientHeight},
               .background = 0xFFFFFF,
               .align = Align::Client},
    ControlRow{.name = "Paintbox",
               .kind = ControlKind::PaintBox,
               .parent = "ClientPanel",
               .geometry = {0, 0, kClientWidth, kClientHeight - kPanel2Height},
               .accessibleName = "Thermometer",
               .wiring = Wiring::Paint,
               .align = Align::Client},
    ControlRow{.name = "Panel2",
               .kind = ControlKind::Panel,
               .parent = "ClientPanel",
               .geometry = {0, kClientHeight - kPanel2Height, kClientWidth, kPanel2Height},
               .accessibleName = "Eingaben",
               .background = 0xF0F0F0,
               .align = Align::Bottom},
    ControlRow{.name = "Label1",
               .kind = ControlKind::Label,
               .parent = "Panel2",
               .geometry = {212, 18, 68, 18},
               .font = Font::Verdana16px,
               .textColour = TextColour::Black,
               .text = "°Celsius",
               .partner = "Edit5"},
    ControlRow{.name = "Label2",
               .kind = ControlKind::Label,
               .parent = "Panel2",
               .geometry = {844, 18, 49, 18},
               .font = Font::Verdana16px,
               .textColour = TextColour::Black,
               .text = "Kelvin",
               .partner = "Edit7"},
    ControlRow{.name = "Image",
               .kind = ControlKind::Picture,
               .parent = "Panel2",
               .geometry = {928, -540, 126, 578}},
    ControlRow{.name = "Label4",
               .kind = ControlKind::Label,
               .parent = "Panel2",
               .geometry = {152, 60, 109, 16},
               .font = Font::Verdana13px,
               .text = "Siedetemperatur",
               .partner = "Edit1"},
    ControlRow{.name = "Label3",
               .kind = ControlKind::Label,
               .parent = "Panel2",
               .geometry = {336, 60, 130, 16},
               .font = Font::Verdana13px,
               .text = "Schmelztemperatur",
               .partner = "Edit2"},
    ControlRow{.name = "Label3b",
               .kind = ControlKind::Label,
               .parent = "Panel2",
               .geometry = {528, 60, 124, 16},
               .font = Font::Verdana13px,
               .text = "des Wassers in °C"},
    ControlRow{.name = "Label5",
               .kind = ControlKind::Label,
               .parent = "Panel2",
               .geometry = {152, 96, 36, 16},
               .font = Font::Verdana13px,
               .text = "Name",
               .partner = "Edit3"},
    ControlRow{.name = "Label6",
               .kind = ControlKind::Label,
               .parent = "Panel2",
               .geometry = {408, 96, 44, 16},
               .font = Font::Verdana13px,
               .text = "Einheit",
               .partner = "Edit4"},
    ControlRow{.name = "Label7",
               .kind = ControlKind::Label,
               .parent = "Panel2",
               .geometry = {656, 96, 130, 16},
               .font = Font::Verdana13px,
               .text = "geografische Länge",
               .partner = "Edit8"},
    ControlRow{.name = "Label7b",
               .kind = ControlKind::Label,
               .parent = "Panel2",
               .geometry = {856, 96, 41, 16},
               .font = Font::Verdana13px,
               .text = "Breite",
               .partner = "Edit9"},
    ControlRow{.name = "Combobox1",
               .kind = ControlKind::ComboBox,
               .parent = "Panel2",
               .geometry = {480, 16, 155, 26},
               .font = Font::Verdana16px,
               .textColour = TextColour::Black,
               .accessibleName = "Skala",
               .tabOrder = 0,
               .wiring = Wiring::ScaleListChange},
    ControlRow{.name = "CheckBox1",
               .kind = ControlKind::CheckBox,
               .parent = "Panel2",
               .geometry = {16, 60, 121, 17},
               .font = Font::Verdana13px,
               .text = "Eigene Einheit",
               .accessibleName = "Eigene Einheit",
               .tabOrder = 1,
               .wiring = Wiring::CheckBoxClick},
    ControlRow{.name = "Edit2",
               .kind = ControlKind::Field,
               .parent = "Panel2",
               .geometry = {472, 56, 50, 24},
               .font = Font::Verdana13px,
               .text = InitialText(Field::Edit2),
               .accessibleName = "Schmelztemperatur",
               .tabOrder = 3},
    ControlRow{.name = "Edit1",
               .kind = ControlKind::Field,
               .parent = "Panel2",
               .geometry = {272, 56, 50, 24},
               .font = Font::Verdana13px,
               .text = InitialText(Field::Edit1),
               .accessibleName = "Siedetemperatur",
               .tabOrder = 2},
    ControlRow{.name = "Edit3",
               .kind = ControlKind::Field,
               .parent = "Panel2",
               .geometry = {216, 92, 169, 24},
               .font = Font::Verdana13px,
               .text = InitialText(Field::Edit3),
               .accessibleName = "Name der eigenen Einheit",
               .tabOrder = 4},
    ControlRow{.name = "Edit4",
               .kind = ControlKind::Field,
               .parent = "Panel2",
               .geometry = {472, 92, 57, 24},
               .font = Font::Verdana13px,
               .text = InitialText(Field::Edit4),
               .accessibleName = "Einheitenzeichen",
               .tabOrder = 5},
    ControlRow{.name = "Edit5",
               .kind = ControlKind::Field,
               .parent = "Panel2",
               .geometry = {112, 16, 73, 26},
               .font = Font::Verdana16px,
               .text = InitialText(Field::Edit5),
               .accessibleName = "Celsius",
               .tabOrder = 6,
               .wiring = Wiring::FieldChange},
    ControlRow{.name = "UpDown1",
               .kind = ControlKind::Spin,
               .parent = "Panel2",
               .geometry = {185, 16, 16, 26},
               .accessibleName = "Celsius",
               .partner = "Edit5"},
    ControlRow{.name = "Edit6",
               .kind = ControlKind::Field,
               .parent = "Panel2",
               .geometry = {376, 16, 81, 26},
               .font = Font::Verdana16px,
               .text = InitialText(Field::Edit6),
               .accessibleName = "Wert in der gewählten Skala",
               .tabOrder = 8,
               .wiring = Wiring::FieldChange},
    ControlRow{.name = "UpDown2",
               .kind = ControlKind::Spin,
               .parent = "Panel2",
               .geometry = {457, 16, 16, 26},
               .accessibleName = "Wert in der gewählten Skala",
               .partner = "Edit6"},
    ControlRow{.name = "Edit7",
               .kind = ControlKind::Field,
               .parent = "Panel2",
               .geometry = {744, 16, 73, 26},
               .font = Font::Verdana16px,
               .text = InitialText(Field::Edit7),
               .accessibleName = "Kelvin",
               .tabOrder = 10,
               .wiring = Wiring::FieldChange},
    ControlRow{.name = "UpDown3",
               .kind = ControlKind::Spin,
               .parent = "Panel2",
               .geometry = {817, 16, 16, 26},
               .accessibleName = "Kelvin",
               .partner = "Edit7"},
    ControlRow{.name = "Button1",
               .kind = ControlKind::Button,
               .parent = "Panel2",
               .geometry = {720, 56, 249, 25},
               .font = Font::Verdana13px,
               .text = "Aktuelle Temperatur abfragen",
               .accessibleName = "Aktuelle Temperatur abfragen",
               .tabOrder = 12,
               .wiring = Wiring::ButtonClick},
    ControlRow{.name = "Edit8",
               .kind = ControlKind::Field,
               .parent = "Panel2",
               .geometry = {792, 92, 57, 24},
               .font = Font::Verdana13px,
               .text = InitialText(Field::Edit8),
               .accessibleName = "Geografische Länge",
               .tabOrder = 13},
    ControlRow{.name = "Edit9",
               .kind = ControlKind::Field,
               .parent = "Panel2",
               .geometry = {912, 92, 57, 24},
               .font = Font::Verdana13px,
               .text = InitialText(Field::Edit9),
               .accessibleName = "Geografische Breite",
               .tabOrder = 14},
};

// Which field or spin control a table name stands for ("Edit5", "UpDown2"), if any.
std::optional<Field> FieldNamed(std::string_view name);
std::optional<Spin> SpinNamed(std::string_view name);

}  // namespace gw::app
