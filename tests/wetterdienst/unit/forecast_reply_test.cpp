// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Reading Open-Meteo's reply beyond what the fault table covers: which shapes of a valid reply
// give a temperature, what happens to the time, and the plausible window's ends.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>

#include "forecast_body.h"
#include "wetterdienst/upstream/forecast_reply.h"

namespace gw::wetterdienst {
namespace {

// Feeds one reply body per row to ReadForecast and checks which alternative of the returned
// variant comes back. A usable row must give an Observation with the row's temperature and time,
// any other row a Fault of kind kBadGateway. A new shape of reply needs only a new row, whose name
// becomes part of the test's name and so must be unique and alphanumeric.
struct ReadCase {
  std::string name;
  std::string body;
  bool usable;
  double celsius = 0;
  std::string time = {};
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class ForecastReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ForecastReading, GivesTheReportedValueOrNone) {
  const ReadCase& c = GetParam();
  const WeatherResult result = ReadForecast(c.body);
  // A refused row ends here, since its celsius and time are only defaults.
  if (!c.usable) {
    ASSERT_TRUE(std::holds_alternative<Fault>(result));
    EXPECT_EQ(std::get<Fault>(result).kind, Fault::Kind::kBadGateway);
    return;
  }
  // The message's std::get<Fault> runs only when the assertion fails, so it cannot throw on an
  // Observation.
  ASSERT_TRUE(std::holds_alternative<Observation>(result)) << std::get<Fault>(result).detail;
  // Compared without a tolerance: -4.2 in the body must become the same double as the literal.
  EXPECT_EQ(std::get<Observation>(result).celsius, c.celsius);
  EXPECT_EQ(std::get<Observation>(result).time, c.time);
}

// A time that is a number or holds markup is dropped to an empty text while the temperature still
// counts, but a unit of the wrong type refuses the whole reply. Both ends of the window belong to
// it: 100 passes, 100.01 does not.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ForecastReading,
    ::testing::Values(
        ReadCase{"Full", testing::ForecastBody("-4.2"), true, -4.2, "2024-01-31T14:15"},
        ReadCase{"OnlyTheValue", R"({"current":{"temperature_2m":7}})", true, 7, ""},
        ReadCase{"TimeWithSeconds",
                 R"({"current":{"time":"2024-01-31T14:15:30","temperature_2m":1}})", true, 1,
                 "2024-01-31T14:15:30"},
        ReadCase{"TimeAsUnixSeconds", R"({"current":{"time":1706710500,"temperature_2m":1}})", true,
                 1, ""},
        ReadCase{"TimeWithMarkup",
                 R"({"current":{"time":"2024-01-31T14:15\"/><x a=\"","temperature_2m":1}})", true,
                 1, ""},
        ReadCase{"LowestPlausible", testing::ForecastBody("-100"), true, -100, "2024-01-31T14:15"},
        ReadCase{"HighestPlausible", testing::ForecastBody("100"), true, 100, "2024-01-31T14:15"},
        ReadCase{"JustAboveTheWindow", testing::ForecastBody("100.01"), false},
        ReadCase{"Array", "[1,2]", false},
        ReadCase{"CurrentIsAnArray", R"({"current":[{"temperature_2m":1}]})", false},
        ReadCase{"Boolean", R"({"current":{"temperature_2m":true}})", false},
        ReadCase{"TrailingGarbage", testing::ForecastBody("5") + "x", false},
        ReadCase{"UnitNotAText",
                 R"({"current_units":{"temperature_2m":1},"current":{"temperature_2m":1}})",
                 false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gw::wetterdienst
