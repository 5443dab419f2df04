// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Open-Meteo's forecast reply, read.
//
// Reading Open-Meteo's JSON reply to the forecast request: the current air temperature and its
// time, and nothing invented when the reply lacks them.
#pragma once

#include <string_view>

#include "wetterdienst/types/weather_result.h"

namespace gw::wetterdienst {

// The value of "current"."temperature_2m" as an Observation, with "current"."time" when that is
// an ISO date and time. A Fault of kind kBadGateway, with the reason as its detail, when the
// body is not JSON, the value is missing, not a number, not finite or not plausible, or the
// reply gives the value's unit as anything but "°C".
WeatherResult ReadForecast(std::string_view body);

}  // namespace gw::wetterdienst
