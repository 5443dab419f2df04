// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real Qt window under test, acted on through real widget input: key presses and pastes
// into the fields, mouse clicks on the spin arrows and the check box, a pick from the opened
// scale list. Message boxes are closed with their OK button as soon as they are shown, and
// recorded.
#pragma once

#include <QMessageBox>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "form/window_table.h"
#include "window_harness.h"

class QComboBox;
class QLineEdit;

namespace gw::testing {

// The control `c` of `window`, found by the objectName its row in the window table gives it, as
// automation finds it; nullptr when the window has none (yet) or it is no `Widget`.
template <typename Widget = QWidget>
Widget* FindControl(const QWidget& window, form::Control c) {
  const std::string_view name = form::Row(c).objectName;
  return window.findChild<Widget*>(
      QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

struct ShownBox {
  std::string title;
  std::string text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  std::vector<std::string> buttons;
  bool okIsDefaultAndEscape = false;
  QRect frame;                   // the box with its frame, as shown
  QRect screen;                  // the screen it was shown on
  bool waitCursorShown = false;  // an application-wide cursor was set while it showed
  QFont textFont;                // the font of its text
  int textWidth = 0;             // the width of its text's label, in pixels
};

class QtWindowHarness final : public WindowHarness {
 public:
  enum class Routing { Program, Nobody };

  // Builds the window, routes its events as asked and shows it.
  explicit QtWindowHarness(Routing routing = Routing::Nobody);
  ~QtWindowHarness() override;
  QtWindowHarness(const QtWindowHarness&) = delete;
  QtWindowHarness& operator=(const QtWindowHarness&) = delete;

  [[nodiscard]] app::MainWindow& Window() { return *window_; }
  [[nodiscard]] QLineEdit* FieldWidget(Field f) const;
  template <typename Widget = QWidget>
  [[nodiscard]] Widget* Control(form::Control c) const {
    return FindControl<Widget>(*window_, c);
  }
  // Types `text` into the field key by key after selecting its whole text, as a user does.
  void Type(Field f, std::string_view text) const;
  [[nodiscard]] std::string Text(Field f) const { return window_->Text(f); }
  [[nodiscard]] QComboBox* ScaleList() const;
  [[nodiscard]] const std::vector<ShownBox>& Boxes() const { return boxes_; }
  // Lets the event loop run until `count` boxes have been shown, or a while has passed.
  bool WaitForBoxes(std::size_t count);
  // While held, a box that shows stays open; it is recorded and closed once let go.
  void HoldBoxes(bool hold) { holdBoxes_ = hold; }

  // WindowHarness
  WindowServices& Services() override { return *window_; }
  void SetEventSink(WindowEvents* sink) override { window_->SetEventSink(sink); }
  void UserReplaceText(Field f, std::string_view text) override;
  void UserSpinClick(Spin s, StepDirection d) override;
  void UserSpinKey(Spin s, StepDirection d) override;
  void UserSelectItem(int i) override;
  void UserTypeInList(std::string_view text) override;
  void UserToggleCheckBox() override;
  [[nodiscard]] SpinSettings SpinState(Spin s) const override { return window_->SpinState(s); }
  [[nodiscard]] std::string ItemText(int i) const override;
  [[nodiscard]] std::string ListText() const override;
  [[nodiscard]] std::vector<std::string> ShownMessages() const override;

 private:
  void CloseShownBox();

  std::unique_ptr<app::MainWindow> window_;
  QTimer boxCloser_;
  std::vector<ShownBox> boxes_;
  bool holdBoxes_ = false;
};

// Types `text` into `edit` key by key after selecting its whole text.
void TypeOver(QLineEdit* edit, std::string_view text);

}  // namespace gw::testing
