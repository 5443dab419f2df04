// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The upstream's and a site's service's base URLs and the API key, checked as given.
#pragma once

#include <string>
#include <string_view>

namespace gw::wetterdienst {

inline constexpr std::string_view kOpenMeteoBase = "https://api.open-meteo.com";
// Open-Meteo for commercial use: the same API on a host of its own, with the customer's key.
inline constexpr std::string_view kOpenMeteoCustomerBase = "https://customer-api.open-meteo.com";

// The base URL of an Open-Meteo server ("https://api.open-meteo.com", or a self-hosted one with a
// path prefix) checked with libcurl's URL parser and given back without a trailing "/". Only
// http and https, no query, no fragment. Throws std::invalid_argument with a German reason.
std::string UpstreamBase(std::string_view url);

// The base URL of a site's own weather service, which a desktop's service asks in place of
// Open-Meteo ("http://wetter.schule.example:8080", or with a path prefix behind a web server),
// checked with libcurl's URL parser and given back without a trailing "/". Only http and https,
// a host, no user name or password (they would go out in clear, and the site tells its desktops
// apart by their addresses, not by names), no query, no fragment. `origin` names where the URL
// came from (the flag, the variable or the registry value) in the German reason of the
// std::invalid_argument thrown for anything else.
std::string SiteServiceBase(std::string_view url, std::string_view origin);

// Whether `base` (as UpstreamBase gives it) is Open-Meteo's commercial host over https, the one
// place the API key may go: https://customer-api.open-meteo.com (port 443, no path, no user).
bool IsCommercialBase(std::string_view base);

// Whether a key is one to put into a URL as it is: letters, digits, "-", "_" and "." (as
// Open-Meteo's keys are), at most 256 of them.
bool IsApiKey(std::string_view key);

}  // namespace gw::wetterdienst
