// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A window without widgets: it keeps the controls' state in memory, honours the window-services
// contract exactly, and records every write, event, message and redraw in order, so tests can
// assert on both.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "model/temperature_model.h"
#include "window_harness.h"

namespace gw::testing {

class InMemoryWindow final : public WindowServices, public WindowHarness {
 public:
  InMemoryWindow();

  // Everything that happened, in order: "scale_field=86" for a text that changed, "change
  // scale_field" for a change event, "scale_spin.min=-24", "scale_spin.max=80",
  // "scale_spin.position=24", "index=0", "append=°Quarn", "item4=…", "delete=4", "message=…",
  // "compose", "present".
  std::vector<std::string> log;
  // Runs inside ComposeScene (for example a renderer, or a throw to simulate a failing draw).
  std::function<void()> onCompose;

  void ClearLog() { log.clear(); }
  [[nodiscard]] int Count(std::string_view entry) const;

  // WindowServices
  [[nodiscard]] std::string Text(Field f) const override;
  void SetText(Field f, std::string_view text) override;
  void SetSpinMin(Spin s, std::int16_t min) override;
  void SetSpinMax(Spin s, std::int16_t max) override;
  void SetSpinPosition(Spin s, std::int16_t position) override;
  [[nodiscard]] int ItemIndex() const override { return index_; }
  void SetItemIndex(int i) override;
  [[nodiscard]] int ItemCount() const override { return static_cast<int>(items_.size()); }
  void AppendItem(std::string_view text) override;
  void SetItemText(int i, std::string_view text) override;
  void DeleteItem(int i) override;
  [[nodiscard]] bool Checked() const override { return checked_; }
  void ShowMessage(std::string_view text) override;
  void ComposeScene() override;
  void PresentScene() override;

  // WindowHarness
  WindowServices& Services() override { return *this; }
  void SetEventSink(WindowEvents* sink) override { events_ = sink; }
  void UserReplaceText(Field f, std::string_view text) override;
  void UserSpinClick(Spin s, StepDirection d) override;
  void UserSpinKey(Spin s, StepDirection d) override { UserSpinClick(s, d); }
  void UserSelectItem(int i) override;
  void UserTypeInList(std::string_view text) override;
  void UserToggleCheckBox() override;
  [[nodiscard]] SpinSettings SpinState(Spin s) const override;
  [[nodiscard]] std::string ItemText(int i) const override;
  [[nodiscard]] std::string ListText() const override { return listText_; }
  [[nodiscard]] std::vector<std::string> ShownMessages() const override { return messages_; }

 private:
  void RaiseFieldChanged(Field f);

  std::array<std::string, kFieldCount> text_;
  std::array<SpinSettings, kSpinCount> spin_;
  std::vector<std::string> items_;
  int index_ = -1;
  std::string listText_;
  bool checked_ = false;
  std::vector<std::string> messages_;
  WindowEvents* events_ = nullptr;
};

}  // namespace gw::testing
