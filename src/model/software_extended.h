// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// SoftwareExtended: the x87 80-bit format in software (Boost.Multiprecision), for targets whose
// long double is something else: a 64-bit significand, the x87 exponent range, and each
// operation rounded to nearest, ties to even, as the hardware does.
#pragma once

#include <boost/multiprecision/cpp_bin_float.hpp>
#include <cstdint>

namespace gw {

using SoftwareExtended = boost::multiprecision::number<
    boost::multiprecision::cpp_bin_float<64, boost::multiprecision::digit_base_2, void,
                                         std::int16_t, -16382, 16383>,
    boost::multiprecision::et_off>;

}  // namespace gw
