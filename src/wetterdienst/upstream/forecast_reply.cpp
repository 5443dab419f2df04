// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/upstream/forecast_reply.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

namespace gw::wetterdienst {
namespace {

// Turns the body of Open-Meteo's answer into an Observation or a bad-gateway Fault. The checks run
// from the outside in (JSON, object, "current", number, plausibility, unit), and the first to fail
// ends the reading with its own reason. An unusable time costs only the time, not the temperature.
Fault Unusable(std::string detail) {
  return {Fault::Kind::kBadGateway, std::move(detail)};
}

}  // namespace

WeatherResult ReadForecast(std::string_view body) {
  // With exceptions off, a syntax error comes back as a discarded value, so that has to be tested
  // before anything else.
  const nlohmann::json reply = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (reply.is_discarded()) return Unusable("Antwort ist kein JSON");
  if (!reply.is_object()) return Unusable("Antwort ist kein JSON-Objekt");

  const auto current = reply.find("current");
  if (current == reply.end() || !current->is_object()) return Unusable("\"current\" fehlt");
  const auto value = current->find("temperature_2m");
  if (value == current->end()) return Unusable("\"current.temperature_2m\" fehlt");
  if (!value->is_number()) return Unusable("\"current.temperature_2m\" ist keine Zahl");
  const double celsius = value->get<double>();
  if (!IsPlausibleCelsius(celsius)) {
    return Unusable("\"current.temperature_2m\" ist unplausibel: " + value->dump());
  }

  const auto units = reply.find("current_units");
  if (units != reply.end() && units->is_object()) {
    const auto unit = units->find("temperature_2m");
    // A reply without a unit is accepted, but a unit that is not a string, such as null, compares
    // unequal and is refused.
    if (unit != units->end() && *unit != "°C") {
      return Unusable("Einheit ist nicht °C: " + unit->dump());
    }
  }

  Observation observation{celsius, {}};
  const auto time = current->find("time");
  // is_string has to come before get_ref, which throws on any other type.
  if (time != current->end() && time->is_string() &&
      IsIsoDateTime(time->get_ref<const std::string&>())) {
    observation.time = time->get<std::string>();
  }
  return observation;
}

}  // namespace gw::wetterdienst
