// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The upstream budget of one process.
//
// How many calls the service may make to Open-Meteo: a number per minute, hour and day, as
// Open-Meteo counts them for a free user's address (600, 5,000 and 10,000). Open-Meteo refuses
// calls beyond them for the rest of the period, which would cost every position its answer; the
// service stops asking before that, answers from a stale value where it has one, and otherwise
// says when to ask again.
//
// This is the budget of one process, counted in windows of the wall clock (the minute, the
// hour, the UTC day), as Open-Meteo's own are. Instances that share a Redis count against one
// budget there instead (redis_shared_cache.h); while Redis cannot be reached, each takes only
// its share of the budget here, the limit divided by the instances last seen. Not thread-safe:
// one thread drives it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wetterdienst/types/upstream_limit.h"

namespace gw::wetterdienst {

class UpstreamBudget {
 public:
  using Clock = std::chrono::system_clock;

  explicit UpstreamBudget(std::vector<UpstreamLimit> limits) : limits_(std::move(limits)) {}

  // Takes one call when every limit, divided by `share`, allows it; otherwise nothing is taken
  // and the answer is how long until every limit allows one again.
  std::optional<std::chrono::milliseconds> Take(Clock::time_point now, std::uint64_t share = 1);

  // Calls left in each limit's current window, in the limits' order.
  [[nodiscard]] std::vector<std::uint64_t> Left(Clock::time_point now,
                                                std::uint64_t share = 1) const;

  [[nodiscard]] const std::vector<UpstreamLimit>& Limits() const { return limits_; }

 private:
  struct Window {
    std::int64_t index = -1;  // which window of the limit's period since the epoch
    std::uint64_t used = 0;
  };
  [[nodiscard]] std::uint64_t Used(std::size_t limit, Clock::time_point now) const;

  std::vector<UpstreamLimit> limits_;
  std::vector<Window> windows_ = std::vector<Window>(limits_.size());
};

}  // namespace gw::wetterdienst
