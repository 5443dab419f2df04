// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The button's handler end to end: the request it sends for the position fields, the value it
// enters into the Celsius field, and the field left alone whenever a query fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fake_http_server.h"
#include "wired_window.h"

namespace gw::weather {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using testing::FakeHttpServer;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::OkReply;
using testing::RefusingPort;
using testing::Reply;
using testing::ServiceBody;

// A window wired to the model the way the program wires them, activated, with a clean log.
class EnterCurrentTemperatureTest : public ::testing::Test, public testing::WiredWindow {
 protected:
  // The short limits make a query that gets no answer end within seconds instead of holding up the
  // test run.
  static QueryOptions OptionsFor(const std::string& host) {
    QueryOptions options;
    options.host = host;
    options.connectTimeout = 2s;
    options.totalTimeout = 4s;
    return options;
  }

  // Hides the base's Click so that the tests pass only a host. The result is nullopt when the
  // handler returned normally, else the message of the QueryError that left it. An exception of
  // another type is not caught there and fails the test.
  std::optional<std::string> Click(const std::string& host) {
    return WiredWindow::Click(OptionsFor(host));
  }
};

// 12.5 lies halfway and goes to the even 12. The other fields follow from that 12, not from the
// 12.5: 12 * 1.8 + 32 = 53.6 shows as 54, and 12 + 273.15 = 285.15 as 285. Kelvin tells the two
// apart, since 12.5 would give 285.65 and so 286.
TEST_F(EnterCurrentTemperatureTest, EntersTheRoundedValueAndTheCelsiusPathFollows) {
  FakeHttpServer server({Reply::Whole(OkReply(ServiceBody("12.5")))});
  ASSERT_EQ(Click(server.HostAndPort()), std::nullopt);
  EXPECT_EQ(window.Text(Field::Celsius), "12");
  // Exactly one change event, so the handler writes the field once and the recalculation does not
  // write back to it.
  EXPECT_EQ(window.Count("change celsius_field"), 1);
  EXPECT_EQ(window.Text(Field::Scale), "54");  // Fahrenheit
  EXPECT_EQ(window.Text(Field::Kelvin), "285");
  EXPECT_THAT(window.ShownMessages(), IsEmpty());
}

// 29.5 rounds to the even 30, which the field holds from the start state. The constructor cleared
// the log, so an empty log after the click means that no event at all was recorded, neither for
// Celsius nor for the fields that depend on it.
TEST_F(EnterCurrentTemperatureTest, AValueEqualToTheFieldChangesNothing) {
  ASSERT_EQ(window.Text(Field::Celsius), "30");
  FakeHttpServer server({Reply::Whole(OkReply(ServiceBody("29.5")))});
  ASSERT_EQ(Click(server.HostAndPort()), std::nullopt);
  EXPECT_EQ(window.Text(Field::Celsius), "30");
  EXPECT_THAT(window.log, IsEmpty());
}

struct RequestCase {
  std::string name;
  std::string latitude;
  std::string longitude;
  std::string target;  // what the request line must carry
  // GoogleTest finds this by argument-dependent lookup and prints the case's name in its output,
  // where it would otherwise dump the bytes of the object.
  friend void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one the fixture already has.
class EnterCurrentTemperatureRequestTest : public EnterCurrentTemperatureTest,
                                           public ::testing::WithParamInterface<RequestCase> {};

TEST_P(EnterCurrentTemperatureRequestTest, SendsExactlyThisRequest) {
  // The texts go in before the click, because the handler takes the position from the fields when
  // it runs.
  window.SetText(Field::Latitude, GetParam().latitude);
  window.SetText(Field::Longitude, GetParam().longitude);
  FakeHttpServer server({Reply::Whole(OkReply(ServiceBody("30")))});
  ASSERT_EQ(Click(server.HostAndPort()), std::nullopt);
  // The whole request is compared byte for byte, header order and closing blank line included.
  // ElementsAre with a single element also requires that one click sends one request, with no
  // repeat.
  EXPECT_THAT(server.Requests(),
              ElementsAre("GET " + GetParam().target +
                          " HTTP/1.1\r\n"
                          "Host: " +
                          server.HostAndPort() +
                          "\r\n"
                          "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/"
                          "*;q=0.8\r\n"
                          "Accept-Encoding: identity\r\n"
                          "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
                          "\r\n"));
}

// A space, CR, LF and the umlaut are percent-encoded, the umlaut as its two UTF-8 bytes C3 A4.
// Comma, colon, dots, "&" and an existing "%2E" go out as typed, so "50&units=imperial" puts a
// second units item before the fixed one. With CR LF encoded, the text stays inside the request
// line and forms no header. "#" begins the fragment, which is not sent, so "50#x" also drops the
// longitude and the items after it.
INSTANTIATE_TEST_SUITE_P(
    Fields, EnterCurrentTemperatureRequestTest,
    ::testing::Values(
        RequestCase{"StartTexts", "50.833", "12.85",
                    "/data/2.5/weather?lat=50.833&lon=12.85&mode=xml&units=metric&lang=de"},
        RequestCase{"DecimalComma", "50,833", "12,85",
                    "/data/2.5/weather?lat=50,833&lon=12,85&mode=xml&units=metric&lang=de"},
        RequestCase{"Spaces", " 50.833", "12 85",
                    "/data/2.5/weather?lat=%2050.833&lon=12%2085&mode=xml&units=metric&lang=de"},
        RequestCase{"CrLfAddsNoHeaderLine", "50\r\nX-Injected: 1", "12.85",
                    "/data/2.5/"
                    "weather?lat=50%0D%0AX-Injected:%201&lon=12.85&mode=xml&units=metric&lang=de"},
        RequestCase{"HashEndsTheQuery", "50#x", "12.85", "/data/2.5/weather?lat=50"},
        RequestCase{"AmpersandAddsAnItem", "50&units=imperial", "12.85",
                    "/data/2.5/"
                    "weather?lat=50&units=imperial&lon=12.85&mode=xml&units=metric&lang=de"},
        RequestCase{"PercentAndUmlaut", "50%2E8", "Länge",
                    "/data/2.5/weather?lat=50%2E8&lon=L%C3%A4nge&mode=xml&units=metric&lang=de"},
        RequestCase{"DotSegmentsKept", "../../x", "12.85",
                    "/data/2.5/weather?lat=../../x&lon=12.85&mode=xml&units=metric&lang=de"},
        RequestCase{"Empty", "", "", "/data/2.5/weather?lat=&lon=&mode=xml&units=metric&lang=de"}),
    [](const auto& info) { return info.param.name; });

struct ValueCase {
  std::string name;
  std::string body;
  // The text expected in the Celsius field after the click.
  std::string edit5;
  friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
};

class EnterCurrentTemperatureValueTest : public EnterCurrentTemperatureTest,
                                         public ::testing::WithParamInterface<ValueCase> {};

TEST_P(EnterCurrentTemperatureValueTest, EntersTheValueRounded) {
  FakeHttpServer server({Reply::Whole(OkReply(GetParam().body))});
  ASSERT_EQ(Click(server.HostAndPort()), std::nullopt);
  EXPECT_EQ(window.Text(Field::Celsius), GetParam().edit5);
  // A reply with status 200 shows no message box, even when its body holds no temperature and 0 is
  // entered.
  EXPECT_THAT(window.ShownMessages(), IsEmpty());
}

// The value is the first quoted text after "temperature". Without that word the search takes the
// first quoted text of the body, here the XML version "1.0", hence 1. In NoQuoteAfterKey the only
// quotes stand before the word, so the text is empty and counts as 0. "21,7" is read up to the
// comma, -0.4 gives "0" without a sign, and 3000000000 exceeds the 32-bit maximum of 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Replies, EnterCurrentTemperatureValueTest,
    ::testing::Values(ValueCase{"HalfDownToEven", ServiceBody("12.5"), "12"},
                      ValueCase{"HalfUpToEven", ServiceBody("13.5"), "14"},
                      ValueCase{"NegativeHalf", ServiceBody("-3.5"), "-4"},
                      ValueCase{"NegativeToZero", ServiceBody("-0.4"), "0"},
                      ValueCase{"BelowHalf", ServiceBody("7.49"), "7"},
                      ValueCase{"Exponent", ServiceBody("1.5e1"), "15"},
                      ValueCase{"DecimalComma", ServiceBody("21,7"), "21"},
                      ValueCase{"KeyMissingTakesFirstQuotedText",
                                "<?xml version=\"1.0\"?><current><temp value=\"21.7\"/></current>",
                                "1"},
                      ValueCase{"NoQuoteAfterKey", "<current>\"25\" temperature</current>", "0"},
                      ValueCase{"EmptyQuotes", "<temperature value=\"\"/>", "0"},
                      ValueCase{"EmptyBody", "", "0"},
                      ValueCase{"BeyondInt32", ServiceBody("3000000000"), "3000000000"}),
    [](const auto& info) { return info.param.name; });

// How a failed query ends: either the message box or an exception, and the Celsius field untouched.
struct ClickFailureCase {
  std::string name;
  std::optional<std::string> reply;  // nullopt: nobody listens on the port
  // The text of the message box, or nullopt when none may appear. Each case sets either this or
  // the error, not both.
  std::optional<std::string> message;
  std::optional<std::string> error;  // "{host}" stands for the server's host and port
  friend void PrintTo(const ClickFailureCase& c, std::ostream* os) { *os << c.name; }
};

class EnterCurrentTemperatureFailureTest : public EnterCurrentTemperatureTest,
                                           public ::testing::WithParamInterface<ClickFailureCase> {
};

TEST_P(EnterCurrentTemperatureFailureTest, LeavesTheCelsiusFieldAlone) {
  const ClickFailureCase& c = GetParam();
  std::string host;
  std::optional<std::string> error;
  if (c.reply) {
    // The server has to live through the click, so the click happens inside this block. The host
    // is copied out because the expected error needs it after the server is gone.
    FakeHttpServer server({Reply::Whole(*c.reply)});
    host = server.HostAndPort();
    error = Click(host);
  } else {
    const RefusingPort port;
    host = port.HostAndPort();
    error = Click(host);
  }
  // A copy, since the parameter is const and the port is known only at run time.
  std::optional<std::string> expectedError = c.error;
  if (expectedError) {
    const std::size_t at = expectedError->find("{host}");
    // 6 is the length of "{host}". Messages without the placeholder stay as they are.
    if (at != std::string::npos) expectedError->replace(at, 6, host);
  }
  // Compares the optionals themselves, so a case without an expected error also requires that no
  // QueryError left the handler.
  EXPECT_EQ(error, expectedError);
  if (c.message) {
    EXPECT_THAT(window.ShownMessages(), ElementsAre(*c.message));
  } else {
    EXPECT_THAT(window.ShownMessages(), IsEmpty());
  }
  EXPECT_EQ(window.Text(Field::Celsius), "30");
  // The text alone would miss a write that was undone or that entered the same 30, so the log must
  // not mention the field either. Other entries are allowed.
  EXPECT_THAT(window.log, Not(Contains(HasSubstr("celsius_field"))));
}

// Success codes other than 200 lead to the message box, even a 206 whose body holds a usable
// value. The 301 is not followed: like the 404 it ends in an exception carrying the status line.
// The last two cases arrive with status 200 and fail on the number: 1e400 is beyond a double,
// while 1e19 fits a double but not 64 bits, whose limit is about 9.22e18.
INSTANTIATE_TEST_SUITE_P(
    Failures, EnterCurrentTemperatureFailureTest,
    ::testing::Values(
        ClickFailureCase{"Created", "HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n",
                         "Fehler beim Abruf der Wetterdaten!", std::nullopt},
        ClickFailureCase{"NoContent", "HTTP/1.1 204 No Content\r\n\r\n",
                         "Fehler beim Abruf der Wetterdaten!", std::nullopt},
        ClickFailureCase{"PartialContentWithValue",
                         "HTTP/1.1 206 Partial Content\r\nContent-Length: 27\r\n\r\n"
                         "<temperature value=\"12.5\"/>",
                         "Fehler beim Abruf der Wetterdaten!", std::nullopt},
        ClickFailureCase{"MovedPermanently",
                         "HTTP/1.1 301 Moved Permanently\r\nLocation: /elsewhere\r\n\r\n",
                         std::nullopt, "HTTP/1.1 301 Moved Permanently"},
        ClickFailureCase{"NotFound", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n",
                         std::nullopt, "HTTP/1.1 404 Not Found"},
        ClickFailureCase{"ConnectionRefused", std::nullopt, std::nullopt,
                         "Keine Verbindung zu {host}: Verbindung abgelehnt"},
        ClickFailureCase{"Overflow", OkReply(ServiceBody("1e400")), std::nullopt,
                         "Floating point overflow"},
        ClickFailureCase{"BeyondInt64", OkReply(ServiceBody("1e19")), std::nullopt,
                         "Invalid floating point operation"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gw::weather
