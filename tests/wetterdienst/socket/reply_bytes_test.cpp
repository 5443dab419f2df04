// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The service's replies byte for byte, only the Date value aside: the order and spelling of
// the header fields, Content-Length with and without a body (HEAD), "Connection: close" exactly
// when the connection ends, and pipelined requests answered in order. The program and other
// clients have only ever seen these bytes; a reply put together in another way must not differ.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <regex>
#include <string>

#include "fake_http_server.h"
#include "forecast_body.h"
#include "http_exchange.h"
#include "running_service.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;
using weather::testing::FakeHttpServer;
using weather::testing::Reply;
using namespace testing;

constexpr char kWeather[] = "/data/2.5/weather?lat=50.833&lon=12.85";
constexpr char kClose[] = "Connection: close\r\n";

constexpr char kXmlHead[] =
    "HTTP/1.1 200 OK\r\nServer: gradwandler-wetterdienst\r\nDate: {date}\r\n"
    "Content-Type: application/xml; charset=utf-8\r\nContent-Length: 286\r\n";
constexpr char kXmlBody[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<current>\n"
    "  <position lat=\"50.83\" lon=\"12.85\"/>\n"
    "  <temperature value=\"12.5\" unit=\"celsius\"/>\n"
    "  <lastupdate value=\"2024-01-31T14:15Z\"/>\n"
    "  <credit href=\"https://open-meteo.com/\" license=\"CC BY 4.0\">"
    "Weather data by Open-Meteo.com</credit>\n</current>\n";
constexpr char kHealthHead[] =
    "HTTP/1.1 200 OK\r\nServer: gradwandler-wetterdienst\r\nDate: {date}\r\n"
    "Content-Type: text/plain; charset=utf-8\r\nContent-Length: 3\r\n";

// A refusal: its status and reason, the reason again as the body.
// The body is the reason in UTF-8; the status line has it in Windows-1252 (`lineReason`, where
// it differs), as the program reads a status line.
std::string RefusalBytes(const std::string& status, const std::string& reason,
                         const std::string& extraFields = {}, const std::string& lineReason = {}) {
  return "HTTP/1.1 " + status + " " + (lineReason.empty() ? reason : lineReason) +
         "\r\nServer: gradwandler-wetterdienst\r\nDate: {date}\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n" +
         extraFields + "Content-Length: " + std::to_string(reason.size() + 1) + "\r\n" + kClose +
         "\r\n" + reason + "\n";
}

std::string Request(const std::string& method, const std::string& target,
                    const std::string& fields = {}, const std::string& version = "HTTP/1.1") {
  return method + " " + target + " " + version + "\r\nHost: localhost\r\n" + fields + "\r\n";
}

// Every Date value, checked for its form, as "{date}".
std::string WithoutDates(const std::string& bytes) {
  static const std::regex kDate(
      "Date: [A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} "
      "[0-9]{2}:[0-9]{2}:[0-9]{2} GMT\r\n");
  return std::regex_replace(bytes, kDate, "Date: {date}\r\n");
}

struct BytesCase {
  std::string name;
  std::string requests;  // sent at once; the last ends the connection
  std::string replies;   // everything the service sends until it closes
  friend void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }
};

class ReplyBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(ReplyBytes, AreThoseTheProgramKnows) {
  const BytesCase& c = GetParam();
  FakeHttpServer upstream({Reply::Whole(ForecastReply("12.5"))}, 3s);
  Settings settings = FastSettings(upstream.HostAndPort());
  settings.service.rate = {.perSecond = 0.5, .burst = 3, .maxClients = 10};
  const RunningService service(settings);
  Connection connection(service.Port());
  connection.Send(c.requests);
  const auto bytes = connection.ReadUntilClosed();
  ASSERT_TRUE(bytes) << "still open";
  EXPECT_EQ(WithoutDates(*bytes), c.replies);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ReplyBytes,
    ::testing::Values(
        BytesCase{
            "KeptAliveThenClosed", Request("GET", kWeather) + Request("GET", kWeather, kClose),
            std::string(kXmlHead) + "\r\n" + kXmlBody + kXmlHead + kClose + "\r\n" + kXmlBody},
        BytesCase{"Head", Request("HEAD", kWeather) + Request("HEAD", kWeather, kClose),
                  std::string(kXmlHead) + "\r\n" + kXmlHead + kClose + "\r\n"},
        BytesCase{"Http10", Request("GET", kWeather, "", "HTTP/1.0"),
                  std::string(kXmlHead) + kClose + "\r\n" + kXmlBody},
        BytesCase{"Http10KeptAlive",
                  Request("GET", "/healthz", "Connection: keep-alive\r\n", "HTTP/1.0") +
                      Request("GET", "/healthz", kClose),
                  std::string(kHealthHead) + "\r\nok\n" + kHealthHead + kClose + "\r\nok\n"},
        BytesCase{"HeadOfARefusal", Request("HEAD", "/nope", kClose),
                  "HTTP/1.1 404 Nicht gefunden\r\nServer: gradwandler-wetterdienst\r\n"
                  "Date: {date}\r\nContent-Type: text/plain; charset=utf-8\r\n"
                  "Content-Length: 15\r\nConnection: close\r\n\r\n"},
        BytesCase{"RateLimited",
                  Request("GET", kWeather) + Request("GET", kWeather) + Request("GET", kWeather) +
                      Request("GET", kWeather, kClose),
                  std::string(kXmlHead) + "\r\n" + kXmlBody + kXmlHead + "\r\n" + kXmlBody +
                      kXmlHead + "\r\n" + kXmlBody +
                      RefusalBytes("429", "Zu viele Anfragen", "Retry-After: 2\r\n")}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Refusals, ReplyBytes,
    ::testing::Values(
        BytesCase{"NotFound", Request("GET", "/nope", kClose),
                  RefusalBytes("404", "Nicht gefunden")},
        BytesCase{"Method", Request("PUT", "/metrics", kClose),
                  RefusalBytes("405", "Methode nicht erlaubt", "Allow: GET, HEAD\r\n")},
        BytesCase{"Query", Request("GET", std::string(kWeather) + "&lat=1", kClose),
                  RefusalBytes("400", "Breite ist mehrfach angegeben")},
        BytesCase{"QueryWithoutLongitude",
                  Request("GET", "/data/2.5/weather?lat=1&mode=xml&units=metric&lang=de", kClose),
                  RefusalBytes("400", "Länge fehlt", {}, "L\xE4nge fehlt")},
        BytesCase{"BodyLengthUnclear",
                  Request("GET", "/healthz", "Transfer-Encoding: identity\r\n") +
                      Request("GET", "/healthz"),
                  RefusalBytes("400", "Fehlerhafte HTTP-Anfrage")},
        BytesCase{"UnknownCoding",
                  Request("HEAD", "/healthz", "Transfer-Encoding: gzip, chunked\r\n"),
                  RefusalBytes("501", "Unbekannte Transfer-Kodierung")},
        BytesCase{"HeaderTooLong",
                  Request("GET", "/healthz", "Cookie: " + std::string(9000, 'c') + "\r\n"),
                  RefusalBytes("431", "Anfragekopf zu lang")},
        BytesCase{"NotHttp", "\x16\x03\x01\x02garbage\r\n\r\n",
                  RefusalBytes("400", "Fehlerhafte HTTP-Anfrage")},
        BytesCase{"WithABody", Request("GET", "/healthz", "Content-Length: 2\r\n") + "ab",
                  std::string(kHealthHead) + kClose + "\r\nok\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gw::wetterdienst
