// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Any body a site's service sends a desktop's: reading it must give a plausible, finite
// temperature with a well-formed time or a fault, never crash; a value it gives, written again
// as the service writes it, must read back as exactly the same value and time.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_check.h"
#include "wetterdienst/api/weather_xml.h"
#include "wetterdienst/upstream/forecast_reply.h"
#include "wetterdienst/upstream/site_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace wd = gw::wetterdienst;
  constexpr wd::PositionKey kAsked{5083, 1285};
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const wd::WeatherResult result = wd::ReadSiteXml(body, kAsked);
  if (const auto* fault = std::get_if<wd::Fault>(&result)) {
    FUZZ_CHECK(fault->kind == wd::Fault::Kind::kBadGateway);
    return 0;
  }
  const auto& observation = std::get<wd::Observation>(result);
  FUZZ_CHECK(wd::IsPlausibleCelsius(observation.celsius));
  FUZZ_CHECK(observation.time.empty() || wd::IsIsoDateTime(observation.time));

  const wd::WeatherResult again = wd::ReadSiteXml(wd::WeatherXml(kAsked, observation), kAsked);
  const auto* read = std::get_if<wd::Observation>(&again);
  FUZZ_CHECK(read != nullptr);
  FUZZ_CHECK(read->celsius == observation.celsius);
  FUZZ_CHECK(read->time == observation.time);
  return 0;
}
