// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The log under a flood: a burst of each kind as it comes, then one line per period that tells
// how many were held back; nothing of what was held back goes untold, not even at the end.
// The whole service's log under a flood of malformed requests: socket/service_test.cpp.
#include "wetterdienst/log/bounded_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class BoundedLogTest : public ::testing::Test {
 protected:
  BoundedLogTest()
      : log_(
            {3, 60s}, [this](Severity s, const std::string& text) { Collect(s, text); },
            [this] { return now_; }) {}

  void Collect(Severity severity, const std::string& text) {
    written_.push_back(text);
    severities_.push_back(severity);
  }
  // `count` lines of `kind`, numbered from `first`; returns when a summary is due, if any.
  std::optional<BoundedLog::Clock::time_point> Lines(std::string_view kind, int count,
                                                     Severity severity = Severity::kWarning,
                                                     int first = 1) {
    std::optional<BoundedLog::Clock::time_point> due;
    for (int i = first; i < first + count; ++i) {
      if (const auto d =
              log_.Write({severity, kind, std::string(kind) + " " + std::to_string(i)})) {
        due = d;
      }
    }
    return due;
  }

  BoundedLog::Clock::time_point now_{};
  BoundedLog log_;
  std::vector<std::string> written_;
  std::vector<Severity> severities_;
};

TEST_F(BoundedLogTest, WritesABurstThenTellsOfTheRestWhenThePeriodEnds) {
  const auto due = Lines("lesen", 10);
  EXPECT_THAT(written_, ElementsAre("lesen 1", "lesen 2", "lesen 3"));
  ASSERT_TRUE(due);
  EXPECT_EQ(*due - now_, 60s);

  now_ += 59s;
  EXPECT_TRUE(log_.Flush());
  EXPECT_EQ(written_.size(), 3U) << "told before the period ended";
  now_ += 1s;
  EXPECT_FALSE(log_.Flush()) << "nothing further is held back";
  ASSERT_EQ(written_.size(), 4U);
  EXPECT_EQ(written_[3], "… und 7 weitere dieser Art (lesen) in 60 s, zuletzt: lesen 10");
}

TEST_F(BoundedLogTest, KeepsEachKindApart) {
  Lines("lesen", 5);
  Lines("schreiben", 2);
  EXPECT_THAT(written_, ElementsAre("lesen 1", "lesen 2", "lesen 3", "schreiben 1", "schreiben 2"));
  now_ += 60s;
  log_.Flush();
  ASSERT_EQ(written_.size(), 6U);
  EXPECT_THAT(written_[5], StartsWith("… und 2 weitere dieser Art (lesen)"));
}

TEST_F(BoundedLogTest, TellsOfTheHeldBackWithTheGravestSeverity) {
  Lines("Open-Meteo", 3, Severity::kWarning);
  Lines("Open-Meteo", 1, Severity::kError, 4);
  Lines("Open-Meteo", 1, Severity::kWarning, 5);
  now_ += 60s;
  log_.Flush();
  ASSERT_EQ(severities_.size(), 4U);
  EXPECT_EQ(severities_[3], Severity::kError);
  EXPECT_THAT(written_[3], HasSubstr("2 weitere"));
}

// While the flood goes on, each period gives one line; once a whole period stays quiet, the
// kind has its burst again.
TEST_F(BoundedLogTest, GivesOneLineAPeriodWhileTheFloodGoesOn) {
  Lines("annehmen", 10);
  for (int period = 0; period < 3; ++period) {
    now_ += 60s;
    log_.Flush();
    now_ += 1s;
    Lines("annehmen", 100, Severity::kWarning, 100 * (period + 1));
  }
  ASSERT_EQ(written_.size(), 3U + 3U);
  EXPECT_THAT(written_[4], StartsWith("… und 100 weitere dieser Art (annehmen) in 60 s"));

  now_ += 60s;
  log_.Flush();  // tells of the last 100
  now_ += 61s;   // a quiet period
  written_.clear();
  Lines("annehmen", 4);
  EXPECT_THAT(written_, ElementsAre("annehmen 1", "annehmen 2", "annehmen 3"));
}

// A line that comes after its period has ended, before the owner's timer: what was held back
// is told first, and the flood goes on without a new burst.
TEST_F(BoundedLogTest, TellsOfTheHeldBackBeforeALateLine) {
  Lines("lesen", 4);
  now_ += 70s;
  Lines("lesen", 1, Severity::kWarning, 5);
  EXPECT_THAT(written_,
              ElementsAre("lesen 1", "lesen 2", "lesen 3",
                          "… und 1 weitere dieser Art (lesen) in 60 s, zuletzt: lesen 4"));
}

TEST_F(BoundedLogTest, TellsOfEverythingHeldBackAtTheEnd) {
  Lines("lesen", 4);
  now_ += 10s;
  log_.FlushAll();
  ASSERT_EQ(written_.size(), 4U);
  EXPECT_EQ(written_[3], "… und 1 weitere dieser Art (lesen) in 10 s, zuletzt: lesen 4");
  written_.clear();
  log_.FlushAll();
  EXPECT_THAT(written_, IsEmpty());
}

}  // namespace
}  // namespace gw::wetterdienst
