// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The time limits of a connection, watched by one timer that is not set anew for every wait:
// each wait's own limit still holds, whether it is earlier or later than the one before it,
// and a connection in use is never closed for a limit of an earlier wait. Also reading: a
// header larger than one read, at once or in pieces, is read to its end.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <string>
#include <thread>

#include "fake_http_server.h"
#include "http_exchange.h"
#include "running_service.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;
using weather::testing::FakeHttpServer;
using namespace testing;

class SessionDeadline : public ::testing::Test {
 protected:
  // Every limit far away; a test brings the one it watches close.
  Settings Relaxed() {
    Settings settings = FastSettings(upstream_.HostAndPort());
    settings.server.idleTimeout = 30s;
    settings.server.requestTimeout = 30s;
    settings.server.writeTimeout = 30s;
    return settings;
  }

  FakeHttpServer upstream_{{}, 3s};
  LogLines log_;
};

// Requests keep coming, each well within the idle limit, for several times that limit.
TEST_F(SessionDeadline, KeepsAConnectionInUseBeyondTheFirstIdleLimit) {
  Settings settings = Relaxed();
  settings.server.idleTimeout = 300ms;
  const RunningService service(settings, log_.Log());
  Connection connection(service.Port());
  for (int i = 0; i < 8; ++i) {
    connection.Send(Get("/healthz"));
    const auto reply = connection.Read();
    ASSERT_TRUE(reply) << "closed after " << i << " requests";
    EXPECT_EQ(reply->status, 200U);
    std::this_thread::sleep_for(150ms);
  }
  EXPECT_TRUE(connection.ClosedWithin(2s)) << "still open when idle";
  EXPECT_TRUE(log_.Lines().empty()) << ::testing::PrintToString(log_.Lines());
}

// The header's limit is far earlier than the idle limit that ran before it.
TEST_F(SessionDeadline, ClosesASlowHeaderByItsOwnLimitAfterALongerIdleOne) {
  Settings settings = Relaxed();
  settings.server.requestTimeout = 200ms;
  const RunningService service(settings, log_.Log());
  Connection connection(service.Port());
  connection.Send(Get("/healthz"));
  ASSERT_TRUE(connection.Read());
  connection.Send("GET /healthz HTTP/1.1\r\nHo");
  EXPECT_TRUE(connection.ClosedWithin(1500ms));
  const auto lines = log_.AtLeast(1, 1s);
  ASSERT_EQ(lines.size(), 1U) << ::testing::PrintToString(lines);
  EXPECT_NE(lines[0].find("nicht rechtzeitig"), std::string::npos) << lines[0];
}

// A client that asks and asks but never reads: once the socket takes no more, the answer's
// write limit ends the connection.
TEST_F(SessionDeadline, ClosesAConnectionWhoseClientDoesNotRead) {
  Settings settings = Relaxed();
  settings.server.writeTimeout = 300ms;
  const RunningService service(settings, log_.Log());
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  socket.open(boost::asio::ip::tcp::v4());
  socket.set_option(boost::asio::socket_base::receive_buffer_size(4096));
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), service.Port()});
  // Each answer of /metrics is some kilobytes: together far more than both sockets hold.
  std::string requests;
  for (int i = 0; i < 2000; ++i) requests += Get("/metrics");
  boost::system::error_code ignored;
  boost::asio::write(socket, boost::asio::buffer(requests), ignored);
  const auto lines = log_.AtLeast(1, 3s);
  ASSERT_EQ(lines.size(), 1U) << ::testing::PrintToString(lines);
  EXPECT_NE(lines[0].find("schreiben"), std::string::npos) << lines[0];
}

// Empty lines before a request line begin no request (RFC 9112, 2.2): a kept-alive connection
// that gets nothing else is idle, and ends quietly at the idle limit, however often they come.
TEST_F(SessionDeadline, EmptyLinesKeepAConnectionNoLongerThanItsIdleLimit) {
  Settings settings = Relaxed();
  settings.server.idleTimeout = 300ms;
  const RunningService service(settings, log_.Log());
  Connection connection(service.Port());
  connection.Send(Get("/healthz") + "\r\n");
  ASSERT_TRUE(connection.Read());
  bool closed = false;
  // 10 s: far beyond the idle limit, well within the header limit and the request limit.
  for (int i = 0; i < 200 && !closed; ++i) {
    connection.Send("\r\n");
    closed = connection.ClosedWithin(50ms);
  }
  EXPECT_TRUE(closed) << "empty lines kept the connection";
  EXPECT_TRUE(log_.Lines().empty()) << ::testing::PrintToString(log_.Lines());
}

// Between two requests on one connection too, whether they come with the first or after it.
TEST_F(SessionDeadline, AnswersRequestsAfterEmptyLinesOnAKeptConnection) {
  const RunningService service(Relaxed(), log_.Log());
  Connection connection(service.Port());
  connection.Send(Get("/healthz") + "\r\n" + Get("/healthz") + "\r\n\r\n");
  for (int i = 0; i < 2; ++i) {
    const auto reply = connection.Read();
    ASSERT_TRUE(reply) << "reply " << i;
    EXPECT_EQ(reply->status, 200U);
    EXPECT_TRUE(reply->keepAlive);
  }
  connection.Send("\r\n");
  connection.Send(Get("/healthz"));
  const auto reply = connection.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "ok\n");
  EXPECT_TRUE(log_.Lines().empty()) << ::testing::PrintToString(log_.Lines());
}

// How a header cut anywhere reads is the parser's (unit/request_parser_test.cpp, every cut into
// two pieces and into single bytes); what the session adds is a header that outgrows one read,
// at once or in pieces that arrive apart.
struct PiecesCase {
  std::string name;
  std::vector<std::string> pieces;  // sent one after the other, a moment apart
  friend void PrintTo(const PiecesCase& c, std::ostream* os) { *os << c.name; }
};

class HeaderPieces : public SessionDeadline, public ::testing::WithParamInterface<PiecesCase> {};

TEST_P(HeaderPieces, AreReadToTheEndOfTheHeader) {
  const RunningService service(Relaxed(), log_.Log());
  Connection connection(service.Port());
  for (const std::string& piece : GetParam().pieces) {
    connection.Send(piece);
    std::this_thread::sleep_for(50ms);
  }
  const auto reply = connection.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200U);
  EXPECT_EQ(reply->body, "ok\n");
  EXPECT_TRUE(log_.Lines().empty()) << ::testing::PrintToString(log_.Lines());
}

const std::string kLongField = "Cookie: " + std::string(6000, 'c') + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    SessionReading, HeaderPieces,
    ::testing::Values(
        PiecesCase{"LargerThanOneRead",
                   {"GET /healthz HTTP/1.1\r\nHost: localhost\r\n" + kLongField + "\r\n"}},
        PiecesCase{"LargerThanOneReadInPieces",
                   {"GET /healthz HTTP/1.1\r\n" + kLongField, "Host: localhost\r\n\r\n"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gw::wetterdienst
