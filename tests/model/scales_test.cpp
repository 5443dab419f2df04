// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "model/scales.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "exact_rounding.h"
#include "model/extended.h"

namespace gw {
namespace {

// The oracle for the four fixed scales, whose extended-precision steps give the same result as
// exact rounding for every input that can occur.
using testing::RoundRational;

// An exact quotient that is neither reduced nor rounded. The oracles keep the denominator positive
// and put all terms over it, so that RoundRational makes the only rounding step.
struct Rational {
  std::int64_t num;
  std::int64_t den;
};

// The two directions of one fixed scale in integer arithmetic. The index serves both as the scale
// number passed to the conversions and as the position in kFixedScales, so the two must agree.
struct FixedScaleOracle {
  const char* name;
  int index;
  Rational (*fromCelsius)(std::int64_t c);
  // Expects a value already held in the typed range; the formula itself has no limits.
  Rational (*toCelsius)(std::int64_t s);
};

const FixedScaleOracle kOracles[] = {
    {"Fahrenheit", kFahrenheit,
     [](std::int64_t c) {
       // 9c/5 + 32 over the common denominator 5: 31 °C gives 439/5 = 87.8, rounded to 88.
       return Rational{9 * c + 160, 5};
     },
     [](std::int64_t s) {
       return Rational{5 * (s - 32), 9};
     }},
    {"Reaumur", kReaumur,
     [](std::int64_t c) {
       return Rational{4 * c, 5};
     },
     [](std::int64_t s) {
       // Quarters make ties possible here: 2 gives 10/4 = 2.5 and rounds to the even 2, 6 gives
       // 30/4 = 7.5 and rounds to the even 8.
       return Rational{5 * s, 4};
     }},
    {"Delisle", kDelisle,
     [](std::int64_t c) {
       // The scale runs downward, 0 at boiling, and each odd Celsius value is a tie: 31 gives
       // 207/2 = 103.5 and so 104, 33 gives 201/2 = 100.5 and so 100.
       return Rational{3 * (100 - c), 2};
     },
     [](std::int64_t s) {
       return Rational{300 - 2 * s, 3};
     }},
    {"Romer", kRomer,
     [](std::int64_t c) {
       // 21c/40 + 7.5 over the denominator 40. At 0 °C this is 300/40 = 7.5, a tie that goes to 8.
       return Rational{21 * c + 300, 40};
     },
     [](std::int64_t s) {
       return Rational{40 * s - 300, 21};
     }},
};

class FixedScaleTest : public ::testing::TestWithParam<FixedScaleOracle> {};

// The upper end 102 is where typed Celsius texts are held. The lower end leaves room below -50,
// which a narrow user-defined scale reaches and which then stays as the Celsius value when a fixed
// scale is selected.
TEST_P(FixedScaleTest, FromCelsiusMatchesExactRoundingForEveryReachableCelsius) {
  const FixedScaleOracle& o = GetParam();
  for (std::int32_t c = -60; c <= 102; ++c) {
    const Rational r = o.fromCelsius(c);
    EXPECT_EQ(ScaleFromCelsius(o.index, c, {}), RoundRational(r.num, r.den)) << c << " °C";
  }
}

// Runs 20 steps past both ends, so that holding is checked together with converting. The Celsius
// value must come from the held number, not from the given one: 300 °F is held at 212 and gives
// 100. The ASSERT guards the dereference below it, since it leaves the test when there is no
// Celsius value.
TEST_P(FixedScaleTest, ToCelsiusHoldsThenMatchesExactRoundingOverTheWholeRange) {
  const FixedScaleOracle& o = GetParam();
  const Range typed = kFixedScales.at(static_cast<std::size_t>(o.index)).typed;
  for (std::int32_t s = typed.low - 20; s <= typed.high + 20; ++s) {
    const std::int32_t held = Hold(s, typed);
    const Rational r = o.toCelsius(held);
    const HeldScaleValue result = CelsiusFromScale(o.index, s, {});
    EXPECT_EQ(result.scale, held) << s;
    ASSERT_TRUE(result.celsius.has_value());
    EXPECT_EQ(*result.celsius, RoundRational(r.num, r.den)) << s;
  }
}

// Holds for the fixed scales only. A user-defined scale may have its spin range reversed, while
// its typed range stays ordered.
TEST_P(FixedScaleTest, SpinRangeIsTheTypedRange) {
  const FixedScale& scale = kFixedScales.at(static_cast<std::size_t>(GetParam().index));
  EXPECT_EQ(scale.spin, scale.typed);
}

INSTANTIATE_TEST_SUITE_P(Scales, FixedScaleTest, ::testing::ValuesIn(kOracles),
                         [](const auto& info) { return std::string(info.param.name); });

// Single values worth naming: ties, the range ends and their overshoot.
struct ConversionCase {
  const char* name;
  int index;
  // In the unit that the test converts from: Celsius in FromCelsiusTest, the scale's own unit in
  // ToCelsiusTest. The expected value is in the other one.
  std::int32_t from;
  std::int32_t expected;
};

class FromCelsiusTest : public ::testing::TestWithParam<ConversionCase> {};

// The result is an optional compared with a plain number. An empty one equals no number, so a
// missing conversion fails here too.
TEST_P(FromCelsiusTest, Converts) {
  EXPECT_EQ(ScaleFromCelsius(GetParam().index, GetParam().from, {}), GetParam().expected);
}

// Results are not held in the scale's typed range: 102 °C gives 1078/5 = 215.6 and so 216 °F,
// although typed Fahrenheit values end at 212. The Romer rows at 40 and 80 are ties, 28.5 going to
// 28 and 49.5 to 50.
INSTANTIATE_TEST_SUITE_P(Values, FromCelsiusTest,
                         ::testing::Values(ConversionCase{"Delisle31TieDown", kDelisle, 31, 104},
                                           ConversionCase{"Delisle33TieUp", kDelisle, 33, 100},
                                           ConversionCase{"Delisle97", kDelisle, 97, 4},
                                           ConversionCase{"Delisle99", kDelisle, 99, 2},
                                           ConversionCase{"Delisle101", kDelisle, 101, -2},
                                           ConversionCase{"Romer0", kRomer, 0, 8},
                                           ConversionCase{"Romer40", kRomer, 40, 28},
                                           ConversionCase{"Romer80", kRomer, 80, 50},
                                           ConversionCase{"RomerMinus40", kRomer, -40, -14},
                                           ConversionCase{"Fahrenheit31", kFahrenheit, 31, 88},
                                           ConversionCase{"Reaumur31", kReaumur, 31, 25},
                                           ConversionCase{"FahrenheitMinus32", kFahrenheit, -32,
                                                          -26},
                                           ConversionCase{"ReaumurMinus32", kReaumur, -32, -26},
                                           ConversionCase{"DelisleMinus32", kDelisle, -32, 198},
                                           ConversionCase{"RomerMinus32", kRomer, -32, -9},
                                           ConversionCase{"Fahrenheit102", kFahrenheit, 102, 216},
                                           ConversionCase{"Reaumur102", kReaumur, 102, 82},
                                           ConversionCase{"Delisle102", kDelisle, 102, -3},
                                           ConversionCase{"Romer102", kRomer, 102, 61}),
                         [](const auto& info) { return std::string(info.param.name); });

class ToCelsiusTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ToCelsiusTest, Converts) {
  EXPECT_EQ(CelsiusFromScale(GetParam().index, GetParam().from, {}).celsius, GetParam().expected);
}

// The two directions are not inverse to each other: 87 °F gives 31 °C, but 31 °C gives 88 °F. The
// last two rows lie outside their typed ranges and convert like the range end, 300 as 212 and -5
// as 0.
INSTANTIATE_TEST_SUITE_P(
    Values, ToCelsiusTest,
    ::testing::Values(ConversionCase{"Reaumur2Tie", kReaumur, 2, 2},
                      ConversionCase{"Reaumur6Tie", kReaumur, 6, 8},
                      ConversionCase{"ReaumurMinus2Tie", kReaumur, -2, -2},
                      ConversionCase{"Reaumur10Tie", kReaumur, 10, 12},
                      ConversionCase{"Reaumur78Tie", kReaumur, 78, 98},
                      ConversionCase{"Fahrenheit87", kFahrenheit, 87, 31},
                      ConversionCase{"Fahrenheit100", kFahrenheit, 100, 38},
                      ConversionCase{"FahrenheitMinus30", kFahrenheit, -30, -34},
                      ConversionCase{"Delisle1", kDelisle, 1, 99},
                      ConversionCase{"Delisle2", kDelisle, 2, 99},
                      ConversionCase{"Romer8", kRomer, 8, 1},
                      ConversionCase{"Romer7", kRomer, 7, -1},
                      ConversionCase{"FahrenheitHigh", kFahrenheit, 212, 100},
                      ConversionCase{"ReaumurHigh", kReaumur, 80, 100},
                      ConversionCase{"DelisleZero", kDelisle, 0, 100},
                      ConversionCase{"RomerHigh", kRomer, 60, 100},
                      ConversionCase{"ReaumurLow", kReaumur, -24, -30},
                      ConversionCase{"DelisleLow", kDelisle, 195, -30},
                      ConversionCase{"RomerLow", kRomer, -8, -30},
                      ConversionCase{"FahrenheitHeldHigh", kFahrenheit, 300, 100},
                      ConversionCase{"DelisleHeldLow", kDelisle, -5, 100}),
    [](const auto& info) { return std::string(info.param.name); });

// -1 is the index the list reports when its text was typed instead of selected; 5 is the first
// index past the user-defined scale. Without a scale there is no range either, so 5000 must come
// back as given. The model relies on this to store such a number while leaving Celsius and kelvin
// alone.
TEST(ScaleIndexTest, NoSecondScaleOutsideZeroToFour) {
  for (const int index : {-1, 5, 99}) {
    EXPECT_FALSE(ScaleFromCelsius(index, 30, {}).has_value()) << index;
    const HeldScaleValue held = CelsiusFromScale(index, 5000, {});
    EXPECT_EQ(held.scale, 5000) << "kept unheld";
    EXPECT_FALSE(held.celsius.has_value());
    EXPECT_FALSE(HeadText(index, "°Q").has_value());
    EXPECT_FALSE(ValueLine(index, 1, "°Q").has_value());
  }
}

// The blank between number and symbol is written even if the symbol is empty, hence the trailing
// blank in the last expectation.
TEST(ScaleTextTest, HeadTextsAndValueLines) {
  EXPECT_EQ(HeadText(kFahrenheit, ""), "°F");
  EXPECT_EQ(HeadText(kRomer, ""), "°Rø");
  EXPECT_EQ(HeadText(kCustomScale, "°Q"), "°Q");
  EXPECT_EQ(ValueLine(kFahrenheit, 86, ""), "86 °F");
  EXPECT_EQ(ValueLine(kDelisle, -3, ""), "-3 °D");
  EXPECT_EQ(ValueLine(kReaumur, 24, ""), "24 °Ré");
  EXPECT_EQ(ValueLine(kCustomScale, 3, "°Q"), "3 °Q");
  EXPECT_EQ(ValueLine(kCustomScale, -12800, ""), "-12800 ");
}

// The user-defined scale: its extended-precision steps are binding, also where they differ
// from exact arithmetic.
struct CustomCase {
  const char* name;
  // Boiling point first, then melting point, in the scale's own unit. Boiling may be the lower
  // number, which makes a downward scale.
  CustomScale custom;
  std::int32_t celsius;  // for ScaleFromCelsius
  // The expected result in the first of the two suites that use this struct, the input in the
  // second, where Celsius is expected instead.
  std::int32_t scale;
};

class CustomFromCelsiusTest : public ::testing::TestWithParam<CustomCase> {};

TEST_P(CustomFromCelsiusTest, Converts) {
  const CustomCase& c = GetParam();
  EXPECT_EQ(ScaleFromCelsius(kCustomScale, c.celsius, c.custom), c.scale);
}

// Default30 is 30 * 56/100 - 14 = 2.8, rounded to 3. In the ExtendedBeatsExact rows the exact
// values are the ties 31.5 and 28.5, which would go to the even 32 and 28. The quotient is rounded
// before the product is formed, which moves the result off the tie, so 31 and 29 are expected.
// Reordering the steps or computing exactly would break these rows.
INSTANTIATE_TEST_SUITE_P(Values, CustomFromCelsiusTest,
                         ::testing::Values(CustomCase{"Default30", {42, -14}, 30, 3},
                                           CustomCase{"Default0", {42, -14}, 0, -14},
                                           CustomCase{"Default100", {42, -14}, 100, 42},
                                           CustomCase{"Default102", {42, -14}, 102, 43},
                                           CustomCase{"ExtendedBeatsExact75", {42, 0}, 75, 31},
                                           CustomCase{"ExtendedBeatsExact95", {30, 0}, 95, 29},
                                           CustomCase{"Downward30", {0, 100}, 30, 70},
                                           CustomCase{"Wide102", {32000, -32000}, 102, 33280},
                                           CustomCase{"WideMinus32", {32000, -32000}, -32, -52480}),
                         [](const auto& info) { return std::string(info.param.name); });

class CustomToCelsiusTest : public ::testing::TestWithParam<CustomCase> {};

TEST_P(CustomToCelsiusTest, Converts) {
  const CustomCase& c = GetParam();
  EXPECT_EQ(CelsiusFromScale(kCustomScale, c.scale, c.custom).celsius, c.celsius);
}

// Default7Tie is (7 + 14) * 100/56 = 37.5, which goes to 38. With the points 168 and 0, 21 is
// exactly 12.5, but the extended steps give 13 instead of the even 12. DownwardHeldHigh is held at
// 132 before it is converted, hence -32.
INSTANTIATE_TEST_SUITE_P(Values, CustomToCelsiusTest,
                         ::testing::Values(CustomCase{"Default7Tie", {42, -14}, 38, 7},
                                           CustomCase{"Default21Tie", {42, -14}, 62, 21},
                                           CustomCase{"DefaultMinus7Tie", {42, -14}, 12, -7},
                                           CustomCase{"DefaultMinus21Tie", {42, -14}, -12, -21},
                                           CustomCase{"Default0", {42, -14}, 25, 0},
                                           CustomCase{"DefaultLowerBound", {42, -14}, -32, -32},
                                           CustomCase{"ExtendedBeatsExact21", {168, 0}, 13, 21},
                                           CustomCase{"NarrowReachesMinus50", {2, 0}, -50, -1},
                                           CustomCase{"NarrowFive", {5, 0}, -40, -2},
                                           CustomCase{"DownwardMiddle", {0, 100}, 50, 50},
                                           CustomCase{"DownwardHeldHigh", {0, 100}, -32, 200},
                                           CustomCase{"DownwardHeldLow", {0, 100}, 100, -5}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LowerBoundCase {
  const char* name;
  CustomScale custom;
  // The scale's value at -32 °C, rounded. For 42 and -14 that is -14 - 17.92 = -31.92, so -32. On
  // a downward scale this "lower" bound is the larger number, for example 132 for 0 and 100.
  std::int32_t lower;
  Range typed;
};

class CustomRangeTest : public ::testing::TestWithParam<LowerBoundCase> {};

// The typed range is sorted so that holding works for both directions. The spin range keeps the
// order from the cold end to boiling, {132, 0} on a downward scale. The parentheses around the
// braced Range keep the macro from splitting it at its comma.
TEST_P(CustomRangeTest, LowerBoundAndRanges) {
  const LowerBoundCase& c = GetParam();
  EXPECT_EQ(CustomLowerBound(c.custom), c.lower);
  EXPECT_EQ(TypedRange(kCustomScale, c.custom), c.typed);
  EXPECT_EQ(SpinRange(kCustomScale, c.custom), (Range{c.lower, c.custom.boiling}));
}

INSTANTIATE_TEST_SUITE_P(
    Values, CustomRangeTest,
    ::testing::Values(LowerBoundCase{"Default", {42, -14}, -32, {-32, 42}},
                      LowerBoundCase{"Downward", {0, 100}, 132, {0, 132}},
                      LowerBoundCase{"Narrow", {2, 0}, -1, {-1, 2}},
                      LowerBoundCase{"Wide", {32000, -32000}, -52480, {-52480, 32000}},
                      LowerBoundCase{"WideDownward", {-32000, 32000}, 52480, {-32000, 52480}},
                      LowerBoundCase{"LikeFahrenheit", {212, 32}, -26, {-26, 212}},
                      LowerBoundCase{"LikeCelsius", {100, 0}, -32, {-32, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

// A user-defined scale with the points of a fixed scale converts exactly like it, both ways.
struct EquivalentCase {
  const char* name;
  CustomScale custom;
  int index;
};

class CustomEquivalenceTest : public ::testing::TestWithParam<EquivalentCase> {};

TEST_P(CustomEquivalenceTest, AgreesWithTheFixedScale) {
  const EquivalentCase& c = GetParam();
  // The span in which typed Celsius values are held, so each value that a Celsius entry can
  // produce is compared.
  for (std::int32_t celsius = -32; celsius <= 102; ++celsius) {
    EXPECT_EQ(ScaleFromCelsius(kCustomScale, celsius, c.custom),
              ScaleFromCelsius(c.index, celsius, {}))
        << celsius;
  }
  // Compares only where both ranges overlap, because outside it one scale would hold a number that
  // the other converts. For Fahrenheit the fixed range starts at -30 and the user-defined one at
  // -26, so the loop runs from -26 to 212.
  const Range both = kFixedScales.at(static_cast<std::size_t>(c.index)).typed;
  const Range own = TypedRange(kCustomScale, c.custom);
  for (std::int32_t s = std::max(both.low, own.low); s <= std::min(both.high, own.high); ++s) {
    EXPECT_EQ(CelsiusFromScale(kCustomScale, s, c.custom).celsius,
              CelsiusFromScale(c.index, s, {}).celsius)
        << s;
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, CustomEquivalenceTest,
                         ::testing::Values(EquivalentCase{"Fahrenheit", {212, 32}, kFahrenheit},
                                           EquivalentCase{"Reaumur", {80, 0}, kReaumur}),
                         [](const auto& info) { return std::string(info.param.name); });

// With the points 100 and 0 the typed range is -32 to 100. The loop covers it entirely, and each
// number must survive the division and multiplication unchanged.
TEST(CustomScaleTest, CelsiusPointsGiveTheCelsiusValue) {
  for (std::int32_t s = -32; s <= 100; ++s) {
    EXPECT_EQ(CelsiusFromScale(kCustomScale, s, {100, 0}).celsius, s);
  }
}

// Equal points leave a span of zero to divide by. The conversion then yields no Celsius value and
// returns the number unheld, as it does without a scale.
TEST(CustomScaleTest, CoincidingPointsConvertNothing) {
  const HeldScaleValue held = CelsiusFromScale(kCustomScale, 7, {5, 5});
  EXPECT_EQ(held.scale, 7);
  EXPECT_FALSE(held.celsius.has_value());
}

struct RoundCase {
  const char* name;
  long double value;
  std::int64_t expected;
};

class RoundHalfEvenTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfEvenTest, Rounds) {
  EXPECT_EQ(RoundHalfEven(Extended(GetParam().value)), GetParam().expected);
}

// Ties go to the even neighbour on both sides of zero. JustAboveHalf needs the L suffix and the
// extended format: as a double the literal would be exactly 0.5, a tie that rounds to 0 and not to
// 1.
INSTANTIATE_TEST_SUITE_P(Values, RoundHalfEvenTest,
                         ::testing::Values(RoundCase{"TwoAndAHalf", 2.5L, 2},
                                           RoundCase{"ThreeAndAHalf", 3.5L, 4},
                                           RoundCase{"MinusTwoAndAHalf", -2.5L, -2},
                                           RoundCase{"MinusThreeAndAHalf", -3.5L, -4},
                                           RoundCase{"TwentyEightAndAHalf", 28.5L, 28},
                                           RoundCase{"JustAboveHalf", 0.50000000000000001L, 1},
                                           RoundCase{"MinusPointFour", -0.4L, 0},
                                           RoundCase{"MinusPointSix", -0.6L, -1},
                                           RoundCase{"Whole", -7.0L, -7}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gw
