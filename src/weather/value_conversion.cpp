// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "weather/value_conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "weather/query_error.h"

namespace gw::weather {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::size_t SkipDigits(std::string_view text, std::size_t i) {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

// The decimal order of magnitude of a number of the form (mantissa without sign, exponent
// digits) that a double cannot hold: above zero it was too large, otherwise too small. Only the
// sign of the result matters, so the exponent is saturated well beyond any double's range.
long OrderOfMagnitude(std::string_view mantissa, std::string_view exponent) {
  long order = 0;
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t firstNonZero = mantissa.find_first_not_of("0.");
  if (firstNonZero != std::string_view::npos) {
    order = firstNonZero < point ? static_cast<long>(point - firstNonZero)
                                 : -static_cast<long>(firstNonZero - point - 1);
  }
  bool negative = false;
  if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
    negative = exponent.front() == '-';
    exponent.remove_prefix(1);
  }
  long value = 0;
  for (const char c : exponent) value = std::min(value * 10 + (c - '0'), 1'000'000L);
  return order + (negative ? -value : value);
}

}  // namespace

double TextToDouble(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  const std::size_t mantissaBegin = i;
  i = SkipDigits(text, i);
  std::size_t digits = i - mantissaBegin;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fractionBegin = i + 1;
    i = SkipDigits(text, fractionBegin);
    digits += i - fractionBegin;
  }
  if (digits == 0) return 0.0;
  const std::size_t mantissaEnd = i;

  std::size_t numberEnd = mantissaEnd;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t exponentEnd = SkipDigits(text, j);
    if (exponentEnd > j) numberEnd = exponentEnd;
  }

  // from_chars is locale-independent and reads exactly this span (without the sign, which it
  // would refuse as "+").
  const std::string_view number = text.substr(mantissaBegin, numberEnd - mantissaBegin);
  double value = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range) {
    const std::string_view mantissa = number.substr(0, mantissaEnd - mantissaBegin);
    const std::string_view exponent =
        numberEnd > mantissaEnd ? number.substr(mantissaEnd - mantissaBegin + 1) : "";
    if (OrderOfMagnitude(mantissa, exponent) > 0) throw QueryError("Floating point overflow");
    value = 0.0;
  } else if (error != std::errc{} || end != number.data() + number.size()) {
    // Cannot happen for a span of the form above; treat it like a text without a number.
    return 0.0;
  }
  return negative ? -value : value;
}

std::int64_t RoundHalfEvenToInt64(double value) {
  double rounded = std::floor(value);
  // Exact: the distance of a double to its floor is always representable.
  const double fraction = value - rounded;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) rounded += 1.0;
  // -2^63 fits, 2^63 does not; NaN and infinities fail both comparisons or the fraction test.
  if (!(rounded >= -0x1p63 && rounded < 0x1p63)) {
    throw QueryError("Invalid floating point operation");
  }
  return static_cast<std::int64_t>(rounded);
}

}  // namespace gw::weather
