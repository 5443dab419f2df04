// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The cache on its own, with a clock and an upstream the test moves by hand: when it answers
// from memory, when it fetches, how lookups of one position share a fetch, its bounds, and the
// last value standing in for a failed fetch.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "wetterdienst/cache/temperature_cache.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;
using Source = TemperatureCache::Source;

constexpr PositionKey kChemnitz{5083, 1292};
constexpr PositionKey kZittau{5090, 1481};

struct Answered {
  std::optional<double> celsius;  // nullopt: a fault
  std::optional<Fault::Kind> fault;
  Source source;
  bool operator==(const Answered&) const = default;
};

Answered Value(double celsius, Source source) {
  return {celsius, std::nullopt, source};
}
Answered Failed(Fault::Kind kind, Source source) {
  return {std::nullopt, kind, source};
}

class TemperatureCacheTest : public ::testing::Test {
 protected:
  TemperatureCache& Cache(TemperatureCache::Settings settings = {
                              .lifetime = 10min, .maxEntries = 100, .maxFetches = 8}) {
    cache_.emplace(
        settings,
        [this](PositionKey position, std::function<void(WeatherResult)> done) {
          fetches_.emplace_back(position, std::move(done));
        },
        [this] { return now_; });
    return *cache_;
  }

  void Lookup(PositionKey position) {
    cache_->Lookup(position, [this](const WeatherResult& result, Source source) {
      if (const auto* observation = std::get_if<Observation>(&result)) {
        answered_.push_back(Value(observation->celsius, source));
      } else {
        answered_.push_back(Failed(std::get<Fault>(result).kind, source));
      }
    });
  }

  // Ends the oldest running fetch.
  void Finish(const WeatherResult& result) {
    ASSERT_FALSE(fetches_.empty());
    auto [position, done] = std::move(fetches_.front());
    fetches_.erase(fetches_.begin());
    done(result);
  }

  std::optional<TemperatureCache> cache_;
  TemperatureCache::Clock::time_point now_{};
  std::vector<std::pair<PositionKey, std::function<void(WeatherResult)>>> fetches_;
  std::vector<Answered> answered_;
};

TEST_F(TemperatureCacheTest, LookupsOfOnePositionShareOneFetch) {
  Cache();
  Lookup(kChemnitz);
  Lookup(kChemnitz);
  Lookup(kChemnitz);
  ASSERT_EQ(fetches_.size(), 1U);
  EXPECT_TRUE(answered_.empty());
  Finish(Observation{12.5, ""});
  EXPECT_EQ(answered_, (std::vector{Value(12.5, Source::kFetch), Value(12.5, Source::kShared),
                                    Value(12.5, Source::kShared)}));
}

TEST_F(TemperatureCacheTest, AnswersFromMemoryUntilTheLifetimeEnds) {
  Cache();
  Lookup(kChemnitz);
  Finish(Observation{1, ""});
  now_ += 10min - 1ns;
  Lookup(kChemnitz);
  EXPECT_TRUE(fetches_.empty());
  now_ += 1ns;
  Lookup(kChemnitz);
  ASSERT_EQ(fetches_.size(), 1U);
  Finish(Observation{2, ""});
  EXPECT_EQ(answered_, (std::vector{Value(1, Source::kFetch), Value(1, Source::kHit),
                                    Value(2, Source::kFetch)}));
}

TEST_F(TemperatureCacheTest, AFailureReachesEveryWaiterAndIsNotKept) {
  Cache();
  Lookup(kChemnitz);
  Lookup(kChemnitz);
  Finish(Fault{Fault::Kind::kTimeout, "test"});
  Lookup(kChemnitz);
  EXPECT_EQ(fetches_.size(), 1U);
  EXPECT_EQ(answered_, (std::vector{Failed(Fault::Kind::kTimeout, Source::kFetch),
                                    Failed(Fault::Kind::kTimeout, Source::kShared)}));
}

TEST_F(TemperatureCacheTest, ForgetsTheLeastRecentlyUsedPositionWhenFull) {
  Cache({.lifetime = 10min, .maxEntries = 2, .maxFetches = 8});
  for (const PositionKey position : {kChemnitz, kZittau}) {
    Lookup(position);
    Finish(Observation{1, ""});
  }
  Lookup(kChemnitz);  // now the more recently used of the two
  Lookup({1, 1});
  Finish(Observation{3, ""});
  EXPECT_EQ(cache_->Entries(), 2U);
  Lookup(kChemnitz);
  EXPECT_TRUE(fetches_.empty());
  Lookup(kZittau);
  EXPECT_EQ(fetches_.size(), 1U);
}

TEST_F(TemperatureCacheTest, RefusesAFetchBeyondTheLimitButStillSharesRunningOnes) {
  Cache({.lifetime = 10min, .maxEntries = 100, .maxFetches = 1});
  Lookup(kChemnitz);
  Lookup(kZittau);
  Lookup(kChemnitz);
  EXPECT_EQ(fetches_.size(), 1U);
  Finish(Observation{5, ""});
  EXPECT_EQ(answered_, (std::vector{Failed(Fault::Kind::kOverloaded, Source::kFetch),
                                    Value(5, Source::kFetch), Value(5, Source::kShared)}));
}

TEST_F(TemperatureCacheTest, AFetchThatEndsAtOnceAnswersAtOnce) {
  TemperatureCache cache(
      {},
      [](PositionKey, const std::function<void(WeatherResult)>& done) {
        done(Observation{9, ""});
      },
      [this] { return now_; });
  std::vector<Source> sources;
  cache.Lookup(kChemnitz, [&](const WeatherResult&, Source s) { sources.push_back(s); });
  cache.Lookup(kChemnitz, [&](const WeatherResult&, Source s) { sources.push_back(s); });
  EXPECT_EQ(sources, (std::vector{Source::kFetch, Source::kHit}));
}

TEST_F(TemperatureCacheTest, AWaiterMayLookUpAgain) {
  Cache();
  cache_->Lookup(kChemnitz, [this](const WeatherResult&, Source) { Lookup(kChemnitz); });
  Finish(Observation{4, ""});
  EXPECT_EQ(answered_, (std::vector{Value(4, Source::kHit)}));
}

TEST_F(TemperatureCacheTest, TheLastValueAnswersEveryWaiterOfAFailedFetchUpToItsAgeLimit) {
  Cache({.lifetime = 10min, .maxEntries = 100, .maxFetches = 8, .staleIfError = 1h});
  Lookup(kChemnitz);
  Finish(Observation{7.5, ""});
  now_ += 1h;
  Lookup(kChemnitz);
  Lookup(kChemnitz);
  EXPECT_EQ(cache_->StaleAge(kChemnitz), std::optional<TemperatureCache::Clock::duration>(1h));
  Finish(Fault{Fault::Kind::kBadGateway, "test"});
  now_ += 1ns;
  EXPECT_EQ(cache_->StaleAge(kChemnitz), std::nullopt);
  Lookup(kChemnitz);
  Finish(Fault{Fault::Kind::kTimeout, "test"});
  EXPECT_EQ(answered_, (std::vector{Value(7.5, Source::kFetch), Value(7.5, Source::kStale),
                                    Value(7.5, Source::kStale),
                                    Failed(Fault::Kind::kTimeout, Source::kFetch)}));
}

TEST_F(TemperatureCacheTest, TooManyFetchesAreRefusedEvenWithALastValue) {
  Cache({.lifetime = 10min, .maxEntries = 100, .maxFetches = 1, .staleIfError = 1h});
  Lookup(kChemnitz);
  Finish(Observation{7.5, ""});
  now_ += 11min;
  Lookup(kZittau);
  Lookup(kChemnitz);
  EXPECT_EQ(answered_.back(), Failed(Fault::Kind::kOverloaded, Source::kFetch));
}

TEST_F(TemperatureCacheTest, AbandonedLookupsAreNeverAnsweredAndALateFetchChangesNothing) {
  Cache();
  Lookup(kChemnitz);
  cache_->Abandon();
  Finish(Observation{6, ""});
  EXPECT_TRUE(answered_.empty());
  EXPECT_EQ(cache_->Fetching(), 0U);
  EXPECT_EQ(cache_->Entries(), 0U);
}

}  // namespace
}  // namespace gw::wetterdienst
