// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window-services contract as a test suite. Instantiate it once per window:
//   INSTANTIATE_TEST_SUITE_P(MyWindow, WindowContract, ::testing::Values(&MakeMyWindow));
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "window_harness.h"

namespace gw::testing {

using HarnessFactory = std::unique_ptr<WindowHarness> (*)();

// Records the events a window raises, with what the window showed at that moment, and can
// run a reaction inside an event to prove that events nest synchronously.
class RecordingEvents final : public WindowEvents {
 public:
  explicit RecordingEvents(WindowHarness& window) : window_(window) {}

  std::vector<std::string> events;
  std::function<void(Field)> onField;

  void FieldChanged(Field f) override {
    events.push_back("change " + FieldName(f) + " text=" + window_.Services().Text(f));
    if (onField) onField(f);
  }
  void ScaleListChanged() override {
    events.push_back("list index=" + std::to_string(window_.Services().ItemIndex()) +
                     " text=" + window_.ListText());
  }
  void CheckBoxToggled() override {
    events.push_back(std::string("check ") + (window_.Services().Checked() ? "on" : "off"));
  }
  void ButtonClicked() override { events.emplace_back("button"); }
  void Activated() override { events.emplace_back("activate"); }
  void PaintRequested() override {}

 private:
  WindowHarness& window_;
};

class WindowContract : public ::testing::TestWithParam<HarnessFactory> {
 protected:
  void SetUp() override {
    harness_ = GetParam()();
    recorder_ = std::make_unique<RecordingEvents>(*harness_);
    harness_->SetEventSink(recorder_.get());
  }
  void TearDown() override { harness_->SetEventSink(nullptr); }

  WindowServices& Window() { return harness_->Services(); }
  WindowHarness& User() { return *harness_; }
  std::vector<std::string>& Events() { return recorder_->events; }

  std::unique_ptr<WindowHarness> harness_;
  std::unique_ptr<RecordingEvents> recorder_;
};

}  // namespace gw::testing
