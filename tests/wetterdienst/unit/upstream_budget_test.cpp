// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The budget of upstream calls of one process: windows of the wall clock, a share when the
// instances cannot count together, and the wait until a call is allowed again, also by the
// table of cases that the shared budget in Redis answers as well (budget_cases.h).
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "budget_cases.h"
#include "wetterdienst/upstream/upstream_budget.h"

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

// Each case's earlier calls are taken before `now`: those of a longer limit's window that its
// next shorter limit's current window does not hold, one in each earlier window of that shorter
// limit, so that no limit refuses them; `now` leaves half the shortest window to come.
class UpstreamBudgetTable : public ::testing::TestWithParam<testing::BudgetCase> {};

TEST_P(UpstreamBudgetTable, TakesAndWaitsAsTheTableSays) {
  const testing::BudgetCase& c = GetParam();
  ASSERT_EQ(c.used.size(), c.limits.size());
  UpstreamBudget budget(c.limits);
  Clock::duration offset = c.limits.front().period / 2;
  for (std::size_t i = 1; i < c.limits.size(); ++i) {
    offset += c.limits[i - 1].period * static_cast<std::int64_t>(c.used[i] - c.used[i - 1]);
    ASSERT_LT(offset, c.limits[i].period) << "the case's calls do not fit its windows";
  }
  const Clock::time_point now = kMidnight + offset;
  for (std::size_t i = c.limits.size(); i-- > 1;) {
    for (std::uint64_t call = 1; call <= c.used[i] - c.used[i - 1]; ++call) {
      ASSERT_EQ(budget.Take(now - c.limits[i - 1].period * static_cast<std::int64_t>(call)),
                std::nullopt);
    }
  }
  for (std::uint64_t call = 0; call < c.used.front(); ++call) {
    ASSERT_EQ(budget.Take(now), std::nullopt);
  }
  for (unsigned call = 0; call < c.asked; ++call) {
    const auto wait = budget.Take(now);
    if (call < c.taken) {
      EXPECT_EQ(wait, std::nullopt) << "call " << call;
      continue;
    }
    ASSERT_TRUE(c.waitsFor.has_value());
    const auto period = c.limits.at(*c.waitsFor).period;
    EXPECT_EQ(wait, std::optional(std::chrono::duration_cast<std::chrono::milliseconds>(
                        period - offset % period)))
        << "call " << call;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, UpstreamBudgetTable, ::testing::ValuesIn(testing::BudgetCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gw::wetterdienst
