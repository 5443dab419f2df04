// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Reading a query into a position: the hundredths it becomes. The statuses and reasons of the
// refused ones are in the request table; here, the numbers themselves.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <variant>

#include "wetterdienst/api/position_query.h"

namespace gw::wetterdienst {
namespace {

// Parses each row's query into a PositionKey and compares it with whole hundredths of a degree, so
// that lat=50 must become 5000. A separate test goes the other way, from hundredths to text.
struct KeyCase {
  std::string name;
  std::string query;
  std::int32_t latitude;
  std::int32_t longitude;
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class PositionQuery : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PositionQuery, GivesTheRoundedHundredths) {
  const ParsedQuery parsed = ParseWeatherQuery(GetParam().query);
  // Stops a row that was refused before std::get would throw below, and shows the reason given.
  ASSERT_TRUE(std::holds_alternative<PositionKey>(parsed)) << std::get<BadQuery>(parsed).reason;
  EXPECT_EQ(std::get<PositionKey>(parsed),
            (PositionKey{GetParam().latitude, GetParam().longitude}));
}

// Halves round away from zero: 50.835 gives 5084 and -0.005 gives -1, while 50.834999 stays at
// 5083. Rounding may land on the end of the range, as 89.995 does on 9000. A comma serves as the
// decimal sign too.
INSTANTIATE_TEST_SUITE_P(
    Numbers, PositionQuery,
    ::testing::Values(KeyCase{"WholeDegrees", "lat=50&lon=-12", 5000, -1200},
                      KeyCase{"BelowHalfAHundredth", "lat=50.834999&lon=0.004", 5083, 0},
                      KeyCase{"HalfAHundredth", "lat=50.835&lon=-0.005", 5084, -1},
                      KeyCase{"RoundsUpToTheRangeEnd", "lat=89.995&lon=179.999", 9000, 18000},
                      KeyCase{"LeadingZeros", "lat=0007.5&lon=-000", 750, 0},
                      KeyCase{"LongFraction", "lat=1.00000000000000000000000000009&lon=2", 100,
                              200},
                      KeyCase{"EndsExactly", "lat=-90.000&lon=-180,0000", -9000, -18000}),
    [](const auto& info) { return info.param.name; });

TEST(FormatHundredths, WritesTwoPlacesWithAPoint) {
  EXPECT_EQ(FormatHundredths(5083), "50.83");
  // The sign needs care here: -5 / 100 is 0 in integers, so the whole part alone would lose the
  // minus.
  EXPECT_EQ(FormatHundredths(-5), "-0.05");
  EXPECT_EQ(FormatHundredths(-18000), "-180.00");
  EXPECT_EQ(FormatHundredths(0), "0.00");
}

}  // namespace
}  // namespace gw::wetterdienst
