// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The budget of upstream calls of one process: windows of the wall clock, a share when the
// instances cannot count together, and the wait until a call is allowed again. And the shared
// store's form of a temperature, which a store answering garbage must never pass.
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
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

// Whoever reaches Redis writes what it likes: a value read back passes Open-Meteo's checks and
// is aged by its own fetch time, or it is nothing.
TEST(SharedValue, RoundTripsWithItsFetchTimeAndRefusesWhatIsNoValue) {
  const std::chrono::system_clock::time_point now{1'800'000'000'000ms};
  constexpr auto kOldest = 70min;
  const Observation observation{-3.25, "2026-01-31T14:15", 90s};
  const auto again = DecodeSharedValue(EncodeSharedValue(observation, now - 30s), now, kOldest);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->celsius, observation.celsius);
  EXPECT_EQ(again->time, observation.time);
  EXPECT_EQ(again->age, 120s);  // its age when stored, and its time in the store since

  const std::string fetched = std::to_string(1'800'000'000'000LL - 60'000);  // a minute ago
  struct Row {
    std::string text;
    bool served;
  };
  for (const Row& row : std::initializer_list<Row>{
           {"2 12.5 " + fetched + " ", true},  // a value without a time
           {"2 12.5 " + fetched + " 2026-01-31T14:15:00", true},
           {"2 -100 " + fetched + " ", true},
           {"2 100 " + fetched + " ", true},
           {"2 99999 " + fetched + " ", false},
           {"2 5000 " + fetched + " ", false},
           {"2 -273.15 " + fetched + " ", false},
           {"2 1" + std::string(308, '0') + " " + fetched + " ", false},
           {"2 inf " + fetched + " ", false},
           {"2 nan " + fetched + " ", false},
           {"2 12.5 " + fetched + " 2026-01-31T14:15\"/><injected/><x a=\"", false},
           {"2 12.5 " + fetched + " 2026-01-31T14:15Z", false},
           {"2 12.5 " + fetched + " 2026-01-31 14:15", false},
           // fetched longer ago than the oldest allowed (a key without expiry), in the future,
           // or at no time a number can hold
           {"2 12.5 " + std::to_string(1'800'000'000'000LL - 70 * 60'000 - 1) + " ", false},
           {"2 12.5 " + std::to_string(1'800'000'000'000LL + 60'000) + " ", false},
           {"2 12.5 99999999999999999999999 ", false},
           {"2 12.5 -9223372036854775808 ", false},
           {"2 12.5 x ", false},
           {"1 12.5 2026-01-31T14:15", false},  // the old form, without a fetch time
           {"", false},
           {"2", false},
           {"2 ", false},
           {"2 12.5", false},
           {"2 12.5 " + fetched, false},
           {"2 zwölf " + fetched + " ", false},
           {"2 12.5x " + fetched + " ", false},
           {"2 12.5 " + fetched + " 2026-01-31T14:15\n", false},
           {"+OK", false},
       }) {
    EXPECT_EQ(DecodeSharedValue(row.text, now, kOldest).has_value(), row.served) << row.text;
  }
}

}  // namespace
}  // namespace gw::wetterdienst
