// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The software 80-bit type against the x87 hardware: every operation the conversions and the
// gauge rows use must give the same bits, so that a build on a target without the x87 format
// computes exactly what this one does.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <random>

#include "model/extended.h"
#include "model/software_extended.h"

namespace gw {
namespace {

#if LDBL_MANT_DIG == 64

long double Hardware(SoftwareExtended x) {
  return static_cast<long double>(x);
}

// The operand values the model and the gauges meet: temperatures, differences of the
// user-defined scale's points, rows and the small constants, with some far beyond them.
std::int32_t Operand(std::mt19937& random) {
  switch (random() % 3) {
    case 0:
      return std::uniform_int_distribution<std::int32_t>(-400, 400)(random);
    case 1:
      return std::uniform_int_distribution<std::int32_t>(-64000, 64000)(random);
    default:
      return std::uniform_int_distribution<std::int32_t>(INT32_MIN, INT32_MAX)(random);
  }
}

TEST(SoftwareExtendedTest, EveryOperationRoundsLikeTheX87) {
  std::mt19937 random(20261216);
  for (int i = 0; i < 200'000; ++i) {
    const std::int32_t a = Operand(random);
    const std::int32_t b = Operand(random);
    const std::int32_t c = Operand(random);
    if (b == 0) continue;
    const long double ha = a, hb = b, hc = c;
    const SoftwareExtended sa(a), sb(b), sc(c);
    ASSERT_EQ(Hardware(sa), ha) << a;

    // Chains as the conversions write them: a quotient, then a product, then a sum.
    const long double hq = ha / hb;
    const SoftwareExtended sq = sa / sb;
    ASSERT_EQ(Hardware(sq), hq) << a << " / " << b;
    ASSERT_EQ(Hardware(sq * sc), hq * hc) << a << " / " << b << " * " << c;
    ASSERT_EQ(Hardware(sq + sc), hq + hc) << a << " / " << b << " + " << c;
    ASSERT_EQ(Hardware(sq - sc), hq - hc) << a << " / " << b << " - " << c;
    ASSERT_EQ(Hardware((sq * sc) / sb), (hq * hc) / hb) << a << " / " << b << " * " << c;
    ASSERT_EQ(Hardware(floor(sq)), floorl(hq)) << a << " / " << b;
    ASSERT_EQ(sq < sc, hq < hc);
    ASSERT_EQ(sq == sc / sb, hq == hc / hb);
  }
}

TEST(SoftwareExtendedTest, FractionsAreTheNearestValues) {
  // On the x87 a long double literal is the nearest 64-bit value, the reference here.
  EXPECT_EQ(Hardware(SoftwareExtended(4) / SoftwareExtended(5)), 0.8L);
  EXPECT_EQ(Hardware(SoftwareExtended(21) / SoftwareExtended(40)), 0.525L);
  EXPECT_EQ(static_cast<long double>(Fraction(4, 5)), 0.8L);
  EXPECT_EQ(static_cast<long double>(Fraction(21, 40)), 0.525L);
  EXPECT_EQ(static_cast<long double>(Fraction(5, 9)), 5.0L / 9.0L);
  EXPECT_EQ(static_cast<long double>(Fraction(40, 21)), 40.0L / 21.0L);
}

#else

TEST(SoftwareExtendedTest, EveryOperationRoundsLikeTheX87) {
  GTEST_SKIP() << "no x87 long double on this target to compare with";
}

#endif

}  // namespace
}  // namespace gw
