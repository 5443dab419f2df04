// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The budget of upstream calls of one process: windows of the wall clock, a share when the
// instances cannot count together, and the wait until a call is allowed again. And the shared
// store's form of a temperature, which a store answering garbage must never pass.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "wetterdienst/shared_cache.h"
#include "wetterdienst/upstream_budget.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;
using Clock = UpstreamBudget::Clock;

// 2026-01-01T00:00:00Z: a day's, an hour's and a minute's start.
const Clock::time_point kMidnight{std::chrono::seconds(1'767'225'600)};

TEST(UpstreamBudget, EveryLimitCountsInItsWindowOfTheClock) {
  UpstreamBudget budget({{2, 1min}, {3, 1h}});
  EXPECT_EQ(budget.Take(kMidnight + 10s), std::nullopt);
  EXPECT_EQ(budget.Take(kMidnight + 20s), std::nullopt);
  // The minute is spent: the wait is to the next minute's start.
  EXPECT_EQ(budget.Take(kMidnight + 50s), std::optional(10'000ms));
  EXPECT_EQ(budget.Left(kMidnight + 50s), (std::vector<std::uint64_t>{0, 1}));
  EXPECT_EQ(budget.Take(kMidnight + 60s), std::nullopt);
  // Now the hour is: a new minute does not help; the wait is to the next hour.
  EXPECT_EQ(budget.Take(kMidnight + 2min), std::optional(std::chrono::milliseconds(58min)));
  EXPECT_EQ(budget.Take(kMidnight + 1h), std::nullopt);
}

TEST(UpstreamBudget, AShareIsThePartOfEachLimitForOneOfTheInstances) {
  UpstreamBudget budget({{10, 1min}});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(budget.Take(kMidnight, 3), std::nullopt) << i;
  EXPECT_NE(budget.Take(kMidnight, 3), std::nullopt);
  EXPECT_EQ(budget.Left(kMidnight, 1), std::vector<std::uint64_t>{7});
  EXPECT_EQ(ShareOf(10, 3), 3U);
  EXPECT_EQ(ShareOf(2, 5), 1U);  // never nothing at all
}

TEST(UpstreamLimit, ReadAndWrittenAgain) {
  struct Row {
    const char* text;
    UpstreamLimit limit;
  };
  for (const Row& row :
       {Row{"600/min", {600, 1min}}, Row{"5000/h", {5000, 1h}}, Row{"10000/d", {10000, 24h}},
        Row{"100/10s", {100, 10s}}, Row{"7/15min", {7, 15min}}}) {
    EXPECT_EQ(ParseUpstreamLimit(row.text), row.limit) << row.text;
    EXPECT_EQ(FormatUpstreamLimit(row.limit), row.text);
  }
  for (const char* bad : {"", "600", "/min", "600/", "-1/min", "0/min", "1.5/min", "600/min ",
                          "600/0min", "600/w", "600/32d", "99999999999/min"}) {
    EXPECT_THROW(ParseUpstreamLimit(bad), std::invalid_argument) << bad;
  }
}

TEST(SharedValue, RoundTripsAndRefusesWhatIsNoValue) {
  const Observation observation{-3.25, "2026-01-31T14:15"};
  const auto again = DecodeSharedValue(EncodeSharedValue(observation));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->celsius, observation.celsius);
  EXPECT_EQ(again->time, observation.time);
  EXPECT_TRUE(DecodeSharedValue("1 12.5 ").has_value());  // a value without a time
  for (const char* garbage : {"", "1", "1 ", "2 12.5 t", "1 zwölf t", "1 inf t", "1 nan t",
                              "1 12.5", "1 12.5x t", "1 12.5 t\n", "+OK"}) {
    EXPECT_FALSE(DecodeSharedValue(garbage).has_value()) << garbage;
  }
}

}  // namespace
}  // namespace gw::wetterdienst
