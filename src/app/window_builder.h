// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Builds the window's controls from the window table (form/window_table.h): each with its class,
// parent, place, font, colours, text, accessible name and tab stop, the labels tied to their fields
// and the spin controls to theirs. Nothing here is wired to a handler; the window does that.
#pragma once

#include <array>

#include "form/fields.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace gw::app {

class PaintBox;
class ScaleList;
class SpinButtons;

// The controls the window talks to, owned by the Qt parent chain under `clientPanel`.
struct Controls {
  QWidget* clientPanel = nullptr;
  PaintBox* paintbox = nullptr;
  ScaleList* list = nullptr;
  QCheckBox* checkBox = nullptr;
  QPushButton* button = nullptr;
  QLabel* notice = nullptr;  // the linked values, for screen readers
  std::array<QLineEdit*, kFieldCount> fields{};
  std::array<SpinButtons*, kSpinCount> spins{};

  [[nodiscard]] QLineEdit* Field(gw::Field f) const { return fields.at(ToIndex(f)); }
  [[nodiscard]] SpinButtons* Spin(gw::Spin s) const { return spins.at(ToIndex(s)); }
};

Controls BuildControls(QWidget& window);

// Fits the aligned controls (the client panel, the gauge area, the input panel) to the window's
// current size, parents before their children; every other control keeps its place in its parent.
void AlignControls(QWidget& window);

}  // namespace gw::app
