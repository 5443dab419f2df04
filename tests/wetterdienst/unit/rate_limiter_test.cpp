// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The per-client request rate: a burst, then the steady rate; clients apart; a bounded table
// that a flood of new clients cannot use to hand a spent client a fresh allowance; the
// Retry-After of a refusal, whatever the rate.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "wetterdienst/admission/rate_limiter.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;

ClientKey Key(const std::string& address) {
  return ClientOf(boost::asio::ip::make_address(address)).key;
}

// The n-th of many IPv4 clients, 10.x.y.z.
ClientKey Numbered(std::uint32_t n) {
  return ClientOf(boost::asio::ip::address_v4((10U << 24U) | n)).key;
}

int AllowedOf(RateLimiter& limiter, const ClientKey& client, int tries,
              RateLimiter::Clock::time_point now) {
  int allowed = 0;
  for (int i = 0; i < tries; ++i) allowed += limiter.Allow(client, now) ? 1 : 0;
  return allowed;
}

TEST(RateLimiter, AllowsABurstThenTheSteadyRate) {
  RateLimiter limiter({.perSecond = 2, .burst = 5, .maxClients = 10});
  const RateLimiter::Clock::time_point start{};
  const ClientKey client = Key("192.0.2.1");
  EXPECT_EQ(AllowedOf(limiter, client, 10, start), 5);
  EXPECT_EQ(AllowedOf(limiter, client, 10, start + 1s), 2);
  EXPECT_EQ(AllowedOf(limiter, client, 10, start + 1h), 5);  // never more than the burst
}

TEST(RateLimiter, CountsEachClientApart) {
  RateLimiter limiter({.perSecond = 1, .burst = 1, .maxClients = 10});
  const RateLimiter::Clock::time_point now{};
  EXPECT_TRUE(limiter.Allow(Key("192.0.2.1"), now));
  EXPECT_FALSE(limiter.Allow(Key("192.0.2.1"), now));
  EXPECT_TRUE(limiter.Allow(Key("192.0.2.2"), now));
  EXPECT_TRUE(limiter.Allow(Key("2001:db8::1"), now));
}

// A host picks any address of its /64 at will: counted by address, it would have endless bursts.
TEST(RateLimiter, CountsAnIpv6NetworkOf64BitsAsOneClient) {
  RateLimiter limiter({.perSecond = 1, .burst = 1, .maxClients = 10});
  const RateLimiter::Clock::time_point now{};
  EXPECT_TRUE(limiter.Allow(Key("2001:db8:1:2::1"), now));
  EXPECT_FALSE(limiter.Allow(Key("2001:db8:1:2:a8b1:77ff:fe00:9"), now));
  EXPECT_TRUE(limiter.Allow(Key("2001:db8:1:3::1"), now));
}

TEST(RateLimiter, ForgetsARefilledClientBeforeALiveOne) {
  RateLimiter limiter({.perSecond = 1, .burst = 2, .maxClients = 2});
  const RateLimiter::Clock::time_point start{};
  const ClientKey spent = Key("192.0.2.1");
  const ClientKey quiet = Key("192.0.2.2");
  EXPECT_EQ(AllowedOf(limiter, spent, 2, start), 2);             // full again at start + 2 s
  EXPECT_EQ(AllowedOf(limiter, quiet, 1, start), 1);             // full again at start + 1 s
  EXPECT_TRUE(limiter.Allow(Key("192.0.2.3"), start + 1500ms));  // the table is full
  EXPECT_EQ(limiter.Clients(), 2U);
  // Half a request's worth refilled since: forgotten, it would have had its whole burst again.
  EXPECT_EQ(AllowedOf(limiter, spent, 3, start + 1500ms), 1);
}

TEST(RateLimiter, AFloodOfNewClientsLeavesASpentClientSpent) {
  RateLimiter limiter({.perSecond = 0.1, .burst = 10, .maxClients = 100});
  const RateLimiter::Clock::time_point now{};
  const ClientKey spent = Key("192.0.2.1");
  EXPECT_EQ(AllowedOf(limiter, spent, 10, now), 10);
  for (std::uint32_t n = 0; n < 5'000; ++n) EXPECT_TRUE(limiter.Allow(Numbered(n), now));
  EXPECT_EQ(limiter.Clients(), 100U);
  EXPECT_FALSE(limiter.Allow(spent, now));
}

TEST(RateLimiter, RateZeroMeansNoLimit) {
  RateLimiter limiter({.perSecond = 0, .burst = 1, .maxClients = 1});
  EXPECT_EQ(AllowedOf(limiter, Key("192.0.2.1"), 1000, {}), 1000);
  EXPECT_EQ(limiter.Clients(), 0U);
}

TEST(RetryAfter, IsTheTimeOfOneRequestWithinASecondAndADay) {
  struct Row {
    double perSecond;
    std::uint32_t seconds;
  };
  for (const Row row : {Row{5, 1}, Row{0.5, 2}, Row{0.3, 4}, Row{0.001, 1000}, Row{1e-30, 86'400},
                        Row{1e300, 1}, Row{0, 1}}) {
    SCOPED_TRACE(row.perSecond);
    EXPECT_EQ(RetryAfterSeconds(row.perSecond), row.seconds);
  }
}

}  // namespace
}  // namespace gw::wetterdienst
