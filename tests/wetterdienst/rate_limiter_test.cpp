// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The per-client request rate: a burst, then the steady rate; clients apart; a bounded table.
#include <gtest/gtest.h>

#include <chrono>

#include "wetterdienst/rate_limiter.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;

// All tries fall on the same instant `now`, so nothing refills between them and the count is what
// the client had left.
int AllowedOf(RateLimiter& limiter, const char* client, int tries,
              RateLimiter::Clock::time_point now) {
  int allowed = 0;
  for (int i = 0; i < tries; ++i) allowed += limiter.Allow(client, now) ? 1 : 0;
  return allowed;
}

TEST(RateLimiter, AllowsABurstThenTheSteadyRate) {
  RateLimiter limiter({.perSecond = 2, .burst = 5, .maxClients = 10});
  const RateLimiter::Clock::time_point start{};
  EXPECT_EQ(AllowedOf(limiter, "192.0.2.1", 10, start), 5);
  // The burst was spent at `start`; one second at 2 per second gives back 2.
  EXPECT_EQ(AllowedOf(limiter, "192.0.2.1", 10, start + 1s), 2);
  // 3599 further seconds would give 7198 at that rate, but the burst caps it at 5.
  EXPECT_EQ(AllowedOf(limiter, "192.0.2.1", 10, start + 1h), 5);  // never more than the burst
}

TEST(RateLimiter, CountsEachClientApart) {
  RateLimiter limiter({.perSecond = 1, .burst = 1, .maxClients = 10});
  const RateLimiter::Clock::time_point now{};
  EXPECT_TRUE(limiter.Allow("192.0.2.1", now));
  EXPECT_FALSE(limiter.Allow("192.0.2.1", now));
  EXPECT_TRUE(limiter.Allow("2001:db8::1", now));
}

TEST(RateLimiter, ForgetsTheClientNotSeenForLongestWhenFull) {
  RateLimiter limiter({.perSecond = 1, .burst = 1, .maxClients = 2});
  const RateLimiter::Clock::time_point now{};
  EXPECT_TRUE(limiter.Allow("a", now));
  EXPECT_TRUE(limiter.Allow("b", now));
  EXPECT_FALSE(limiter.Allow("a", now));  // seen again: b is now the oldest
  EXPECT_TRUE(limiter.Allow("c", now));
  EXPECT_EQ(limiter.Clients(), 2U);
  // With time standing still, a remembered client has spent its burst of 1 and is refused, while a
  // forgotten one starts afresh. Ask for a before b: b's return needs a place again, and a would
  // then be the oldest.
  EXPECT_FALSE(limiter.Allow("a", now)) << "a was forgotten instead of b";
  EXPECT_TRUE(limiter.Allow("b", now)) << "b was remembered";
}

TEST(RateLimiter, RateZeroMeansNoLimit) {
  RateLimiter limiter({.perSecond = 0, .burst = 1, .maxClients = 1});
  EXPECT_EQ(AllowedOf(limiter, "a", 1000, {}), 1000);
  // With the rate off, not even the client just allowed takes a place in the table.
  EXPECT_EQ(limiter.Clients(), 0U);
}

}  // namespace
}  // namespace gw::wetterdienst
