// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The request rate per client (token buckets).
//
// A request rate per client (see client.h: an IPv4 address, an IPv6 /64): a token bucket per
// client that refills at a steady rate up to a burst. The table of clients is bounded. When it
// is full, the bucket that will be full again soonest makes room: one that has refilled already
// holds nothing to forget, and among live ones it is the one whose loss gives away least. So a
// flood of new clients never hands a client who used up its allowance a fresh one while
// buckets that have refilled are left to forget. Not thread-safe: one thread drives it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>

#include "wetterdienst/admission/client.h"
#include "wetterdienst/types/settings.h"

namespace gw::wetterdienst {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  using Settings = RateSettings;

  explicit RateLimiter(Settings settings) : settings_(settings) {}

  // Takes one request from the client's allowance; false when none is left.
  bool Allow(const ClientKey& client, Clock::time_point now);

  [[nodiscard]] std::size_t Clients() const { return buckets_.size(); }

 private:
  struct Bucket {
    double tokens = 0;
    Clock::time_point updated;
    Clock::time_point full;  // when the bucket holds a whole burst again, left alone
  };

  Settings settings_;
  std::unordered_map<ClientKey, Bucket, ClientKeyHash> buckets_;
  std::set<std::pair<Clock::time_point, ClientKey>> byFull_;  // soonest full first
};

// The Retry-After of a refusal, in whole seconds: the time one request takes to refill, at
// least 1 and at most a day, whatever the rate.
std::uint32_t RetryAfterSeconds(double perSecond);

}  // namespace gw::wetterdienst
