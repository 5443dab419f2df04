// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A client's share of the upstream budget, in the service without a network (clocks and an
// upstream the test moves by hand): past its share a client's new positions get 429 while
// another client's are fetched, its cached and stale ones are still answered, the share comes
// back with the window, and at 100 % nothing changes. Then the count itself and the names of
// clients in Redis.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forecast_body.h"
#include "wetterdienst/admission/client_share.h"
#include "wetterdienst/api/routes.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;

const Client kGreedy = ClientOf(boost::asio::ip::make_address("192.0.2.7"));
const Client kOther = ClientOf(boost::asio::ip::make_address("198.51.100.9"));

std::string Target(int i) {
  return "/data/2.5/weather?lat=" + std::to_string(10 + i) + ".5&lon=12.85";
}

class RoutesShareTest : public ::testing::Test {
 protected:
  // 10 calls an hour; the share as given; 10 minutes' cache, an hour's stale copy; no rate.
  void Start(unsigned share) {
    Routes::Settings settings;
    settings.upstreamBase = "http://upstream.invalid";
    settings.upstreamLimits = {{10, 1h}};
    settings.clientBudgetShare = share;
    settings.rate.perSecond = 0;
    settings.cache.lifetime = 10min;
    settings.cache.staleIfError = 1h;
    service_.emplace(
        std::move(settings),
        [this](const std::string&, const std::function<void(UpstreamResponse)>& done) {
          ++calls_;
          done({UpstreamResponse::Outcome::kReply,
                200,
                testing::ForecastBody(celsius_),
                {},
                1ms,
                {}});
        },
        [](const LogEntry&) {}, [this] { return now_; }, [this] { return wall_; });
  }

  Answer Ask(const std::string& target, const Client& client) {
    std::optional<Answer> answer;
    service_->Handle(Routes::Method::kGet, target, client,
                     [&answer](const Answer& a) { answer = a; });
    EXPECT_TRUE(answer) << target;
    return answer.value_or(Answer{});
  }

  void Pass(std::chrono::milliseconds time) {
    now_ += time;
    wall_ += time;
  }

  static std::string RetryAfter(const Answer& answer) {
    for (const auto& [name, value] : answer.headers) {
      if (name == "Retry-After") return value;
    }
    return {};
  }

  std::optional<Routes> service_;
  Routes::Clock::time_point now_{};
  // A quarter past some hour.
  UpstreamBudget::Clock::time_point wall_{std::chrono::hours(490'000) + 15min};
  std::string celsius_ = "7.5";
  int calls_ = 0;
};

TEST_F(RoutesShareTest, PastItsShareAClientsNewPositionsGet429WhileAnothersAreFetched) {
  Start(20);  // 2 of the 10 calls an hour
  EXPECT_EQ(Ask(Target(0), kGreedy).status, 200U);
  EXPECT_EQ(Ask(Target(1), kGreedy).status, 200U);
  const Answer refused = Ask(Target(2), kGreedy);
  EXPECT_EQ(refused.status, 429U);
  EXPECT_EQ(refused.reason, "Zu viele neue Positionen");
  EXPECT_EQ(RetryAfter(refused), "2700");  // the hour's end
  EXPECT_EQ(calls_, 2);
  EXPECT_EQ(Ask(Target(2), kOther).status, 200U);
  EXPECT_EQ(calls_, 3);
  // Now cached: the greedy client gets it too, at no call.
  EXPECT_EQ(Ask(Target(2), kGreedy).status, 200U);
  EXPECT_EQ(calls_, 3);
}

TEST_F(RoutesShareTest, PastItsShareAClientStillGetsCachedAndStaleValues) {
  Start(20);
  ASSERT_EQ(Ask(Target(0), kGreedy).status, 200U);
  ASSERT_EQ(Ask(Target(1), kGreedy).status, 200U);
  ASSERT_EQ(Ask(Target(2), kGreedy).status, 429U);
  EXPECT_EQ(Ask(Target(0), kGreedy).status, 200U);  // fresh
  Pass(11min);                                      // stale now, still within the hour
  celsius_ = "9.5";
  const Answer stale = Ask(Target(1), kGreedy);
  EXPECT_EQ(stale.status, 200U);
  EXPECT_NE(stale.body.find("7.5"), std::string::npos) << stale.body;
  EXPECT_EQ(calls_, 2);
  // Another client pays for the new value.
  const Answer fresh = Ask(Target(1), kOther);
  EXPECT_NE(fresh.body.find("9.5"), std::string::npos) << fresh.body;
  EXPECT_EQ(calls_, 3);
}

TEST_F(RoutesShareTest, TheShareComesBackWithTheWindow) {
  Start(20);
  ASSERT_EQ(Ask(Target(0), kGreedy).status, 200U);
  ASSERT_EQ(Ask(Target(1), kGreedy).status, 200U);
  ASSERT_EQ(Ask(Target(2), kGreedy).status, 429U);
  Pass(45min - 1ms);
  EXPECT_EQ(Ask(Target(3), kGreedy).status, 429U);
  Pass(1ms);
  EXPECT_EQ(Ask(Target(3), kGreedy).status, 200U);
}

TEST_F(RoutesShareTest, AtAHundredPercentOneClientMayUseTheWholeBudget) {
  Start(100);
  std::vector<unsigned> statuses;
  statuses.reserve(11);
  for (int i = 0; i < 11; ++i) statuses.push_back(Ask(Target(i), kGreedy).status);
  std::vector<unsigned> expected(10, 200U);
  expected.push_back(503U);  // the budget, not the share
  EXPECT_EQ(statuses, expected);
  EXPECT_EQ(calls_, 10);
}

// Redis as the service sees it, answered by the test.
class HeldShared final : public SharedCache {
 public:
  struct Asked {
    PositionKey position;
    ClientKey client;
    std::function<void(Claim)> done;
  };
  void Lookup(PositionKey position, const ClientKey& client,
              std::function<void(Claim)> done) override {
    asked.push_back({position, client, std::move(done)});
  }
  void Publish(PositionKey /*position*/, const Observation& /*observation*/,
               const std::string& /*token*/) override {}
  void Release(PositionKey /*position*/, const std::string& /*token*/) override {}
  void CloseUpstream(std::chrono::seconds /*period*/,
                     std::chrono::system_clock::time_point /*end*/) override {}
  [[nodiscard]] bool Reachable() const override { return true; }
  [[nodiscard]] std::uint64_t Instances() const override { return 3; }
  [[nodiscard]] std::vector<std::uint64_t> BudgetLeft() const override { return {}; }

  // Answers the oldest lookup.
  void Answer(SharedCache::Claim claim) {
    auto done = std::move(asked.front().done);
    asked.erase(asked.begin());
    done(std::move(claim));
  }
  std::vector<Asked> asked;
};

SharedCache::Claim Claimed(SharedCache::Claim::Kind kind, std::optional<Observation> stale = {}) {
  SharedCache::Claim claim;
  claim.kind = kind;
  claim.value = std::move(stale);
  claim.retryAfter = 90s;
  return claim;
}

// With Redis: its verdict on a client is the client's answer; a client that only waited for
// a refused client's fetch asks for itself; a stale copy from Redis stands in past the share.
TEST_F(RoutesShareTest, WithRedisARefusalIsTheRefusedClientsOnly) {
  using Kind = SharedCache::Claim::Kind;
  Start(10);
  HeldShared shared;
  service_->ShareWith(&shared);
  const auto handle = [this](const std::string& target, const Client& client,
                             std::optional<Answer>& answer) {
    service_->Handle(Routes::Method::kGet, target, client,
                     [&answer](const Answer& a) { answer = a; });
  };
  std::optional<Answer> greedy;
  std::optional<Answer> other;
  handle(Target(0), kGreedy, greedy);
  handle(Target(0), kOther, other);
  ASSERT_EQ(shared.asked.size(), 1U);  // the other waits for the same fetch
  EXPECT_EQ(shared.asked[0].client, kGreedy.key);
  shared.Answer(Claimed(Kind::kShareSpent));
  ASSERT_TRUE(greedy);
  EXPECT_EQ(greedy->status, 429U);
  EXPECT_EQ(greedy->reason, "Zu viele neue Positionen");
  EXPECT_EQ(RetryAfter(*greedy), "90");
  ASSERT_FALSE(other);
  ASSERT_EQ(shared.asked.size(), 1U);
  EXPECT_EQ(shared.asked[0].client, kOther.key);
  shared.Answer(Claimed(Kind::kFetch));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 200U);
  EXPECT_EQ(calls_, 1);

  std::optional<Answer> rate;
  handle(Target(1), kGreedy, rate);
  shared.Answer(Claimed(Kind::kTooMany));
  ASSERT_TRUE(rate);
  EXPECT_EQ(rate->status, 429U);
  EXPECT_EQ(rate->reason, "Zu viele Anfragen");

  std::optional<Answer> stale;
  handle(Target(2), kGreedy, stale);
  shared.Answer(Claimed(Kind::kShareSpent, Observation{3.5, "2026-01-31T14:15", 20min}));
  ASSERT_TRUE(stale);
  EXPECT_EQ(stale->status, 200U);
  EXPECT_NE(stale->body.find("3.5"), std::string::npos) << stale->body;
  EXPECT_EQ(calls_, 1);
}

// How much of a budget one client can take: Open-Meteo's free limits at the default share,
// and a small budget with a share too small for one call.
TEST(ClientShareOf, IsThePercentOfEachLimitAndAtLeastOneCall) {
  struct Row {
    std::uint64_t calls;
    unsigned percent;
    std::uint64_t share;
  };
  for (const Row& row : {Row{600, 10, 60}, Row{5000, 10, 500}, Row{10000, 10, 1000},
                         Row{100, 10, 10}, Row{5, 10, 1}, Row{100, 100, 100}, Row{7, 50, 3}}) {
    EXPECT_EQ(ClientShareOf(row.calls, row.percent), row.share) << row.calls << " " << row.percent;
  }
}

// Alone (Redis away), an instance counts a client's share of its own part of the budget.
TEST(ClientShare, CountsPerClientAndPerLimitOfTheInstancesPart) {
  ClientShare share({{600, 1min}, {100, 1h}}, 10, 10);
  const ClientKey a = kGreedy.key;
  const UpstreamBudget::Clock::time_point hour{std::chrono::hours(490'000)};
  for (int i = 0; i < 5; ++i) {
    ASSERT_FALSE(share.Wait(a, hour + std::chrono::seconds(i), 2)) << i;
    share.Charge(a, hour + std::chrono::seconds(i));
  }
  // 5 of the hour's 100 / 2 instances * 10 %: until the hour's end.
  EXPECT_EQ(share.Wait(a, hour + 5s, 2), std::chrono::milliseconds(1h - 5s));
  EXPECT_FALSE(share.Wait(a, hour + 5s, 1));
  EXPECT_FALSE(share.Wait(kOther.key, hour + 5s, 2));
  EXPECT_FALSE(share.Wait(a, hour + 1h, 2));
}

// A full table forgets clients whose windows have ended first, then those that used least.
TEST(ClientShare, AFullTableKeepsTheClientsThatUsedMost) {
  ClientShare share({{10, 1h}}, 10, 2);  // one call each
  const UpstreamBudget::Clock::time_point hour{std::chrono::hours(490'000)};
  share.Charge(kGreedy.key, hour);
  share.Charge(kGreedy.key, hour);
  share.Charge(kOther.key, hour);
  const ClientKey third = ClientOf(boost::asio::ip::make_address("203.0.113.1")).key;
  share.Charge(third, hour);
  EXPECT_EQ(share.Clients(), 2U);
  EXPECT_TRUE(share.Wait(kGreedy.key, hour));
}

// The published vectors of SipHash-2-4 (key 00..0f, messages 00, 01, ...), and names that
// depend on the key.
TEST(ClientDigest, IsSipHashUnderTheSitesKey) {
  DigestKey key{};
  for (std::uint8_t i = 0; i < 16; ++i) key[i] = i;
  std::vector<std::uint8_t> message;
  for (std::uint8_t i = 0; i < 15; ++i) message.push_back(i);
  EXPECT_EQ(SipHash24(key, message.data(), 0), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(SipHash24(key, message.data(), 15), 0xa129ca6149be45e5ULL);
  const std::string name = ClientDigest(kGreedy.key, key);
  EXPECT_EQ(name.size(), 16U);
  key[0] ^= 1U;
  EXPECT_NE(ClientDigest(kGreedy.key, key), name);
  EXPECT_NE(ClientDigest(kOther.key, key), ClientDigest(kGreedy.key, key));
}

}  // namespace
}  // namespace gw::wetterdienst
