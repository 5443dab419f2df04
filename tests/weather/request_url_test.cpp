// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The request URL: field texts go in as typed, except for the bytes that could break the
// request line or add a header line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "weather/query_error.h"
#include "weather/request_url.h"

namespace gw::weather {
namespace {

// Checks how a request URL is put together from a host and typed field texts. Field texts are
// never refused in these cases: PercentEncodeUnsafe escapes the bytes that cannot stand in a
// request target and leaves the rest. The host is treated differently, as WeatherUrl throws a
// QueryError for one that is empty or contains a character that would change the URL's structure.
struct EncodeCase {
  std::string name;
  std::string text;
  std::string expected;
  friend void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }
};

class PercentEncodeUnsafeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(PercentEncodeUnsafeTest, EncodesOnlyWhatCannotStandInARequestTarget) {
  EXPECT_EQ(PercentEncodeUnsafe(GetParam().text), GetParam().expected);
}

// The bytes from '!' (0x21) to '~' (0x7E) stay, while the neighbours 0x20 and 0x7F are escaped
// with two capital hex digits. A percent sign stays too, so a typed "%2e" is not escaped twice.
// Encoding works on bytes: the umlaut is two in UTF-8 and becomes %C3%A4.
INSTANTIATE_TEST_SUITE_P(
    Texts, PercentEncodeUnsafeTest,
    ::testing::Values(EncodeCase{"Empty", "", ""}, EncodeCase{"Decimal", "50.833", "50.833"},
                      EncodeCase{"DecimalComma", "50,833", "50,833"},
                      EncodeCase{"UrlCharactersStay", "a&b=c#d%2e?f/g+h;i", "a&b=c#d%2e?f/g+h;i"},
                      EncodeCase{"PrintableBoundsStay", "!~", "!~"},
                      EncodeCase{"Space", " 50 833 ", "%2050%20833%20"},
                      EncodeCase{"CrLf", "50\r\nX-Injected: 1", "50%0D%0AX-Injected:%201"},
                      EncodeCase{"ControlBytes", std::string("\0\t\x1f", 3), "%00%09%1F"},
                      EncodeCase{"Delete", "\x7f", "%7F"}, EncodeCase{"Utf8Umlaut", "ä", "%C3%A4"},
                      EncodeCase{"HighByte", "\xff", "%FF"}),
    [](const auto& info) { return info.param.name; });

// The whole URL is compared, so swapping latitude and longitude or changing a fixed parameter
// shows up here.
TEST(WeatherUrlTest, JoinsHostAndFieldTextsInOrder) {
  EXPECT_EQ(WeatherUrl("api.openweathermap.org", "50.833", "12.85"),
            "http://api.openweathermap.org/data/2.5/"
            "weather?lat=50.833&lon=12.85&mode=xml&units=metric&lang=de");
}

struct HostCase {
  std::string name;
  std::string host;
  friend void PrintTo(const HostCase& c, std::ostream* os) { *os << c.name; }
};

class UnusableHostTest : public ::testing::TestWithParam<HostCase> {};

// The coordinates are valid, so only the host can be the cause of the exception.
TEST_P(UnusableHostTest, IsRefusedBeforeAnyRequest) {
  EXPECT_THROW((void)WeatherUrl(GetParam().host, "50.833", "12.85"), QueryError);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, UnusableHostTest,
    ::testing::Values(HostCase{"Empty", ""}, HostCase{"Space", "api example"},
                      HostCase{"Path", "api.example/x"}, HostCase{"Query", "api.example?x"},
                      HostCase{"Fragment", "api.example#x"}, HostCase{"User", "user@api.example"},
                      HostCase{"HeaderInjection", "api.example\r\nX-Injected: 1"},
                      HostCase{"Backslash", "api\\example"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gw::weather
