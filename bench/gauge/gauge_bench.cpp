// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The complete gauge scene in the fixed-size window (1018 x 629), as drawn after every change
// of a value: the goal is a median of at most 1 ms. Runs without a display (offscreen).
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "app/scene_input.h"
#include "gauge/scene.h"
#include "in_memory_window.h"
#include "model/handler_routing.h"
#include "model/temperature_model.h"

namespace {

gw::gauge::SceneInput Scene(int scaleIndex, gw::CustomScale custom, std::int32_t scale) {
  gw::gauge::SceneInput input;
  input.celsius = 30;
  input.scale = scale;
  input.kelvin = 303;
  input.scaleIndex = scaleIndex;
  input.custom = custom;
  input.customSymbol = "°Q";
  return input;
}

void RenderScene(benchmark::State& state, const gw::gauge::SceneInput& input) {
  QImage target;  // kept across frames, as the window keeps its bitmap
  for (auto _ : state) {
    gw::gauge::RenderScene(input, QSize(1018, 629), target);
    benchmark::DoNotOptimize(target.constBits());
    benchmark::ClobberMemory();
  }
}

void BM_SceneStartState(benchmark::State& state) {
  RenderScene(state, Scene(gw::kFahrenheit, {42, -14}, 86));
}
void BM_SceneReaumur(benchmark::State& state) {
  RenderScene(state, Scene(gw::kReaumur, {42, -14}, 24));
}
// The widest user-defined scale: about 84 500 values from 32000 down to -52480.
void BM_SceneWidestCustomScale(benchmark::State& state) {
  RenderScene(state, Scene(gw::kCustomScale, {32000, -32000}, 9600));
}

// One keystroke in the Celsius field through the handler to a finished scene: the model's part
// of what the window does per key, without widgets.
void BM_CelsiusKeystrokeToScene(benchmark::State& state) {
  gw::testing::InMemoryWindow window;
  gw::TemperatureModel model(window);
  gw::HandlerRouting router(model);
  QImage target;
  window.onCompose = [&] {
    gw::gauge::RenderScene(gw::app::MakeSceneInput(model.State(), window.ItemIndex()),
                           QSize(1018, 629), target);
  };
  window.SetEventSink(&router);
  model.SetStartState();
  const char* texts[] = {"31", "32"};
  std::size_t i = 0;
  for (auto _ : state) {
    window.UserReplaceText(gw::Field::Celsius, texts[i]);
    i ^= 1U;
    window.ClearLog();
  }
}

BENCHMARK(BM_CelsiusKeystrokeToScene)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SceneStartState)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SceneReaumur)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SceneWidestCustomScale)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Text needs the font database; no display is needed for drawing into an image.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
