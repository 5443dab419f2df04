// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Cost of turning a reply into the Celsius value, up to the largest body a query accepts
// (1 MiB): the reply stays a negligible part of a click next to the network round trip.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "weather/reply_text.h"
#include "weather/value_conversion.h"

namespace {

// A reply of about `size` bytes of short XML lines with the temperature at the very end, the
// worst place for the key search.
std::string ReplyBody(std::size_t size) {
  const std::string line = "<sun rise=\"2024-01-01T07:10:00\" set=\"2024-01-01T16:05:00\"/>\r\n";
  std::string body;
  body.reserve(size + line.size());
  while (body.size() + line.size() < size) body += line;
  body += "<temperature value=\"12.5\" min=\"11\" max=\"14\" unit=\"metric\"/>\n";
  return body;
}

void BM_ValueFromReply(benchmark::State& state) {
  const std::string body = ReplyBody(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const std::string text = gw::weather::ReplyText(body);
    const std::string value = gw::weather::QuotedValueAfter(text, "temperature");
    benchmark::DoNotOptimize(gw::weather::RoundHalfEvenToInt64(gw::weather::TextToDouble(value)));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_ValueFromReply)->Arg(1 << 10)->Arg(16 << 10)->Arg(1 << 20);

void BM_TextToDouble(benchmark::State& state) {
  const std::string texts[] = {"12.5", "-3.5", "1.5e1", "  7.49", "21,7", ""};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gw::weather::TextToDouble(texts[i]));
    i = (i + 1) % std::size(texts);
  }
}
BENCHMARK(BM_TextToDouble);

}  // namespace

BENCHMARK_MAIN();
