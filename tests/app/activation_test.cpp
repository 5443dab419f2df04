// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// SetStartState runs exactly once per run, before the gauges are first painted, whether or not
// anything ever activates the window; closing the window ends the run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "qt_window_harness.h"

namespace gw::testing {
namespace {

class ActivationRecorder final : public WindowEvents {
 public:
  explicit ActivationRecorder(app::MainWindow& window) : window_(window) {}
  std::vector<std::string> events;

  void FieldChanged(Field /*f*/) override {}
  void ScaleListChanged() override {}
  void CheckBoxToggled() override {}
  void ButtonClicked() override {}
  void Activated() override {
    events.emplace_back("activate");
    window_.ProgramEvents().Activated();
  }
  void PaintRequested() override {
    events.emplace_back("paint");
    window_.ProgramEvents().PaintRequested();
  }
  [[nodiscard]] long Count(const std::string& event) const {
    return std::count(events.begin(), events.end(), event);
  }

 private:
  app::MainWindow& window_;
};

TEST(SetStartState, RunsOnceBeforeTheFirstPaint) {
  app::MainWindow window;
  ActivationRecorder recorder(window);
  window.SetEventSink(&recorder);
  EXPECT_TRUE(recorder.events.empty());  // constructing runs no handler
  EXPECT_EQ(window.ItemIndex(), -1);

  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Count("paint") > 0; }, 2000));
  EXPECT_EQ(recorder.events.front(), "activate");
  EXPECT_EQ(window.ItemIndex(), 0);
  EXPECT_EQ(window.State().CelsiusValue, 30);

  // Hiding and showing again, activating again, a message box: none of them activates anew.
  window.hide();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  static_cast<void>(QTest::qWaitForWindowActive(&window));
  QCoreApplication::sendPostedEvents();  // whatever the activation posted has been delivered
  QCoreApplication::processEvents();
  EXPECT_EQ(recorder.Count("activate"), 1);
  window.SetEventSink(nullptr);
}

TEST(SetStartState, TheFirstPaintShowsTheActivatedState) {
  app::MainWindow window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_FALSE(window.Scene().isNull());  // the first paint composed a scene
  EXPECT_EQ(window.Scene().size(), QSize(1018, 629));
  EXPECT_EQ(window.ItemIndex(), 0);
  EXPECT_FALSE(window.State().Updating);
}

// As the program starts: the frame shows before its controls are made, here at a grown size
// as a maximised start gives it. Made then, the controls show with the window, laid out for
// its size, and SetStartState runs at once, before the first paint.
TEST(SetStartState, RunsOnceWhenTheControlsAreMadeUnderTheShownWindow) {
  app::MainWindow window(nullptr, app::MainWindow::Contents::AfterShowing);
  ActivationRecorder recorder(window);
  window.SetEventSink(&recorder);
  window.setMinimumSize(0, 0);
  window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  window.resize(1600, 1000);
  window.show();
  EXPECT_EQ((testing::FindControl<QWidget>(window, form::Control::CelsiusField)), nullptr);
  EXPECT_TRUE(recorder.events.empty());  // shown without controls: nothing to activate yet

  window.MakeContents();
  EXPECT_EQ(recorder.events, std::vector<std::string>{"activate"});
  EXPECT_EQ(window.ItemIndex(), 0);
  auto* panel = testing::FindControl<QWidget>(window, form::Control::InputPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->geometry(), QRect(0, 868, 1600, 132));
  EXPECT_TRUE((testing::FindControl<QWidget>(window, form::Control::CelsiusField))->isVisible());
  EXPECT_FALSE((testing::FindControl<QWidget>(window, form::Control::GaugePicture))->isVisible());

  auto* const celsius = testing::FindControl<QWidget>(window, form::Control::CelsiusField);
  window.MakeContents();  // once only
  EXPECT_EQ((testing::FindControl<QWidget>(window, form::Control::CelsiusField)), celsius);
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Count("paint") > 0; }, 2000));
  EXPECT_EQ(recorder.Count("activate"), 1);
  EXPECT_EQ(window.Scene().size(), QSize(1600, 868));
  window.SetEventSink(nullptr);
}

// Closing the window ends the application's event loop, which ends the program.
TEST(Closing, TheWindowEndsTheEventLoop) {
  app::MainWindow window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTimer::singleShot(0, &window, &QWidget::close);
  QTimer stuck;
  stuck.setSingleShot(true);
  QObject::connect(&stuck, &QTimer::timeout, &stuck, [] { QCoreApplication::exit(1); });
  stuck.start(5000);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace gw::testing
