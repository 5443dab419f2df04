// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Replies shaped like Open-Meteo's, for the fake upstream. The body is the project's one copy
// of Open-Meteo's answer, which the Python drivers and the benchmarks serve too
// (GRADWANDLER_FORECAST_TEMPLATE, with $temperature and $unit standing for the values).
#pragma once

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace gw::wetterdienst::testing {

// Open-Meteo's reply to the service's request, with `temperature` as the JSON text of
// current.temperature_2m and `unit` as its unit. Throws when the template cannot be read.
inline std::string ForecastBody(const std::string& temperature, const std::string& unit = "°C") {
  static const std::string forecastTemplate = [] {
    std::ifstream file(GRADWANDLER_FORECAST_TEMPLATE, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " GRADWANDLER_FORECAST_TEMPLATE);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }();
  std::string body = forecastTemplate;
  using Slot = std::pair<std::string_view, std::string_view>;
  for (const auto& [name, value] : {Slot{"$temperature", temperature}, Slot{"$unit", unit}}) {
    const auto at = body.find(name);
    if (at == std::string::npos)
      throw std::runtime_error("the forecast template lacks " + std::string(name));
    body.replace(at, name.size(), value);
  }
  return body;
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
