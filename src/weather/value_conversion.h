// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// From the value text to the whole number written into the Celsius field.
#pragma once

#include <cstdint>
#include <string_view>

namespace gw::weather {

// The number at the start of text, read in the one form the service writes, whatever the
// process's locale: leading spaces (code 32 only), an optional "+" or "-", digits with an
// optional "." and further digits (either side may be empty, not both), then optionally "E" or
// "e", an optional sign and at least one digit. Reading stops at the first byte that does not
// fit, and the number read so far counts ("12,5" gives 12, "1e" gives 1). A text without a
// digit before that point gives 0. A number beyond the range of a double throws
// QueryError("Floating point overflow"); one too small for a double gives 0.
double TextToDouble(std::string_view text);

// The nearest whole number, ties to the even one. A value whose rounded result does not fit a
// signed 64-bit integer (and NaN or an infinity) throws
// QueryError("Invalid floating point operation"). A negative value that rounds to zero gives 0.
std::int64_t RoundHalfEvenToInt64(double value);

}  // namespace gw::weather
