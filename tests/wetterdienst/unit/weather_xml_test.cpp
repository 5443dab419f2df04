// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The reply's shape, proven with the program's own code linked in: for every temperature the
// upstream may report, the program's extraction finds exactly the value the service wrote, and
// its rounding gives the nearest whole degree, ties to even.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "weather/reply_text.h"
#include "weather/value_conversion.h"
#include "wetterdienst/api/weather_xml.h"
#include "wetterdienst/upstream/forecast_reply.h"

namespace gw::wetterdienst {
namespace {

// What the program does with the reply body: its text, the quoted value after the key, the
// number, the whole number.
double ProgramReads(const std::string& body) {
  return weather::TextToDouble(weather::QuotedValueAfter(weather::ReplyText(body), "temperature"));
}

std::int64_t NearestTiesToEven(double value) {
  std::fesetround(FE_TONEAREST);
  return static_cast<std::int64_t>(std::nearbyint(value));
}

std::vector<double> Temperatures() {
  std::vector<double> values = {0.0,   -0.0,   12.5, 13.5,  -2.5,  -3.5,  -0.4,
                                0.5,   -0.5,   7.49, 99.5,  -99.5, 1e-7,  -1e-300,
                                100.0, -100.0, 0.1,  -12.3, 56.7,  -89.2, std::nextafter(0.5, 1.0)};
  for (int tenths = -1000; tenths <= 1000; ++tenths) values.push_back(tenths / 10.0);
  for (int hundredths = -10000; hundredths <= 10000; hundredths += 7) {
    values.push_back(hundredths / 100.0);
  }
  std::mt19937_64 random(20240131);
  std::uniform_real_distribution<double> plausible(kLowestPlausibleCelsius,
                                                   kHighestPlausibleCelsius);
  for (int i = 0; i < 20000; ++i) values.push_back(plausible(random));
  return values;
}

TEST(WeatherXml, TheProgramReadsBackExactlyTheValueAndRoundsItHalfToEven) {
  const PositionKey position{5083, 1285};
  for (const double celsius : Temperatures()) {
    const std::string body = WeatherXml(position, {celsius, "2024-01-31T14:15"});
    const double read = ProgramReads(body);
    ASSERT_EQ(read, celsius) << body;
    ASSERT_EQ(weather::RoundHalfEvenToInt64(read), NearestTiesToEven(celsius)) << body;
  }
}

TEST(WeatherXml, NothingBeforeTheTemperatureMentionsTemperature) {
  const std::string body = WeatherXml({-9000, 18000}, {21.5, ""});
  EXPECT_EQ(body.find("temperature"), body.find("<temperature value=\"21.5\"") + 1);
  EXPECT_EQ(body.find("lastupdate"), std::string::npos);
}

// Whatever a text holds, it stays inside its attribute: no element, no attribute of its own.
TEST(WeatherXml, EscapesEveryTextItWrites) {
  struct Row {
    const char* text;
    const char* written;
  };
  for (const Row& row :
       {Row{"2024-01-31T14:15", "2024-01-31T14:15"},
        Row{"x\"/><injected/><y a=\"", "x&quot;/&gt;&lt;injected/&gt;&lt;y a=&quot;"},
        Row{"a&b'c", "a&amp;b&apos;c"}, Row{"tab\there\n", "tab?here?"}}) {
    EXPECT_EQ(XmlEscaped(row.text), row.written);
    const std::string body = WeatherXml({5083, 1285}, {12.5, row.text});
    EXPECT_NE(body.find(std::string("<lastupdate value=\"") + row.written + "Z\"/>"),
              std::string::npos)
        << body;
    EXPECT_EQ(body.find("<injected"), std::string::npos) << body;
  }
}

TEST(CelsiusText, IsPlainDecimalWithAPoint) {
  EXPECT_EQ(CelsiusText(-0.0), "0");
  EXPECT_EQ(CelsiusText(12.3), "12.3");
  EXPECT_EQ(CelsiusText(-7.0), "-7");
  EXPECT_EQ(CelsiusText(1e-7), "0.0000001");
}

}  // namespace
}  // namespace gw::wetterdienst
