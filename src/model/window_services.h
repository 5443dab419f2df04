// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The seam between the temperature model and a window. The handlers in this module reach the
// window only through WindowServices, and a window reports its controls' events through
// WindowEvents. Two windows honour this contract: the Qt window of the program and the
// in-memory window of the tests; one contract test suite holds both to it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "form/window_table.h"

namespace gw {

class WindowServices {
 public:
  // Current text of a field (UTF-8).
  [[nodiscard]] virtual std::string Text(Field f) const = 0;
  // Replaces the text when it differs byte for byte; the field's change event then runs to
  // completion before this returns. An equal text changes nothing and raises nothing.
  virtual void SetText(Field f, std::string_view text) = 0;

  // Change only the range: neither the position nor the field changes. Min may exceed Max.
  virtual void SetSpinMin(Spin s, std::int16_t min) = 0;
  virtual void SetSpinMax(Spin s, std::int16_t max) = 0;
  // Clamps into the range, stores the position and always writes it into the bound field
  // through SetText (so a change event follows only when the text changes).
  virtual void SetSpinPosition(Spin s, std::int16_t position) = 0;

  // Selected entry of the scale list, -1 when none (also after the user typed into its text).
  [[nodiscard]] virtual int ItemIndex() const = 0;
  // Selects entry i and shows its text; raises no event; the current index does nothing.
  virtual void SetItemIndex(int i) = 0;
  [[nodiscard]] virtual int ItemCount() const = 0;
  // Entry changes raise no event.
  virtual void AppendItem(std::string_view text) = 0;
  virtual void SetItemText(int i, std::string_view text) = 0;
  virtual void DeleteItem(int i) = 0;

  [[nodiscard]] virtual bool Checked() const = 0;

  // Modal message box titled with the program's name; returns when the user closed it.
  virtual void ShowMessage(std::string_view text) = 0;

  // The redraw, in two halves so that the model decides when its guard ends: compose the
  // whole scene off screen from the model's current state (may throw), then put the composed
  // scene on the screen at once.
  virtual void ComposeScene() = 0;
  virtual void PresentScene() = 0;

 protected:
  WindowServices() = default;
  ~WindowServices() = default;
  WindowServices(const WindowServices&) = default;
  WindowServices& operator=(const WindowServices&) = default;
};

// What a window reports about its controls, each after the control's state has changed.
class WindowEvents {
 public:
  virtual void FieldChanged(Field f) = 0;  // the fields whose rows raise it: RaisesChange(f)
  virtual void ScaleListChanged() = 0;     // the scale list: an entry picked, or its text edited
  virtual void CheckBoxToggled() = 0;  // the custom scale's box toggled; Checked() is the new state
  virtual void ButtonClicked() = 0;    // the query button
  virtual void Activated() = 0;        // the window's first activation
  virtual void PaintRequested() = 0;   // the platform asks the paint box to repaint

 protected:
  WindowEvents() = default;
  ~WindowEvents() = default;
  WindowEvents(const WindowEvents&) = default;
  WindowEvents& operator=(const WindowEvents&) = default;
};

}  // namespace gw
