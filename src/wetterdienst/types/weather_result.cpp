// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/types/weather_result.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace gw::wetterdienst {

// Stateless checks on a reported value, and the conversions of a fault and its wait for an answer.
// Both ends of the temperature window count as plausible; NaN and infinities do not.
bool IsPlausibleCelsius(double celsius) {
  return std::isfinite(celsius) && celsius >= kLowestPlausibleCelsius &&
         celsius <= kHighestPlausibleCelsius;
}

bool IsIsoDateTime(std::string_view text) {
  constexpr std::string_view kMinutes = "dddd-dd-ddTdd:dd";
  constexpr std::string_view kSeconds = "dddd-dd-ddTdd:dd:dd";
  const auto matches = [text](std::string_view pattern) {
    // The sizes are compared first, which keeps std::equal from reading past the text. Only the
    // shape counts, so month 13 passes.
    return text.size() == pattern.size() &&
           std::equal(pattern.begin(), pattern.end(), text.begin(),
                      [](char p, char c) { return p == 'd' ? (c >= '0' && c <= '9') : p == c; });
  };
  return matches(kMinutes) || matches(kSeconds);
}

unsigned StatusOf(Fault::Kind kind) {
  switch (kind) {
    case Fault::Kind::kTimeout:
      return 504;
    case Fault::Kind::kBadGateway:
      return 502;
    case Fault::Kind::kOverloaded:
    case Fault::Kind::kBudgetSpent:
    case Fault::Kind::kSiteBusy:
    case Fault::Kind::kPaused:
      return 503;
    case Fault::Kind::kShareSpent:
    case Fault::Kind::kTooMany:
      return 429;
  }
  // Reached only by a value outside the enum, as each kind returns above.
  return 500;
}

std::int64_t WholeSeconds(std::chrono::milliseconds wait) {
  // 1 ms gives 1, 1000 ms gives 1, 1001 ms gives 2, and 0 stays 0.
  return (wait.count() + 999) / 1000;
}

}  // namespace gw::wetterdienst
