// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The weather query, parsed into a position.
//
// The weather query the program sends, read strictly: the path's query part must name a
// latitude and a longitude, each exactly once, as decimal numbers within their ranges; the
// three fixed items the program adds may be given, with the program's values only. Whatever the
// parser accepts becomes two numbers; no text of the request goes any further.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "wetterdienst/types/position.h"

namespace gw::wetterdienst {

// Why a query was refused; short ASCII text for the reason phrase of a 400 reply, which the
// program shows its user as it is.
struct BadQuery {
  std::string reason;
  bool operator==(const BadQuery&) const = default;
};

using ParsedQuery = std::variant<PositionKey, BadQuery>;

// The query part of a request target (the text after "?", without it). Items are separated by
// "&"; keys and values are percent-decoded ("%2E" is "."), "+" is a plus sign, not a space.
// "lat" (-90 to 90) and "lon" (-180 to 180) are required, each once: an optional sign, digits,
// and optionally "." or "," followed by digits; at most 32 characters; nothing else (no
// spaces, exponents or hex). "mode=xml", "units=metric" and "lang=de" may each be given once;
// any other item is refused.
ParsedQuery ParseWeatherQuery(std::string_view query);

}  // namespace gw::wetterdienst
