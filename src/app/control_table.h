// The main window as data: every control with its class, place, font, text, accessible name,
// tab stop and event wiring, in creation order. Ttgradix builds itself from this table and
// nothing else, so each visible text and position is found here beside its control.
//
// Positions and sizes are pixels relative to the parent's top-left corner; they do not scale
// with the screen's dots per inch.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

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

enum class FontSize { Inherited, V13, V16 };  // "Verdana" at 13 or 16 pixels

enum class Wiring { None, FieldChange, ScaleListChange, CheckBoxClick, ButtonClick, Paint };

struct Geometry {
  int left;
  int top;
  int width;
  int height;
};

inline constexpr std::uint32_t kNoColor = 0xFFFFFFFFU;

struct ControlRow {
  std::string_view name;  // objectName, the name the handlers use
  ControlKind kind;
  std::string_view parent;  // empty: the window itself
  Geometry geometry;        // labels: left and top only, they size themselves to their text
  FontSize font;
  bool black;                // text colour black rather than the window text colour
  std::string_view text;     // caption or initial text
  std::string_view access;   // accessible name; for a spin control the value it changes
  int tabOrder;              // position in the Tab chain, -1 for no tab stop
  std::string_view partner;  // a label's field, a spin control's field
  Wiring wiring;
  std::uint32_t background;  // panels: 0xRRGGBB, or kNoColor
};

inline constexpr std::string_view kTitle = "Gradwandler";
inline constexpr int kClientWidth = 1018;
inline constexpr int kClientHeight = 761;
inline constexpr int kPanel2Height = 132;

constexpr std::string_view InitialText(Field f) {
  return kInitialFieldText.at(static_cast<std::size_t>(ToIndex(f)));
}

using K = ControlKind;
using F = FontSize;
using W = Wiring;

// Label3 and Label7 each are two labels around the field that sits inside their sentence,
// placed so that no word runs into the field under a wider substitute for Verdana.
inline constexpr std::array kControls{
    // clang-format off
    ControlRow{"ClientPanel", K::Panel, "", {0, 0, kClientWidth, kClientHeight}, F::Inherited, false, "", "", -1, "", W::None, 0xFFFFFF},
    ControlRow{"Paintbox", K::PaintBox, "ClientPanel", {0, 0, kClientWidth, kClientHeight - kPanel2Height}, F::Inherited, false, "", "Thermometer", -1, "", W::Paint, kNoColor},
    ControlRow{"Panel2", K::Panel, "ClientPanel", {0, kClientHeight - kPanel2Height, kClientWidth, kPanel2Height}, F::Inherited, false, "", "Eingaben", -1, "", W::None, 0xF0F0F0},
    ControlRow{"Label1", K::Label, "Panel2", {212, 18, 68, 18}, F::V16, true, "°Celsius", "", -1, "Edit5", W::None, kNoColor},
    ControlRow{"Label2", K::Label, "Panel2", {844, 18, 49, 18}, F::V16, true, "Kelvin", "", -1, "Edit7", W::None, kNoColor},
    ControlRow{"Image", K::Picture, "Panel2", {928, -540, 126, 578}, F::Inherited, false, "", "", -1, "", W::None, kNoColor},
    ControlRow{"Label4", K::Label, "Panel2", {152, 60, 109, 16}, F::V13, false, "Siedetemperatur", "", -1, "Edit1", W::None, kNoColor},
    ControlRow{"Label3", K::Label, "Panel2", {336, 60, 130, 16}, F::V13, false, "Schmelztemperatur", "", -1, "Edit2", W::None, kNoColor},
    ControlRow{"Label3b", K::Label, "Panel2", {528, 60, 124, 16}, F::V13, false, "des Wassers in °C", "", -1, "", W::None, kNoColor},
    ControlRow{"Label5", K::Label, "Panel2", {152, 96, 36, 16}, F::V13, false, "Name", "", -1, "Edit3", W::None, kNoColor},
    ControlRow{"Label6", K::Label, "Panel2", {408, 96, 44, 16}, F::V13, false, "Einheit", "", -1, "Edit4", W::None, kNoColor},
    ControlRow{"Label7", K::Label, "Panel2", {656, 96, 130, 16}, F::V13, false, "geografische Länge", "", -1, "Edit8", W::None, kNoColor},
    ControlRow{"Label7b", K::Label, "Panel2", {856, 96, 41, 16}, F::V13, false, "Breite", "", -1, "Edit9", W::None, kNoColor},
    ControlRow{"Combobox1", K::ComboBox, "Panel2", {480, 16, 155, 26}, F::V16, true, "", "Skala", 0, "", W::ScaleListChange, kNoColor},
    ControlRow{"CheckBox1", K::CheckBox, "Panel2", {16, 60, 121, 17}, F::V13, false, "Eigene Einheit", "Eigene Einheit", 1, "", W::CheckBoxClick, kNoColor},
    ControlRow{"Edit2", K::Field, "Panel2", {472, 56, 50, 24}, F::V13, false, InitialText(Field::Edit2), "Schmelztemperatur", 3, "", W::None, kNoColor},
    ControlRow{"Edit1", K::Field, "Panel2", {272, 56, 50, 24}, F::V13, false, InitialText(Field::Edit1), "Siedetemperatur", 2, "", W::None, kNoColor},
    ControlRow{"Edit3", K::Field, "Panel2", {216, 92, 169, 24}, F::V13, false, InitialText(Field::Edit3), "Name der eigenen Einheit", 4, "", W::None, kNoColor},
    ControlRow{"Edit4", K::Field, "Panel2", {472, 92, 57, 24}, F::V13, false, InitialText(Field::Edit4), "Einheitenzeichen", 5, "", W::None, kNoColor},
    ControlRow{"Edit5", K::Field, "Panel2", {112, 16, 73, 26}, F::V16, false, InitialText(Field::Edit5), "Celsius", 6, "", W::FieldChange, kNoColor},
    ControlRow{"UpDown1", K::Spin, "Panel2", {185, 16, 16, 26}, F::Inherited, false, "", "Celsius", -1, "Edit5", W::None, kNoColor},
    ControlRow{"Edit6", K::Field, "Panel2", {376, 16, 81, 26}, F::V16, false, InitialText(Field::Edit6), "Wert in der gewählten Skala", 8, "", W::FieldChange, kNoColor},
    ControlRow{"UpDown2", K::Spin, "Panel2", {457, 16, 16, 26}, F::Inherited, false, "", "Wert in der gewählten Skala", -1, "Edit6", W::None, kNoColor},
    ControlRow{"Edit7", K::Field, "Panel2", {744, 16, 73, 26}, F::V16, false, InitialText(Field::Edit7), "Kelvin", 10, "", W::FieldChange, kNoColor},
    ControlRow{"UpDown3", K::Spin, "Panel2", {817, 16, 16, 26}, F::Inherited, false, "", "Kelvin", -1, "Edit7", W::None, kNoColor},
    ControlRow{"Button1", K::Button, "Panel2", {720, 56, 249, 25}, F::V13, false, "Aktuelle Temperatur abfragen", "Aktuelle Temperatur abfragen", 12, "", W::ButtonClick, kNoColor},
    ControlRow{"Edit8", K::Field, "Panel2", {792, 92, 57, 24}, F::V13, false, InitialText(Field::Edit8), "Geografische Länge", 13, "", W::None, kNoColor},
    ControlRow{"Edit9", K::Field, "Panel2", {912, 92, 57, 24}, F::V13, false, InitialText(Field::Edit9), "Geografische Breite", 14, "", W::None, kNoColor},
    // clang-format on
};

// Which field or spin control a table name stands for ("Edit5", "UpDown2"), if any.
std::optional<Field> FieldNamed(std::string_view name);
std::optional<Spin> SpinNamed(std::string_view name);

}  // namespace gw::app
