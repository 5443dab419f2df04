// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The shared store's form of a temperature: written with its fetch time, read back aged by it,
// and refused when it is no value Open-Meteo could have sent or no instance could have written.
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>

#include "wetterdienst/cache/shared_cache.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;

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
           {"2 12.5 " + std::to_string(1'800'000'000'000LL - 70LL * 60'000 - 1) + " ", false},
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
