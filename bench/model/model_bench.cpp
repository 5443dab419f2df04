// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Cost of the model's hot paths: the conversions, EditValue, and one complete keystroke through
// ConvertFrom with the redraw reduced to the in-memory window's bookkeeping.
#include <benchmark/benchmark.h>

#include <string>

#include "in_memory_window.h"
#include "model/edit_value.h"
#include "model/handler_routing.h"
#include "model/scales.h"
#include "model/temperature_model.h"

namespace {

void BM_ScaleFromCelsius(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  const gw::CustomScale custom{42, -14};
  std::int32_t c = -32;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gw::ScaleFromCelsius(index, c, custom));
    c = c == 102 ? -32 : c + 1;
  }
}
BENCHMARK(BM_ScaleFromCelsius)->DenseRange(0, 4);

void BM_CelsiusFromScale(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  const gw::CustomScale custom{42, -14};
  std::int32_t s = -30;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gw::CelsiusFromScale(index, s, custom));
    s = s == 212 ? -30 : s + 1;
  }
}
BENCHMARK(BM_CelsiusFromScale)->DenseRange(0, 4);

void BM_EditValue(benchmark::State& state) {
  const std::string texts[] = {"30", "-14", "$1F", "99999999999", "abc"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gw::EditValue(texts[i]));
    i = (i + 1) % std::size(texts);
  }
}
BENCHMARK(BM_EditValue);

// One keystroke in the Celsius field: read, hold, convert, two nested writes, the redraw.
void BM_CelsiusKeystroke(benchmark::State& state) {
  gw::testing::InMemoryWindow window;
  gw::TemperatureModel model(window);
  gw::HandlerRouting router(model);
  window.SetEventSink(&router);
  model.SetStartState();
  const std::string texts[] = {"31", "32"};
  std::size_t i = 0;
  for (auto _ : state) {
    window.UserReplaceText(gw::Field::Celsius, texts[i]);
    i ^= 1U;
    state.PauseTiming();
    window.ClearLog();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CelsiusKeystroke);

}  // namespace

BENCHMARK_MAIN();
