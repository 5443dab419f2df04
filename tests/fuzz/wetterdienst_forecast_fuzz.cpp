// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Any body the upstream sends: reading it must give a plausible, finite temperature or a
// fault, never crash; a temperature it gives must come out of the service's XML reply, read
// with the program's own extraction and conversion, as exactly the same number.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_check.h"
#include "weather/reply_text.h"
#include "weather/value_conversion.h"
#include "wetterdienst/api/weather_xml.h"
#include "wetterdienst/upstream/forecast_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace wd = gw::wetterdienst;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const wd::WeatherResult result = wd::ReadForecast(body);
  if (const auto* fault = std::get_if<wd::Fault>(&result)) {
    FUZZ_CHECK(fault->kind == wd::Fault::Kind::kBadGateway);
    return 0;
  }
  const auto& observation = std::get<wd::Observation>(result);
  FUZZ_CHECK(std::isfinite(observation.celsius));
  FUZZ_CHECK(observation.celsius >= wd::kLowestPlausibleCelsius &&
             observation.celsius <= wd::kHighestPlausibleCelsius);
  for (const char c : observation.time)
    FUZZ_CHECK((c >= '0' && c <= '9') || c == '-' || c == 'T' || c == ':');

  const std::string xml = wd::WeatherXml({5083, 1285}, observation);
  const double read = gw::weather::TextToDouble(
      gw::weather::QuotedValueAfter(gw::weather::ReplyText(xml), "temperature"));
  FUZZ_CHECK(read == observation.celsius);
  return 0;
}
