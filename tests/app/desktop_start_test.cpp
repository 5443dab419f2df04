// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window shown as a minimised start request asks, on a desktop with a window manager
// (ctest starts it through on_desktop.sh): a taskbar entry only, neither shown nor activated,
// and SetStartState runs when the window is first restored, before its first paint.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/start_request.h"
#include "qt_window_harness.h"

namespace gw::testing {
namespace {

// The window manager has taken the window in: it marks each window it manages with WM_STATE,
// Iconic for one that starts minimised, once it has dealt with it (framed, mapped or activated it
// if it would).
bool ManagedAsIconic(WId window) {
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"),
              {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_STATE")});
  // xprop answers at once; the bound only keeps a hung X server from hanging the test.
  return xprop.waitForFinished(5000) &&
         QString::fromLatin1(xprop.readAllStandardOutput()).contains(QStringLiteral("Iconic"));
}

// Passes the events on to the program's handlers and records activation and paints.
class StartRecorder final : public WindowEvents {
 public:
  explicit StartRecorder(WindowEvents& program) : program_(program) {}

  std::vector<std::string> events;

  void FieldChanged(Field f) override { program_.FieldChanged(f); }
  void ScaleListChanged() override { program_.ScaleListChanged(); }
  void CheckBoxToggled() override { program_.CheckBoxToggled(); }
  void ButtonClicked() override { program_.ButtonClicked(); }
  void Activated() override {
    events.emplace_back("activate");
    program_.Activated();
  }
  void PaintRequested() override {
    if (events.empty() || events.back() != "paint") events.emplace_back("paint");
    program_.PaintRequested();
  }

 private:
  WindowEvents& program_;
};

TEST(StartedMinimised, IsActivatedAtTheFirstRestore) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
      << "runs on a real X server with a window manager (ctest starts it in on_desktop.sh)";
  // As the program starts: the frame first, then what it holds.
  app::MainWindow window(nullptr, app::MainWindow::Contents::AfterShowing);
  StartRecorder recorder(window.ProgramEvents());
  window.SetEventSink(&recorder);
  app::ShowAsRequested(window, app::ShowRequest::Minimised);
  window.MakeContents();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ManagedAsIconic(window.winId()); }, 10000))
      << "the window manager did not take the window in as minimised";
  // What the manager sent before that, in the window's event queue.
  QGuiApplication::sync();
  QCoreApplication::processEvents();
  EXPECT_TRUE(window.isMinimized());
  EXPECT_FALSE(window.isActiveWindow());
  EXPECT_TRUE(recorder.events.empty()) << recorder.events.front();
  EXPECT_EQ(window.ItemIndex(), -1);

  window.showNormal();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Scene().isNull(); }, 5000));
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"activate", "paint"}));
  EXPECT_EQ(window.ItemIndex(), 0);
  EXPECT_EQ((testing::FindControl<QComboBox>(window, form::Control::ScaleList))->currentText(),
            QStringLiteral("°Fahrenheit"));
  EXPECT_EQ(window.State().CelsiusValue, 30);
  EXPECT_EQ(window.size(), QSize(1018, 761));
  window.SetEventSink(nullptr);
}

}  // namespace
}  // namespace gw::testing
