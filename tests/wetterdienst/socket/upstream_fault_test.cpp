// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The upstream misbehaving in every way a network and a server can, each row against the
// service with the program's own request: a time-out ends in 504, every other failure in 502,
// and a temperature appears only when the upstream really sent one. The program reads the
// value that arrives with its own extraction and rounding.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include "fake_http_server.h"
#include "forecast_body.h"
#include "http_exchange.h"
#include "running_service.h"
#include "weather/reply_text.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using weather::testing::FakeHttpServer;
using weather::testing::RefusingPort;
using weather::testing::Reply;
using namespace testing;

// Sent unchanged by each row, so rows differ only in what the upstream does. It asks for metric
// units, which is why a reading labelled °F counts as a failure further down.
constexpr char kQuery[] = "lat=50.833&lon=12.85&mode=xml&units=metric&lang=de";

struct Temperature {
  std::string text;  // the value text the program cuts out of the reply
};
struct Status {
  unsigned code;
  std::string reason;
};

// One row: what the upstream does and what the client must then see. An empty `reply` and a
// default `Reply{}` are different cases: the first runs no server at all, the second runs one that
// has nothing to send.
struct FaultCase {
  // Becomes the last part of the test's name, so it must be unique within its suite and hold only
  // letters, digits and underscores, as GoogleTest requires.
  std::string name;
  std::optional<Reply> reply;  // nullopt: nothing listens on the upstream's port
  // The alternative held picks the branch of the test: a Temperature demands 200 and that text, a
  // Status demands its code and reason and no temperature.
  std::variant<Temperature, Status> expected;
  // GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the
  // struct's raw bytes.
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

const Status kTimedOut{504, "Open-Meteo antwortet nicht rechtzeitig"};
const Status kBadGateway{502, "Keine Temperatur von Open-Meteo erhalten"};
// Shares its code with kBusy, so only the reason tells a used-up quota (upstream 429) from an
// overloaded upstream (upstream 503). The literal of kBusy is split after \xFC because the
// following b and e are hex digits and would otherwise be read as part of the escape.
const Status kSpent{503, "Open-Meteo-Kontingent aufgebraucht"};
// As the status line carries it: in Windows-1252, as the program reads it.
const Status kBusy{503,
                   "Open-Meteo ist \xFC"
                   "berlastet"};

class UpstreamFaults : public ::testing::TestWithParam<FaultCase> {
 protected:
  // Starts a new service for each call and ends it on return, after the reply has been copied out.
  // The caller must keep its upstream alive until then, as the service gets no more than its
  // address.
  static std::optional<HttpReply> Ask(const std::string& upstream) {
    const RunningService service(FastSettings(upstream));
    return Exchange(service.Port(), ProgramRequest(service.HostAndPort(), kQuery));
  }
};

TEST_P(UpstreamFaults, EndInTheirStatusAndNeverInAMadeUpTemperature) {
  const FaultCase& c = GetParam();
  std::optional<HttpReply> reply;
  // The upstream lives in its branch's block and so outlasts the whole exchange; `reply` is
  // declared outside so that it can be checked once the upstream is gone.
  if (c.reply) {
    FakeHttpServer upstream({*c.reply}, 3s);
    reply = Ask(upstream.HostAndPort());
  } else {
    const RefusingPort upstream;
    reply = Ask(upstream.HostAndPort());
  }
  // ASSERT leaves the test here; with EXPECT the lines below would dereference an empty optional.
  ASSERT_TRUE(reply.has_value()) << "no reply";
  if (const auto* temperature = std::get_if<Temperature>(&c.expected)) {
    EXPECT_EQ(reply->status, 200U) << reply->reason;
    // Compares text, not numbers, so the formatting is tested too: an upstream -0.0 must arrive as
    // "0" and 1e-3 as "0.001".
    EXPECT_EQ(weather::QuotedValueAfter(weather::ReplyText(reply->body), "temperature"),
              temperature->text);
  } else {
    const auto& status = std::get<Status>(c.expected);
    EXPECT_EQ(reply->status, status.code);
    EXPECT_EQ(reply->reason, status.reason);
    // The right status is not enough: the word must be absent from the body as well, or a client
    // that ignores the status could still pick up a value.
    EXPECT_EQ(reply->body.find("temperature"), std::string::npos) << reply->body;
  }
}

// Ends after a header line, without the blank line that closes the header. Callers add their
// length or encoding field and the blank line; SlowButInTime uses this to put its pause in the
// middle of the header.
std::string Head(const std::string& statusLine) {
  return "HTTP/1.1 " + statusLine + "\r\nContent-Type: application/json\r\n";
}

// TricklesPastTheTimeOut expects 504 although data keeps coming in 10 ms steps, so the limit has
// to cover the whole exchange and not each read. SlowButInTime shows that a single 100 ms pause
// must still fit. HeaderThenNothing and CutInTheBody both announce 300 bytes: waiting in vain for
// them is a 504, getting at most 120 is a 502.
INSTANTIATE_TEST_SUITE_P(
    Network, UpstreamFaults,
    ::testing::Values(
        FaultCase{"Refused", std::nullopt, kBadGateway},
        FaultCase{"ClosedWithoutReply", Reply{}, kBadGateway},
        FaultCase{"NeverAnswers", Reply::Silent(), kTimedOut},
        FaultCase{"TricklesPastTheTimeOut", Reply::Trickle(ForecastReply("5"), 10ms), kTimedOut},
        FaultCase{"HeaderThenNothing",
                  Reply{{Head("200 OK") + "Content-Length: 300\r\n\r\n"}, {}, true}, kTimedOut},
        FaultCase{"CutInTheBody",
                  Reply::Whole(Head("200 OK") + "Content-Length: 300\r\n\r\n" +
                               ForecastBody("5").substr(0, 120)),
                  kBadGateway},
        FaultCase{"SlowButInTime",
                  Reply::Pieces({Head("200 OK"),
                                 "Content-Length: " + std::to_string(ForecastBody("-3.5").size()) +
                                     "\r\n\r\n" + ForecastBody("-3.5")},
                                100ms),
                  Temperature{"-3.5"}}),
    [](const auto& info) { return info.param.name; });

// Only 429 and 503 from the upstream have a reason of their own; 500, 400 and 302 all become 502.
// NotHttp needs the `s` suffix: its fifth byte is a NUL, where a plain literal converted to
// std::string would end.
INSTANTIATE_TEST_SUITE_P(
    Statuses, UpstreamFaults,
    ::testing::Values(
        FaultCase{"ServerError", Reply::Whole(JsonReply("{}", "500 Internal Server Error")),
                  kBadGateway},
        FaultCase{"TooManyRequests",
                  Reply::Whole("HTTP/1.1 429 Too Many Requests\r\nRetry-After: 60\r\n"
                               "Content-Length: 0\r\n\r\n"),
                  kSpent},
        FaultCase{"Overloaded",
                  Reply::Whole(JsonReply(R"({"error":true,"reason":"The service is overloaded"})",
                                         "503 Service Unavailable")),
                  kBusy},
        FaultCase{"OpenMeteoRefusesThePosition",
                  Reply::Whole(JsonReply(R"({"error":true,"reason":"Latitude must be in range"})",
                                         "400 Bad Request")),
                  kBadGateway},
        FaultCase{"RedirectIsNotFollowed",
                  Reply::Whole("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\n"
                               "Content-Length: 0\r\n\r\n"),
                  kBadGateway},
        FaultCase{"NotHttp", Reply::Whole("\x16\x03\x01\x02\0garbage\r\n\r\n"s), kBadGateway}),
    [](const auto& info) { return info.param.name; });

// Here the body decides. 1e999 overflows a double, while 1e6 and -100.5 are finite but
// implausible. 54.5 would pass as a number, so only its unit gives Fahrenheit away. OverTheSizeCap
// puts 5000 blanks in a leading field and drops the forecast's own opening brace with substr(1),
// so that size is the fault and not the syntax.
INSTANTIATE_TEST_SUITE_P(
    Bodies, UpstreamFaults,
    ::testing::Values(FaultCase{"Garbage", Reply::Whole(JsonReply("<html>Wartung</html>")),
                                kBadGateway},
                      FaultCase{"Empty", Reply::Whole(JsonReply("")), kBadGateway},
                      FaultCase{
                          "MissingField",
                          Reply::Whole(JsonReply(R"({"current":{"time":"2024-01-31T14:15"}})")),
                          kBadGateway},
                      FaultCase{"ValueAsText", Reply::Whole(ForecastReply("\"12.5\"")),
                                kBadGateway},
                      FaultCase{"ValueNull", Reply::Whole(ForecastReply("null")), kBadGateway},
                      FaultCase{"NonFinite", Reply::Whole(ForecastReply("1e999")), kBadGateway},
                      FaultCase{"NaNIsNotJson", Reply::Whole(ForecastReply("NaN")), kBadGateway},
                      FaultCase{"Huge", Reply::Whole(ForecastReply("1e6")), kBadGateway},
                      FaultCase{"JustBeyondPlausible", Reply::Whole(ForecastReply("-100.5")),
                                kBadGateway},
                      FaultCase{"Fahrenheit", Reply::Whole(JsonReply(ForecastBody("54.5", "°F"))),
                                kBadGateway},
                      FaultCase{"OverTheSizeCap",
                                Reply::Whole(JsonReply(R"({"pad":")" + std::string(5000, ' ') +
                                                       R"(",)" + ForecastBody("5").substr(1))),
                                kBadGateway},
                      FaultCase{
                          "Chunked",
                          Reply::Whole(Head("200 OK") + "Transfer-Encoding: chunked\r\n\r\n" +
                                       "10\r\n" + ForecastBody("21.25").substr(0, 16) + "\r\n" +
                                       [] {
                                         // The first chunk holds 16 bytes, written "10" since
                                         // chunk sizes are hexadecimal; this one continues at byte
                                         // 16. The cut falls inside the JSON, so the value can be
                                         // read only if the chunks are joined without their
                                         // framing.
                                         const std::string rest = ForecastBody("21.25").substr(16);
                                         char size[16];
                                         // The size must match `rest` exactly, in hexadecimal
                                         // without a prefix: 200 bytes would be "c8".
                                         std::snprintf(size, sizeof size, "%zx", rest.size());
                                         // The zero-sized chunk and the blank line end the body;
                                         // without them the reply would count as incomplete.
                                         return std::string(size) + "\r\n" + rest + "\r\n0\r\n\r\n";
                                       }()),
                          Temperature{"21.25"}},
                      FaultCase{"WholeNumber", Reply::Whole(ForecastReply("12")),
                                Temperature{"12"}},
                      FaultCase{"NegativeZero", Reply::Whole(ForecastReply("-0.0")),
                                Temperature{"0"}},
                      FaultCase{"TinyValue", Reply::Whole(ForecastReply("1e-3")),
                                Temperature{"0.001"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gw::wetterdienst
