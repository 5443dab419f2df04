// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A window under test together with the means to act on it as a user would. The window
// contract suite runs against every implementation of this: the in-memory window and the real
// Qt window must behave the same.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/spin_settings.h"
#include "model/window_services.h"

namespace gw::testing {

// A field's or spin control's identity as the logs and messages of the tests spell it.
inline std::string FieldName(Field f) {
  return std::string(form::Row(f).key);
}
inline std::string SpinName(Spin s) {
  return std::string(form::Row(s).key);
}

class WindowHarness {
 public:
  virtual ~WindowHarness() = default;

  virtual WindowServices& Services() = 0;
  // From now on the window reports its events to `sink` (nullptr: to nobody).
  virtual void SetEventSink(WindowEvents* sink) = 0;

  // One editing step of the user: select the field's whole text and paste `text` over it.
  virtual void UserReplaceText(Field f, std::string_view text) = 0;
  // One click on an arrow of the spin control.
  virtual void UserSpinClick(Spin s, StepDirection d) = 0;
  // The Up or Down key in the spin control's field.
  virtual void UserSpinKey(Spin s, StepDirection d) = 0;
  // Picks entry i from the scale list.
  virtual void UserSelectItem(int i) = 0;
  // Replaces the scale list's text by typing (the list stays closed).
  virtual void UserTypeInList(std::string_view text) = 0;
  // Toggles the check box with the mouse.
  virtual void UserToggleCheckBox() = 0;

  [[nodiscard]] virtual SpinSettings SpinState(Spin s) const = 0;
  [[nodiscard]] virtual std::string ItemText(int i) const = 0;
  [[nodiscard]] virtual std::string ListText() const = 0;
  // Texts of the message boxes shown so far (each closed by the harness with OK).
  [[nodiscard]] virtual std::vector<std::string> ShownMessages() const = 0;
};

}  // namespace gw::testing
