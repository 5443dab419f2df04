// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What a user waits for, measured through the real window and its widgets (offscreen unless
// QT_QPA_PLATFORM says otherwise): a new window to its first finished paint, one keystroke in
// the Celsius field to new pixels in the paint box, a spin step, a pick in the scale list.
// Every change ends in a synchronous repaint, so each timed step includes its pixels.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <memory>

#include "app/application.h"
#include "app/main_window.h"
#include "form/window_table.h"

namespace {

std::unique_ptr<gw::app::MainWindow> ShownWindow() {
  auto window = std::make_unique<gw::app::MainWindow>();
  window->show();
  while (window->Scene().isNull()) QCoreApplication::processEvents();
  return window;
}

template <typename T>
T* Child(const gw::app::MainWindow& window, gw::form::Control c) {
  const std::string_view name = gw::form::Row(c).objectName;
  return window.findChild<T*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

void BM_NewWindowToFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    auto window = ShownWindow();
    state.PauseTiming();
    window.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NewWindowToFirstPaint)->Unit(benchmark::kMillisecond);

// One key at a time: a digit appended ("30" -> "301"), then taken away again.
void BM_CelsiusKeystroke(benchmark::State& state) {
  auto window = ShownWindow();
  QLineEdit* celsius = Child<QLineEdit>(*window, gw::form::Control::CelsiusField);
  celsius->setFocus();
  celsius->end(false);
  bool append = true;
  for (auto _ : state) {
    QTest::keyClick(celsius, append ? Qt::Key_1 : Qt::Key_Backspace);
    append = !append;
  }
}
BENCHMARK(BM_CelsiusKeystroke)->Unit(benchmark::kMicrosecond);

// The Up and Down keys in the kelvin field, one step each.
void BM_SpinStep(benchmark::State& state) {
  auto window = ShownWindow();
  QLineEdit* kelvin = Child<QLineEdit>(*window, gw::form::Control::KelvinField);
  kelvin->setFocus();
  bool up = true;
  for (auto _ : state) {
    QTest::keyClick(kelvin, up ? Qt::Key_Up : Qt::Key_Down);
    up = !up;
  }
}
BENCHMARK(BM_SpinStep)->Unit(benchmark::kMicrosecond);

// Down and Up in the closed scale list pick the next and the previous scale.
void BM_ListSelection(benchmark::State& state) {
  auto window = ShownWindow();
  auto* list = Child<QComboBox>(*window, gw::form::Control::ScaleList);
  list->setFocus();
  bool down = true;
  for (auto _ : state) {
    QTest::keyClick(list, down ? Qt::Key_Down : Qt::Key_Up);
    down = !down;
  }
}
BENCHMARK(BM_ListSelection)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  gw::app::ConfigureDpiScaling();
  QApplication application(argc, argv);
  gw::app::ConfigureApplication();
  {
    // Once per process, as a user meets it: main to the first window's first finished paint.
    const auto first = ShownWindow();
    std::printf("main to first finished paint: %.1f ms\n",
                static_cast<double>(sinceStart.nsecsElapsed()) / 1e6);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
