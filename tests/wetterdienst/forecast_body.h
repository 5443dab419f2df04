// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Replies shaped like Open-Meteo's, for the fake upstream.
#pragma once

#include <string>

namespace gw::wetterdienst::testing {

// Open-Meteo's reply to the service's request, with `temperature` as the JSON text of
// current.temperature_2m and `unit` as its unit.
inline std::string ForecastBody(const std::string& temperature, const std::string& unit = "°C") {
  return R"({"latitude":50.84,"longitude":12.86,"generationtime_ms":0.03,"utc_offset_seconds":0,)"
         R"("timezone":"GMT","timezone_abbreviation":"GMT","elevation":296.0,)"
         R"("current_units":{"time":"iso8601","interval":"seconds","temperature_2m":")" +
         unit + R"("},"current":{"time":"2024-01-31T14:15","interval":900,"temperature_2m":)" +
         temperature + "}}";
}

inline std::string JsonReply(const std::string& body, const std::string& status = "200 OK") {
  return "HTTP/1.1 " + status +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

inline std::string ForecastReply(const std::string& temperature) {
  return JsonReply(ForecastBody(temperature));
}

}  // namespace gw::wetterdienst::testing
