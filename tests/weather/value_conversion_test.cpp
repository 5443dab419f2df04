// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// From the value text to the whole number: the one number form the service writes, read the same
// under every locale, and rounding half to even into 64 bits.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <locale.h>  // newlocale, uselocale (POSIX)
#include <stdlib.h>  // setenv, unsetenv (POSIX)
#endif

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <ostream>
#include <string>

#include "weather/query_error.h"
#include "weather/value_conversion.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this macro, Clang through __has_feature. Both lead to the
// one name that the code below tests.
#define GW_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test has a line of its own because a preprocessor without __has_feature cannot parse
// the call, not even behind a defined() and &&.
#define GW_LEAK_CHECKER 1
#endif
#endif
#ifdef GW_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace {
// glibc's newlocale never frees its parsed copy of LOCPATH: glibc's leak, not ours, so the leak
// checker looks away while it runs.
#ifdef GW_LEAK_CHECKER
using IgnoreGlibcLocPathLeak = __lsan::ScopedDisabler;
#else
// An empty type of the same name lets GermanLocale declare its guard object without an #ifdef.
struct IgnoreGlibcLocPathLeak {};
#endif
}  // namespace

namespace gw::weather {
namespace {

struct NumberCase {
  std::string name;
  std::string text;
  double expected;
  friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }
};

// `head`, then `zeros` zeros, then `tail`. (Built by appending: MinGW's GCC 12 warns of a bogus
// overflow in the inlined concatenation of a literal, a long string and a literal.)
std::string Digits(const char* head, std::size_t zeros, const char* tail) {
  // Digits("1", 400, "e-800") is a 1 with 400 zeros times 10^-800, that is 1e-400.
  return std::string(head).append(zeros, '0').append(tail);
}

class TextToDoubleTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(TextToDoubleTest, ReadsTheNumberAtTheStart) {
  // An exact comparison without tolerance: the text must give the same double as the compiler's
  // literal. Negative zero equals 0.0 here.
  EXPECT_EQ(TextToDouble(GetParam().text), GetParam().expected);
}

// Mantissa and exponent may only be judged together. In LongMantissaInRange the digits alone are
// 10^-401 and the exponent alone is 10^400, yet the number is 0.1. A value too small for a double
// becomes 0 and raises no error.
INSTANTIATE_TEST_SUITE_P(
    WellFormed, TextToDoubleTest,
    ::testing::Values(
        NumberCase{"Whole", "12", 12.0}, NumberCase{"Fraction", "12.5", 12.5},
        NumberCase{"Negative", "-3.5", -3.5}, NumberCase{"Plus", "+7", 7.0},
        NumberCase{"LeadingSpaces", "   7.49", 7.49}, NumberCase{"NoIntegerDigits", ".5", 0.5},
        NumberCase{"NoFractionDigits", "5.", 5.0}, NumberCase{"Exponent", "1.5e1", 15.0},
        NumberCase{"CapitalExponentWithSign", "25E-1", 2.5},
        NumberCase{"ExponentPlus", "-1e+2", -100.0}, NumberCase{"Underflow", "1e-400", 0.0},
        NumberCase{"UnderflowLongMantissa", Digits("1", 400, "e-800"), 0.0},
        NumberCase{"LongMantissaInRange", Digits("0.", 400, "1e400"), 0.1}),
    [](const auto& info) { return info.param.name; });

// Text that does not begin with a number gives 0, not an exception. Spaces are the only characters
// skipped in front, so a tab already ends the reading, and "inf" and "nan", which strtod would
// accept, count as letters.
INSTANTIATE_TEST_SUITE_P(
    NoDigitFirst, TextToDoubleTest,
    ::testing::Values(NumberCase{"Empty", "", 0.0}, NumberCase{"SpacesOnly", "   ", 0.0},
                      NumberCase{"LoneSign", "-", 0.0}, NumberCase{"LonePoint", ".", 0.0},
                      NumberCase{"PointThenExponent", ".e5", 0.0},
                      NumberCase{"Letters", "abc", 0.0}, NumberCase{"LeadingTab", "\t7", 0.0},
                      NumberCase{"SpaceAfterSign", "- 5", 0.0}, NumberCase{"Infinity", "inf", 0.0},
                      NumberCase{"NotANumber", "nan", 0.0}, NumberCase{"CommaFirst", ",5", 0.0}),
    [](const auto& info) { return info.param.name; });

// Reading stops at the first character that does not fit and keeps what came before. An "e" counts
// only with a digit after it, so "1e+" is 1. "0x10" stops at the x and gives 0, where strtod would
// read 16.
INSTANTIATE_TEST_SUITE_P(TrailingCharacters, TextToDoubleTest,
                         ::testing::Values(NumberCase{"DecimalComma", "12,5", 12.0},
                                           NumberCase{"TrailingSpace", "12.5 ", 12.5},
                                           NumberCase{"TrailingLetters", "12abc", 12.0},
                                           NumberCase{"ExponentWithoutDigits", "1e", 1.0},
                                           NumberCase{"ExponentSignWithoutDigits", "1e+", 1.0},
                                           NumberCase{"SecondPoint", "1.2.3", 1.2},
                                           NumberCase{"HexPrefix", "0x10", 0.0},
                                           NumberCase{"LineEnd", "12.5\r\n", 12.5}),
                         [](const auto& info) { return info.param.name; });

// Goes on to the integer because the double may be a negative zero, which an integer cannot hold.
TEST(TextToDoubleTest, NegativeUnderflowRoundsToZero) {
  EXPECT_EQ(RoundHalfEvenToInt64(TextToDouble("-1e-400")), 0);
}

struct OverflowCase {
  std::string name;
  std::string text;
  friend void PrintTo(const OverflowCase& c, std::ostream* os) { *os << c.name; }
};

class TextToDoubleOverflowTest : public ::testing::TestWithParam<OverflowCase> {};

// Written with try and catch because the message matters as well as the type. An exception of
// another type is not caught here, and GoogleTest reports it as a failure.
TEST_P(TextToDoubleOverflowTest, ThrowsFloatingPointOverflow) {
  try {
    (void)TextToDouble(GetParam().text);
    FAIL() << "no exception for " << GetParam().text;
  } catch (const QueryError& e) {
    EXPECT_STREQ(e.what(), "Floating point overflow");
  }
}

// The largest double is about 1.797e308, so 1.8e308 is just too much. The exponent of HugeExponent
// does not fit a 64-bit integer itself and must still count as huge. 400 nines overflow without
// any exponent, and in the last case 10^-401 * 10^800 = 10^399.
INSTANTIATE_TEST_SUITE_P(BeyondDouble, TextToDoubleOverflowTest,
                         ::testing::Values(OverflowCase{"Positive", "1e400"},
                                           OverflowCase{"Negative", "-1e400"},
                                           OverflowCase{"JustAboveMax", "1.8e308"},
                                           OverflowCase{"HugeExponent", "1e99999999999999999999"},
                                           OverflowCase{"LongMantissa", std::string(400, '9')},
                                           OverflowCase{"SmallMantissaHugeExponent",
                                                        "0." + std::string(400, '0') + "1e800"}),
                         [](const auto& info) { return info.param.name; });

// Under a German locale strtod and the streams read "12,5"; the service writes "12.5"
// regardless. The C side is switched for this thread only (uselocale), to a German locale the
// build made (GW_TEST_LOCALE_PATH) or an installed one.
class CommaDecimalPoint : public std::numpunct<char> {
 protected:
  [[nodiscard]] char do_decimal_point() const override { return ','; }
};

#if defined(_WIN32)
// Windows switches the C locale per thread with _configthreadlocale and takes its own names.
class GermanLocale {
 public:
  // The locale owns the facet and deletes it with its last copy, so the new needs no delete.
  // global() returns the locale it replaces, which the destructor puts back. The combined locale
  // has no name, so setting it leaves the C locale alone, and that one is switched separately.
  GermanLocale()
      : cpp_(std::locale::global(std::locale(std::locale::classic(), new CommaDecimalPoint))),
        perThread_(::_configthreadlocale(_ENABLE_PER_THREAD_LOCALE)) {
    // Runs after the per-thread switch, so that setlocale changes this thread only. An unknown
    // name returns null and changes nothing, and the first known one ends the search.
    for (const char* name : {"de-DE", "German_Germany.1252", "German"}) {
      if (std::setlocale(LC_ALL, name) != nullptr) {
        switched_ = true;
        break;
      }
    }
  }
  ~GermanLocale() {
    // Resets the C locale while the thread still has its own. After the next line the call could
    // reach the locale shared by all threads.
    std::setlocale(LC_ALL, "C");
    ::_configthreadlocale(perThread_);
    std::locale::global(cpp_);
  }
  // A copy would restore the locales a second time.
  GermanLocale(const GermanLocale&) = delete;
  GermanLocale& operator=(const GermanLocale&) = delete;

  [[nodiscard]] bool HasCLocale() const { return switched_; }
  static constexpr const char* kMissing = "Windows (or Wine) knows no German C locale";

 private:
  std::locale cpp_;
  // The setting that was in force before, as _configthreadlocale returned it.
  int perThread_;
  bool switched_ = false;
};
#else
class GermanLocale {
 public:
  GermanLocale()
      : cpp_(std::locale::global(std::locale(std::locale::classic(), new CommaDecimalPoint))) {
    // Lives to the end of the constructor and so covers each newlocale call below.
    [[maybe_unused]] const IgnoreGlibcLocPathLeak glibc;
#ifdef GW_TEST_LOCALE_PATH
    // With LOCPATH set glibc looks nowhere else, so an installed locale is tried after it.
    ::setenv("LOCPATH", GW_TEST_LOCALE_PATH, 1);
    // The null base asks for a complete new locale, and a null result means that it did not load.
    // LOCPATH is set around this call only, so the names below are looked up in the usual places.
    c_ = ::newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
    ::unsetenv("LOCPATH");
#endif
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
      // Checked first, so that a locale already loaded is neither replaced nor leaked.
      if (c_ != nullptr) break;
      c_ = ::newlocale(LC_ALL_MASK, name, nullptr);
    }
    if (c_ != nullptr) ::uselocale(c_);
  }
  // The thread leaves the German locale before it is freed, since freeing a locale still in use is
  // undefined. freelocale needs a valid handle, hence the null check.
  ~GermanLocale() {
    ::uselocale(LC_GLOBAL_LOCALE);
    if (c_ != nullptr) ::freelocale(c_);
    std::locale::global(cpp_);
  }
  GermanLocale(const GermanLocale&) = delete;
  GermanLocale& operator=(const GermanLocale&) = delete;

  // When false, only the C++ side is German and strtod still reads a point.
  [[nodiscard]] bool HasCLocale() const {
    return c_ != nullptr;
  }
#ifdef GW_TEST_LOCALE_PATH
  // The path macro must be a string literal, as it is joined here with its neighbours.
  static constexpr const char* kMissing =
      "no German C locale: the one the build compiled into " GW_TEST_LOCALE_PATH
      " does not load, and none is installed";
#else
  static constexpr const char* kMissing =
      "no German C locale: the build compiles de_DE.UTF-8 from the locales package's sources "
      "(/usr/share/i18n), which are missing, and none is installed; install locales "
      "(scripts/install-deps does), then configure and build again";
#endif

 private:
  std::locale cpp_;
  locale_t c_ = nullptr;
};
#endif

// The C side is the point: there strtod would read "12,5". So a machine without the German C
// locale fails the test rather than skips it, which would go unseen on every such machine.
TEST(TextToDoubleLocaleTest, IgnoresAGermanLocale) {
  // The destructor restores both locales even when one of the assertions below leaves the test
  // early.
  const GermanLocale german;
  ASSERT_TRUE(german.HasCLocale()) << GermanLocale::kMissing;
  // This line and the next prove that the comma is in force for the streams and for the C library.
  // Without them the expectations could pass under the ordinary locale and show nothing.
  ASSERT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');
  ASSERT_EQ(*std::localeconv()->decimal_point, ',');
  // strtod would stop at the point here and give 12, and would read the next text as 12.5.
  EXPECT_EQ(TextToDouble("12.5"), 12.5);
  EXPECT_EQ(TextToDouble("12,5"), 12.0);
}

struct RoundCase {
  std::string name;
  double value;
  std::int64_t expected;
  friend void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.name; }
};

class RoundHalfEvenToInt64Test : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfEvenToInt64Test, RoundsToNearestTiesToEven) {
  EXPECT_EQ(RoundHalfEvenToInt64(GetParam().value), GetParam().expected);
}

// 2.5000000000000004 is the next double above 2.5 and no longer a tie. 4503599627370495.5 is 2^52
// - 0.5, the last double with a fraction, and its tie goes to the even 2^52. The largest double
// below 2^63 is 1024 less than it. -2^63 itself still fits and comes from numeric_limits, because
// its digits without the sign exceed the signed 64-bit range.
INSTANTIATE_TEST_SUITE_P(
    Values, RoundHalfEvenToInt64Test,
    ::testing::Values(RoundCase{"HalfDownToEven", 12.5, 12}, RoundCase{"HalfUpToEven", 13.5, 14},
                      RoundCase{"NegativeHalfUpToEven", -2.5, -2},
                      RoundCase{"NegativeHalfDownToEven", -3.5, -4},
                      RoundCase{"NegativeToZero", -0.4, 0},
                      RoundCase{"NegativeHalfToZero", -0.5, 0}, RoundCase{"BelowHalf", 7.49, 7},
                      RoundCase{"AboveHalf", 2.5000000000000004, 3},
                      RoundCase{"LargestFractionalDouble", 4503599627370495.5, 4503599627370496},
                      RoundCase{"LargestBelowTwoTo63", 9223372036854774784.0, 9223372036854774784},
                      RoundCase{"MinusTwoTo63", -9223372036854775808.0,
                                std::numeric_limits<std::int64_t>::min()}),
    [](const auto& info) { return info.param.name; });

struct InvalidCase {
  std::string name;
  double value;
  friend void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }
};

class RoundHalfEvenToInt64InvalidTest : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(RoundHalfEvenToInt64InvalidTest, ThrowsInvalidFloatingPointOperation) {
  try {
    (void)RoundHalfEvenToInt64(GetParam().value);
    FAIL() << "no exception for " << GetParam().value;
  } catch (const QueryError& e) {
    EXPECT_STREQ(e.what(), "Invalid floating point operation");
  }
}

// The range is not symmetric: 2^63 is one more than the largest 64-bit integer and fails, while on
// the negative side the first failing double is -2^63 - 2048. NaN compares false with every bound,
// so a check that only asks whether a value is too large or too small would let it through.
INSTANTIATE_TEST_SUITE_P(
    OutsideInt64, RoundHalfEvenToInt64InvalidTest,
    ::testing::Values(InvalidCase{"TwoTo63", 9223372036854775808.0},
                      InvalidCase{"BelowMinusTwoTo63", -9223372036854777856.0},
                      InvalidCase{"TenTo19", 1e19}, InvalidCase{"MinusTenTo19", -1e19},
                      InvalidCase{"Infinity", std::numeric_limits<double>::infinity()},
                      InvalidCase{"NotANumber", std::nan("")}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gw::weather
