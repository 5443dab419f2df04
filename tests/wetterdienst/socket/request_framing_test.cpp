// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Requests whose body length is unclear (RFC 9112, 6.1 and 6.3), each followed by bytes that
// would read as a second request if the body were taken for empty: the service answers once,
// with the status RFC 9112 gives, and closes, so that the body never passes for a request of
// its own (request smuggling). A request with a clear body gets its answer and a close too,
// as the service never reads a body.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "fake_http_server.h"
#include "http_exchange.h"
#include "running_service.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;
using weather::testing::FakeHttpServer;
using namespace testing;

// What a front end that frames by another rule would pass on as a second request.
constexpr char kSmuggled[] = "GET /metrics HTTP/1.1\r\nHost: localhost\r\n\r\n";

struct FramingCase {
  std::string name;
  std::string fields;  // header fields after the request line and Host
  unsigned status;
  std::string reason;
  std::string version = "HTTP/1.1";
  friend void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }
};

class RequestFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(RequestFraming, AnswersOnceAndCloses) {
  const FramingCase& c = GetParam();
  FakeHttpServer upstream({}, 3s);
  LogLines log;
  const RunningService service(FastSettings(upstream.HostAndPort()), log.Log());
  Connection connection(service.Port());
  connection.Send("GET /healthz " + c.version + "\r\nHost: localhost\r\n" + c.fields + "\r\n" +
                  kSmuggled);
  const auto reply = connection.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, c.status);
  EXPECT_EQ(reply->reason, c.reason);
  EXPECT_FALSE(reply->keepAlive);
  EXPECT_FALSE(connection.Read(300ms)) << "the body was answered as a request";
  EXPECT_TRUE(connection.ClosedWithin(3s));
  if (c.status != 200) {
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1U) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find(std::to_string(c.status)), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("127.0.0.1"), std::string::npos) << lines[0];
  }
}

const std::string kBody = std::to_string(sizeof kSmuggled - 1);

INSTANTIATE_TEST_SUITE_P(
    TransferEncoding, RequestFraming,
    ::testing::Values(
        FramingCase{"ChunkedThenIdentity", "Transfer-Encoding: chunked, identity\r\n", 400,
                    "Fehlerhafte HTTP-Anfrage"},
        FramingCase{"IdentityAlone", "Transfer-Encoding: identity\r\n", 400,
                    "Fehlerhafte HTTP-Anfrage"},
        FramingCase{"NotQuiteChunked", "Transfer-Encoding: xchunked\r\n", 400,
                    "Fehlerhafte HTTP-Anfrage"},
        FramingCase{"ChunkedInAnEarlierField",
                    "Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n", 400,
                    "Fehlerhafte HTTP-Anfrage"},
        FramingCase{"ChunkedTwice", "Transfer-Encoding: chunked, chunked\r\n", 400,
                    "Fehlerhafte HTTP-Anfrage"},
        FramingCase{"Empty", "Transfer-Encoding: \r\n", 400, "Fehlerhafte HTTP-Anfrage"},
        FramingCase{"InHttp10", "Transfer-Encoding: chunked\r\n", 400, "Fehlerhafte HTTP-Anfrage",
                    "HTTP/1.0"},
        FramingCase{"UnknownCodingBeforeChunked", "Transfer-Encoding: gzip, chunked\r\n", 501,
                    "Unbekannte Transfer-Kodierung"},
        FramingCase{"Chunked", "Transfer-Encoding: Chunked\r\n", 200, "OK"},
        FramingCase{"ChunkedWithAParameter", "Transfer-Encoding: chunked;x=1\r\n", 200, "OK"}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    ContentLength, RequestFraming,
    ::testing::Values(
        FramingCase{"ChunkedAndContentLength",
                    "Transfer-Encoding: chunked\r\nContent-Length: " + kBody + "\r\n", 400,
                    "Fehlerhafte HTTP-Anfrage"},
        FramingCase{"ContentLengthAndIdentity",
                    "Content-Length: " + kBody + "\r\nTransfer-Encoding: identity\r\n", 400,
                    "Fehlerhafte HTTP-Anfrage"},
        FramingCase{"IdentityAndContentLength",
                    "Transfer-Encoding: identity\r\nContent-Length: " + kBody + "\r\n", 400,
                    "Fehlerhafte HTTP-Anfrage"},
        FramingCase{"TwoThatDisagree", "Content-Length: 0\r\nContent-Length: " + kBody + "\r\n",
                    400, "Fehlerhafte HTTP-Anfrage"},
        FramingCase{"AListThatDisagrees", "Content-Length: " + kBody + ", 0\r\n", 400,
                    "Fehlerhafte HTTP-Anfrage"},
        FramingCase{"TwoThatAgree",
                    "Content-Length: " + kBody + "\r\nContent-Length: " + kBody + "\r\n", 200,
                    "OK"},
        FramingCase{"One", "Content-Length: " + kBody + "\r\n", 200, "OK"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gw::wetterdienst
