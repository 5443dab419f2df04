// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The URLs of the upstream calls.
//
// The upstream request: Open-Meteo's forecast API asked for the current air temperature at one
// position, built only from the service's own formatting of the position. Each base is one the
// command line checked (config/upstream_address.h).
#pragma once

#include <string>
#include <string_view>

#include "wetterdienst/types/position.h"

namespace gw::wetterdienst {

// base "/v1/forecast?latitude=50.83&longitude=12.85&current=temperature_2m", and
// "&apikey=KEY" with a key for commercial use.
std::string ForecastUrl(std::string_view base, PositionKey position, std::string_view apiKey = {});

// base "/data/2.5/weather?lat=50.83&lon=12.85&mode=xml&units=metric&lang=de": the program's own
// query, so that the site answers a desktop's service as it answers the program.
std::string SiteWeatherUrl(std::string_view base, PositionKey position);

}  // namespace gw::wetterdienst
