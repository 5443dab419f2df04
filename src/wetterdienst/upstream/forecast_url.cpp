// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/upstream/forecast_url.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

namespace gw::wetterdienst {
// Appends a fixed path and query to the given base, with the position's whole hundredths written
// as decimals, so that 5083 becomes 50.83.
std::string SiteWeatherUrl(std::string_view base, PositionKey position) {
  std::string url(base);
  url += "/data/2.5/weather?lat=";
  // ReadSiteXml compares the lat and lon in the answer with this formatting as text, so both sides
  // have to use it.
  url += FormatHundredths(position.latitudeHundredths);
  url += "&lon=";
  url += FormatHundredths(position.longitudeHundredths);
  url += "&mode=xml&units=metric&lang=de";
  return url;
}

std::string ForecastUrl(std::string_view base, PositionKey position, std::string_view apiKey) {
  std::string url(base);
  url += "/v1/forecast?latitude=";
  url += FormatHundredths(position.latitudeHundredths);
  url += "&longitude=";
  url += FormatHundredths(position.longitudeHundredths);
  url += "&current=temperature_2m";
  // An empty key leaves the parameter out instead of sending it without a value.
  if (!apiKey.empty()) {
    url += "&apikey=";
    url += apiKey;
  }
  return url;
}

}  // namespace gw::wetterdienst
