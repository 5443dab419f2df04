// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Reading Open-Meteo's JSON reply to the forecast request: the current air temperature and its
// time, and nothing invented when the reply lacks them.
#pragma once

#include <string_view>

#include "wetterdienst/weather_result.h"

namespace gw::wetterdienst {

// Temperatures outside this window are taken for a broken upstream, not for weather.
inline constexpr double kLowestPlausibleCelsius = -100.0;
inline constexpr double kHighestPlausibleCelsius = 100.0;

// The checks every temperature passes before it is served, whoever hands it over: Open-Meteo's
// reply, or a copy read back from the shared cache (which anyone who reaches Redis can write).
// Finite and inside the window above.
[[nodiscard]] bool IsPlausibleCelsius(double celsius);
// "2024-01-31T14:15" or with seconds: digits, "-", "T" and ":" in their places, nothing else.
[[nodiscard]] bool IsIsoDateTime(std::string_view text);

// The value of "current"."temperature_2m" as an Observation, with "current"."time" when that is
// an ISO date and time. A Fault of kind kBadGateway, with the reason as its detail, when the
// body is not JSON, the value is missing, not a number, not finite or not plausible, or the
// reply gives the value's unit as anything but "°C".
WeatherResult ReadForecast(std::string_view body);

}  // namespace gw::wetterdienst
