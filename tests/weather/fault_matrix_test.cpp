// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The button's handler against servers that misbehave in every way a network can: each row is one
// way a reply goes wrong (or oddly right), run end to end through EnterCurrentTemperature on a
// window wired to the model. Whatever happens, the three value fields and the model either follow a
// new value or keep theirs, the guard is off, nothing reaches a host other than the configured one,
// and the next ordinary query still works.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fake_http_server.h"
#include "wired_window.h"

namespace gw::weather {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::FakeHttpServer;
using testing::OkReply;
using testing::RefusingPort;
using testing::Reply;
using testing::ServiceBody;

// Small enough that no row waits long, large enough for every well-formed reply below.
constexpr auto kTotalTimeout = 400ms;
constexpr std::size_t kBodyCap = 512;

std::string WithLength(const std::string& head, const std::string& body) {
  return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// What one click must end in.
struct Outcome {
  enum Kind { kQueryError, kMessageBox, kNewValue } kind;
  std::string errorPart;     // kQueryError: a part of the error's message
  std::int32_t celsius = 0;  // kNewValue: the Celsius field and CelsiusValue
  std::int32_t fahrenheit =
      0;  // kNewValue: the scale field and ScaleValue (Fahrenheit is selected)

  friend void PrintTo(const Outcome& o, std::ostream* os) {
    switch (o.kind) {
      case kQueryError:
        *os << "QueryError containing \"" << o.errorPart << "\"";
        break;
      case kMessageBox:
        *os << "message box";
        break;
      case kNewValue:
        *os << o.celsius << " C / " << o.fahrenheit << " F";
        break;
    }
  }
};

Outcome Throws(std::string part) {
  return {Outcome::kQueryError, std::move(part)};
}
Outcome ShowsFetchFailed() {
  return {Outcome::kMessageBox, {}};
}
Outcome Enters(std::int32_t celsius, std::int32_t fahrenheit) {
  return {Outcome::kNewValue, {}, celsius, fahrenheit};
}

struct FaultCase {
  std::string name;
  std::optional<Reply> reply;  // nullopt: nothing listens on the port
  Outcome outcome;
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

// The fields and model values a click may change, taken together so a failure shows all of them.
struct Values {
  std::string edit5, edit6, edit7;
  std::int32_t celsius, scale, kelvin;
  bool updating;
  bool operator==(const Values&) const = default;
  friend void PrintTo(const Values& v, std::ostream* os) {
    *os << "celsius_field=" << v.edit5 << " scale_field=" << v.edit6 << " kelvin_field=" << v.edit7
        << " CelsiusValue=" << v.celsius << " ScaleValue=" << v.scale << " KelvinValue=" << v.kelvin
        << " Updating=" << v.updating;
  }
};

// Each row's server knows the address of a second, well-behaved one as "{decoy}" (for a
// redirection to another host); the decoy must never be asked.
std::string WithDecoy(std::string bytes, const std::string& decoy) {
  const std::string placeholder = "{decoy}";
  for (std::size_t at = bytes.find(placeholder); at != std::string::npos;
       at = bytes.find(placeholder, at + decoy.size())) {
    bytes.replace(at, placeholder.size(), decoy);
  }
  return bytes;
}

class FaultMatrixTest : public ::testing::TestWithParam<FaultCase>, public testing::WiredWindow {
 protected:
  static QueryOptions OptionsFor(const std::string& host) {
    QueryOptions options;
    options.host = host;
    options.connectTimeout = 300ms;
    options.totalTimeout = kTotalTimeout;
    options.maxBodyBytes = kBodyCap;
    return options;
  }

  std::optional<std::string> Click(const std::string& host) {
    return WiredWindow::Click(OptionsFor(host));
  }

  [[nodiscard]] Values Current() const {
    const ModelState& s = model.State();
    return {window.Text(Field::Celsius),
            window.Text(Field::Scale),
            window.Text(Field::Kelvin),
            s.CelsiusValue,
            s.ScaleValue,
            s.KelvinValue,
            s.Updating};
  }

  static Values Following(std::int32_t celsius, std::int32_t fahrenheit) {
    return {std::to_string(celsius),
            std::to_string(fahrenheit),
            std::to_string(celsius + 273),
            celsius,
            fahrenheit,
            celsius + 273,
            false};
  }
};

TEST_P(FaultMatrixTest, EndsClearlyAndLeavesTheProgramUsable) {
  const FaultCase& c = GetParam();
  const Values before = Current();
  ASSERT_EQ(before, Following(30, 86));

  FakeHttpServer decoy({Reply::Whole(OkReply(ServiceBody("99")))}, 2s);
  std::optional<std::string> error;
  if (c.reply) {
    Reply reply = *c.reply;
    for (std::string& piece : reply.pieces) piece = WithDecoy(piece, decoy.HostAndPort());
    FakeHttpServer server({reply}, 2s);
    error = Click(server.HostAndPort());
  } else {
    const RefusingPort port;
    error = Click(port.HostAndPort());
  }
  EXPECT_TRUE(decoy.Requests().empty()) << "a request went to another host";

  const Outcome& expected = c.outcome;
  if (expected.kind == Outcome::kQueryError) {
    ASSERT_TRUE(error.has_value()) << "no QueryError";
    EXPECT_NE(error->find(expected.errorPart), std::string::npos) << *error;
  } else {
    EXPECT_EQ(error, std::nullopt);
  }
  const std::vector<std::string> messages =
      expected.kind == Outcome::kMessageBox
          ? std::vector<std::string>{std::string(kFetchFailedMessage)}
          : std::vector<std::string>{};
  EXPECT_EQ(window.ShownMessages(), messages);
  EXPECT_EQ(Current(), expected.kind == Outcome::kNewValue
                           ? Following(expected.celsius, expected.fahrenheit)
                           : before);

  // Nothing of the failed query lingers: the next ordinary one goes through.
  FakeHttpServer good({Reply::Whole(OkReply(ServiceBody("-12.5")))}, 2s);
  EXPECT_EQ(Click(good.HostAndPort()), std::nullopt);
  EXPECT_EQ(Current(), Following(-12, 10));
  EXPECT_EQ(window.ShownMessages(), messages);
}

const std::string kOkHead = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n";
const std::string kChunkedHead = kOkHead + "Transfer-Encoding: chunked\r\n\r\n";

// An ordinary reply, sent one byte every 10 ms: about two seconds in all, far past the time-out.
Reply Trickling() {
  return Reply::Trickle(OkReply(ServiceBody("5")), 10ms);
}

Reply Holding(std::string bytes) {
  return {{std::move(bytes)}, {}, /*hold=*/true};
}

// A chunked reply whose chunks each fit under the cap but add up to more than it.
std::string ChunksOverTheCap() {
  std::string reply = kChunkedHead;
  const std::string chunk(200, 'x');
  for (int i = 0; i < 3; ++i) reply += "c8\r\n" + chunk + "\r\n";
  return reply + "0\r\n\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Connection, FaultMatrixTest,
    ::testing::Values(FaultCase{"Refused", std::nullopt, Throws("Verbindung abgelehnt")},
                      FaultCase{"ClosedAtOnce", Reply{}, Throws("ohne Antwort geschlossen")},
                      FaultCase{"ClosedInTheHeader", Reply::Whole(kOkHead + "Content-Le"),
                                Throws("vorzeitig geschlossen")},
                      FaultCase{"ClosedInALengthBody",
                                Reply::Whole(kOkHead +
                                             "Content-Length: 200\r\n\r\n<temperature value=\"1"),
                                Throws("vorzeitig geschlossen")},
                      FaultCase{"ContinueThenClosed", Reply::Whole("HTTP/1.1 100 Continue\r\n\r\n"),
                                Throws("ohne Antwort geschlossen")}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Framing, FaultMatrixTest,
    ::testing::Values(
        FaultCase{"NegativeChunkSize", Reply::Whole(kChunkedHead + "-1\r\nx\r\n0\r\n\r\n"),
                  Throws("Fehler beim Empfang der Antwort")},
        FaultCase{"ChunkSizeBeyond64Bits",
                  Reply::Whole(kChunkedHead + "10000000000000000\r\nx\r\n0\r\n\r\n"),
                  Throws("Fehler beim Empfang der Antwort")},
        FaultCase{"GarbageStatusLine", Reply::Whole("\x16\x03\x01\x02\0garbage\r\n\r\n"s),
                  Throws("keine gültige HTTP-Statuszeile")},
        FaultCase{"HeaderLineOfOneMebibyte",
                  Reply::Whole(kOkHead + "X-Filler: " + std::string(1 << 20, 'a') + "\r\n" +
                               "Content-Length: 0\r\n\r\n"),
                  Throws("HTTP-Kopf zu groß")},
        FaultCase{
            "Http10CloseDelimited",
            Reply::Whole("HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n" + ServiceBody("21.5")),
            Enters(22, 72)}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Bounds, FaultMatrixTest,
    ::testing::Values(
        FaultCase{"ChunkedBodyNeverEnds", Holding(kChunkedHead + "5\r\nhello\r\n"),
                  Throws("Zeitüberschreitung: keine vollständige Antwort")},
        FaultCase{"TricklesPastTheTimeOut", Trickling(),
                  Throws("Zeitüberschreitung: keine vollständige Antwort")},
        // The announced length alone must end it: no waiting for bytes that would not be kept.
        FaultCase{"AnnouncedLengthOverTheCap",
                  Holding(kOkHead + "Content-Length: 1073741824\r\n\r\n<temperature"),
                  Throws("zu groß (mehr als 512 Bytes)")},
        FaultCase{"ChunksAddUpOverTheCap", Reply::Whole(ChunksOverTheCap()),
                  Throws("zu groß (mehr als 512 Bytes)")}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Statuses, FaultMatrixTest,
    ::testing::Values(FaultCase{"RedirectToAnotherHost",
                                Reply::Whole("HTTP/1.1 302 Found\r\nLocation: "
                                             "http://{decoy}/data/2.5/weather?lat=1&lon=2\r\n"
                                             "Content-Length: 0\r\n\r\n"),
                                Throws("HTTP/1.1 302 Found")},
                      FaultCase{
                          "AcceptedWithAValue",
                          Reply::Whole(WithLength("HTTP/1.1 202 Accepted\r\n", ServiceBody("5"))),
                          ShowsFetchFailed()}),
    [](const auto& info) { return info.param.name; });

// The reply text ends at a NUL: digits of the value before it still count (the quoted text then
// runs to the end of the text), while a NUL before the key leaves no quoted text at all, so 0.
INSTANTIATE_TEST_SUITE_P(
    Bodies, FaultMatrixTest,
    ::testing::Values(
        FaultCase{"NulInsideTheValue",
                  Reply::Whole(OkReply(ServiceBody("-2\0"s
                                                   "9.5"))),
                  Enters(-2, 28)},
        FaultCase{"NulBeforeTheKey",
                  Reply::Whole(OkReply("<current>\0<temperature value=\"17.5\"/></current>"s)),
                  Enters(0, 32)},
        FaultCase{
            "Utf8WithUmlauts",
            Reply::Whole(OkReply("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<current><city "
                                 "name=\"Görlitz\"/><weather value=\"Schneeschauer über Zittau\"/>"
                                 "<temperature value=\"-3.5\" min=\"-5\" max=\"-1\" unit=\"°C\"/>"
                                 "<feels_like value=\"Äußerst kühl\"/></current>")),
            Enters(-4, 25)}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gw::weather
