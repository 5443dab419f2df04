// The click handler of "Aktuelle Temperatur abfragen": fetches the current temperature for the
// position in Edit9 (latitude) and Edit8 (longitude) and enters it, rounded, as the Celsius
// value, so that the window's ordinary Celsius path follows. Runs synchronously on the caller's
// thread; nothing outlives one call.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "model/window_services.h"
#include "weather/query_error.h"

namespace gw::weather {

// Host (optionally "host:port") of the weather service, fixed when the program is built.
extern const char kWeatherHost[];

inline constexpr std::string_view kFetchFailedMessage = "Fehler beim Abruf der Wetterdaten!";

// The defaults are the program's own; tests shrink them to talk to a loopback server quickly.
struct QueryOptions {
  std::string host = kWeatherHost;  // "host" or "host:port"
  std::chrono::milliseconds connectTimeout{10'000};
  std::chrono::milliseconds totalTimeout{30'000};
  std::size_t maxBodyBytes = 1 << 20;
};

// Status 200: writes the rounded value's decimal text into Edit5 (a change event follows only
// when the text differs). Status 201 to 299: shows kFetchFailedMessage, Edit5 unchanged.
// Anything else throws QueryError, Edit5 unchanged.
void Button1Click(gw::WindowServices& window, const QueryOptions& options = {});

}  // namespace gw::weather
