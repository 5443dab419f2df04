// Extended: the 80-bit floating-point format (64-bit significand) in which every
// temperature conversion and every gauge row is computed, one rounded operation at a time.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#if LDBL_MANT_DIG == 64
namespace gw {
using Extended = long double;
}  // namespace gw
#else
// long double is not the x87 format here (MSVC: 53 bits, AArch64: 113 bits): use a software
// type with exactly a 64-bit significand and the x87 exponent range.
#include <boost/multiprecision/cpp_bin_float.hpp>
namespace gw {
using Extended = boost::multiprecision::number<
    boost::multiprecision::cpp_bin_float<64, boost::multiprecision::digit_base_2, void,
                                         std::int16_t, -16382, 16383>,
    boost::multiprecision::et_off>;
}  // namespace gw
#endif

namespace gw {

static_assert(std::numeric_limits<Extended>::digits == 64,
              "Extended must have a 64-bit significand");

// Nearest whole number, a tie going to the even neighbour (2.5 -> 2, -3.5 -> -4).
// Only for finite values well inside the 64-bit range; callers hold their inputs there.
inline std::int64_t RoundHalfEven(Extended x) {
  using std::floor;
  const Extended below = floor(x);
  const Extended fraction = x - below;  // exact: both lie in the same binade or below
  auto whole = static_cast<std::int64_t>(below);
  if (fraction > Extended(0.5L) || (fraction == Extended(0.5L) && (whole % 2 != 0))) {
    ++whole;
  }
  return whole;
}

}  // namespace gw
