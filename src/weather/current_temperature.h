// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The current temperature at a position, fetched from the weather service: latitude and
// longitude go into the request exactly as typed, and the reply's temperature comes back
// rounded to a whole number. A pure query: it knows no window, and nothing outlives one call.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "weather/query_error.h"

namespace gw::weather {

// Host (optionally "host:port") of the weather service, fixed when the program is built.
extern const char kWeatherHost[];

// The defaults are the program's own; tests shrink them to talk to a loopback server quickly.
struct QueryOptions {
  std::string host = kWeatherHost;  // "host" or "host:port"
  std::chrono::milliseconds connectTimeout{10'000};
  std::chrono::milliseconds totalTimeout{30'000};
  std::size_t maxBodyBytes = 1 << 20;
  // Runs about every kWaitSlice while the query waits for the network (HttpGetRequest).
  std::function<void()> whileWaiting = {};
};

// Status 200: the decimal text of the reply's temperature, rounded half to even. Status 201
// to 299: nothing, there is no temperature to take. Anything else throws QueryError.
std::optional<std::string> CurrentTemperatureText(std::string_view latitude,
                                                  std::string_view longitude,
                                                  const QueryOptions& options = {});

}  // namespace gw::weather
