// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The upstream budget's rule as one table, for both of its implementations: the budget of one
// process (unit/upstream_budget_test.cpp) and the claim script that the instances sharing a
// Redis count with (socket/redis_shared_cache_test.cpp). Each case starts with the calls
// already counted in every limit's current window of the clock, asks for more at one moment,
// and says how many are taken and which limit's window the first refusal waits out: the one
// that ends last of those spent.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "wetterdienst/upstream/upstream_budget.h"

namespace gw::wetterdienst::testing {

struct BudgetCase {
  std::string name;
  // Each period a multiple of the one before, and each dividing a day: the windows nest.
  std::vector<UpstreamLimit> limits;
  // Counted in each limit's current window; a call counts in every limit, so never more in a
  // shorter window than in a longer one.
  std::vector<std::uint64_t> used;
  unsigned asked = 0;
  unsigned taken = 0;
  // The index of the limit whose window the refusals wait for; none when nothing is refused.
  std::optional<std::size_t> waitsFor;
  friend void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }
};

inline std::vector<BudgetCase> BudgetCases() {
  using namespace std::chrono_literals;
  const std::vector<UpstreamLimit> small{{2, 1min}, {3, 1h}, {4, 24h}};
  return {
      {"FreshWindows", small, {0, 0, 0}, 3, 2, 0},
      {"TheMinuteSpent", small, {2, 2, 2}, 1, 0, 0},
      {"TheHourSpentANewMinuteDoesNotHelp", small, {0, 3, 3}, 2, 0, 1},
      {"TheDaySpentANewHourDoesNotHelp", small, {0, 0, 4}, 1, 0, 2},
      {"TheLastCallOfTheHourSpendsTheMinuteToo", small, {1, 2, 2}, 2, 1, 1},
      {"OfSeveralSpentTheOneThatEndsLast", small, {1, 2, 3}, 2, 1, 2},
      {"WithinEveryLimit", small, {0, 1, 2}, 1, 1, std::nullopt},
      {"OneLimitAlone", {{3, 1min}}, {1}, 4, 2, 0},
      {"FreeTierLeftInTheMinute", FreeTierLimits(), {598, 598, 598}, 3, 2, 0},
      {"FreeTierMinuteSpent", FreeTierLimits(), {600, 600, 600}, 1, 0, 0},
  };
}

}  // namespace gw::wetterdienst::testing
