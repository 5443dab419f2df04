// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// An observation or a fault: what a lookup ends in.
//
// What a lookup of one position ends in: the upstream's current temperature, or the reason
// there is none. A temperature is only ever one that the upstream reported.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace gw::wetterdienst {

struct Observation {
  double celsius = 0.0;  // finite, as the upstream wrote it
  std::string time;      // the upstream's time of the value, "2024-01-31T14:15" (UTC), or empty
  // How old the value was already when it arrived: a copy another instance fetched (from the
  // shared cache) has lived part of its cache time there.
  std::chrono::milliseconds age{0};
};

struct Fault {
  // The status each kind is answered with: StatusOf, the one mapping.
  enum class Kind {
    kTimeout,      // the upstream did not answer in time
    kBadGateway,   // the upstream failed, refused or sent nothing usable
    kOverloaded,   // too many different positions are being fetched at once
    kBudgetSpent,  // the calls Open-Meteo allows are spent for now, until retryAfter
    // The client that asked is refused, not the position, until retryAfter.
    kShareSpent,  // its share of the budget is spent (client_share.h)
    kTooMany,     // its rate, counted with the other instances', is spent (rate_limiter.h)
    kSiteBusy,    // the site's service (--site-service) asks to wait, until retryAfter
    kPaused,      // Open-Meteo said it is overloaded: no call until retryAfter
  } kind;
  std::string detail;  // for the service's log, not for clients
  // kBudgetSpent, kShareSpent, kTooMany, kSiteBusy, kPaused
  std::chrono::milliseconds retryAfter{0};
};

using WeatherResult = std::variant<Observation, Fault>;

// The one mapping of a fault to the HTTP status it is answered with.
[[nodiscard]] unsigned StatusOf(Fault::Kind kind);

// Whole seconds, rounded up: asked again after them, the wait is over.
[[nodiscard]] std::int64_t WholeSeconds(std::chrono::milliseconds wait);

// How a lookup was served (counted in /metrics).
enum class LookupSource { kHit, kFetch, kShared, kStale };

// Temperatures outside this window are taken for a broken upstream, not for weather.
inline constexpr double kLowestPlausibleCelsius = -100.0;
inline constexpr double kHighestPlausibleCelsius = 100.0;

// The checks every temperature passes before it is served, whoever hands it over: Open-Meteo's
// reply, or a copy read back from the shared cache (which anyone who reaches Redis can write).
// Finite and inside the window above.
[[nodiscard]] bool IsPlausibleCelsius(double celsius);
// "2024-01-31T14:15" or with seconds: digits, "-", "T" and ":" in their places, nothing else.
[[nodiscard]] bool IsIsoDateTime(std::string_view text);

}  // namespace gw::wetterdienst
