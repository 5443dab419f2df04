// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The XML reply the program reads.
//
// The reply to the program: a small XML document in which the temperature element is the first
// thing that mentions temperature, and its first attribute is the value, so that the first
// double-quoted text after "temperature" is the temperature in degrees Celsius with ".".
#pragma once

#include <string>
#include <string_view>

#include "wetterdienst/api/position_query.h"
#include "wetterdienst/types/weather_result.h"

namespace gw::wetterdienst {

// The credit Open-Meteo asks for wherever its data is shown; it comes after the value.
inline constexpr char kCreditText[] = "Weather data by Open-Meteo.com";
inline constexpr char kCreditLink[] = "https://open-meteo.com/";
inline constexpr char kDataLicence[] = "CC BY 4.0";

// The value exactly as the upstream reported it: the shortest decimal text that reads back as
// the same double, in plain notation with "." whatever the locale, "0" for negative zero.
std::string CelsiusText(double celsius);

// Text for an XML attribute value or element content: "&", "<", ">", '"' and "'" as entities,
// and control characters (which XML 1.0 cannot carry) as "?".
std::string XmlEscaped(std::string_view text);

// Every text in the document goes through XmlEscaped, whatever checked it before: the time may
// come from the shared cache, and a check elsewhere is no reason to write raw text here.
std::string WeatherXml(PositionKey position, const Observation& observation);

}  // namespace gw::wetterdienst
