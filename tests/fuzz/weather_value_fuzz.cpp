// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The value text of a weather reply comes from the network: any bytes at all. Reading it must
// never crash, must give a finite number or one of the two floating-point errors, and must agree
// with the C library's correctly rounded strtod on the number it reads. Rounding must agree with
// the FPU's own ties-to-even rounding wherever the result fits 64 bits, and fail cleanly outside.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "weather/query_error.h"
#include "weather/value_conversion.h"

namespace {

using gw::weather::QueryError;

constexpr std::string_view kOverflow = "Floating point overflow";
constexpr std::string_view kInvalid = "Invalid floating point operation";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The number part of text as the service writes it, without the sign: leading spaces, a sign,
// digits and "." (at least one digit), then an exponent only when it has a digit. Empty when
// no digit comes first. Written as a plain scan, independently of the code under test.
struct Span {
  bool negative = false;
  std::string number;
};

Span NumberSpan(std::string_view text) {
  Span span;
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return span;
  if (text[i] == '+' || text[i] == '-') span.negative = text[i++] == '-';
  const std::size_t begin = i;
  bool digit = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      digit = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digit) return span;
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      end = j;
    }
  }
  span.number = std::string(text.substr(begin, end - begin));
  return span;
}

// Runs f and returns the message of the QueryError it throws, if any. Any other exception
// escapes and is a finding.
template <typename F>
std::optional<std::string> ErrorOf(F&& f) {
  try {
    f();
  } catch (const QueryError& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

void CheckTextToDouble(std::string_view text) {
  double value = 0.0;
  const std::optional<std::string> error =
      ErrorOf([&] { value = gw::weather::TextToDouble(text); });

  const Span span = NumberSpan(text);
  if (span.number.empty()) {
    FUZZ_CHECK(!error);
    FUZZ_CHECK(value == 0.0);
    return;
  }
  // The process never sets a locale, so strtod reads "." as the decimal point, like the service.
  errno = 0;
  const double magnitude = std::strtod(span.number.c_str(), nullptr);
  const bool outOfRange = errno == ERANGE;
  if (outOfRange && std::isinf(magnitude)) {
    FUZZ_CHECK(error == kOverflow);
    return;
  }
  FUZZ_CHECK(!error);
  FUZZ_CHECK(std::isfinite(value));
  if (outOfRange) {
    // Too small for a normal double: 0, or the subnormal that strtod found.
    FUZZ_CHECK(value == 0.0 || value == (span.negative ? -magnitude : magnitude));
  } else {
    FUZZ_CHECK(value == (span.negative ? -magnitude : magnitude));
  }

  // Nothing after the number matters, and a byte that cannot continue a number changes nothing.
  std::string longer(text);
  longer += 'x';
  FUZZ_CHECK(gw::weather::TextToDouble(longer) == value);
}

void CheckRoundHalfEven(double value) {
  std::int64_t rounded = 0;
  const std::optional<std::string> error =
      ErrorOf([&] { rounded = gw::weather::RoundHalfEvenToInt64(value); });
  // The default floating-point environment rounds to nearest, ties to even.
  const double reference = std::nearbyint(value);
  if (std::isnan(value) || !(reference >= -0x1p63 && reference < 0x1p63)) {
    FUZZ_CHECK(error == kInvalid);
    return;
  }
  FUZZ_CHECK(!error);
  FUZZ_CHECK(rounded == static_cast<std::int64_t>(reference));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckTextToDouble(text);

  // Every number the conversion gives is rounded by the handler; so is any double at all.
  double parsed = 0.0;
  if (!ErrorOf([&] { parsed = gw::weather::TextToDouble(text); })) CheckRoundHalfEven(parsed);
  if (size >= sizeof(double)) {
    double raw = 0.0;
    std::memcpy(&raw, data, sizeof raw);
    CheckRoundHalfEven(raw);
  }
  return 0;
}
