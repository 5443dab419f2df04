// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The upstream request: Open-Meteo's forecast API asked for the current air temperature at one
// position, built only from the service's own formatting of the position.
#pragma once

#include <string>
#include <string_view>

#include "wetterdienst/position_query.h"

namespace gw::wetterdienst {

inline constexpr std::string_view kOpenMeteoBase = "https://api.open-meteo.com";
// Open-Meteo for commercial use: the same API on a host of its own, with the customer's key.
inline constexpr std::string_view kOpenMeteoCustomerBase = "https://customer-api.open-meteo.com";

// The base URL of an Open-Meteo server ("https://api.open-meteo.com", or a self-hosted one with a
// path prefix) checked with libcurl's URL parser and given back without a trailing "/". Only
// http and https, no query, no fragment. Throws std::invalid_argument with a German reason.
std::string UpstreamBase(std::string_view url);

// base "/v1/forecast?latitude=50.83&longitude=12.85&current=temperature_2m", and
// "&apikey=KEY" with a key for commercial use.
std::string ForecastUrl(std::string_view base, PositionKey position, std::string_view apiKey = {});

// Whether `base` (as UpstreamBase gives it) is Open-Meteo's commercial host over https, the one
// place the API key may go: https://customer-api.open-meteo.com (port 443, no path, no user).
bool IsCommercialBase(std::string_view base);

// Whether a key is one to put into a URL as it is: letters, digits, "-", "_" and "." (as
// Open-Meteo's keys are), at most 256 of them.
bool IsApiKey(std::string_view key);

}  // namespace gw::wetterdienst
