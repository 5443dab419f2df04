// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the server keeps of a request's header: a head reused for the next request keeps
// nothing of the last one, and whether the client wants its connection kept, by version and
// Connection fields.
#include <gtest/gtest.h>

#include <boost/asio/buffer.hpp>
#include <ostream>
#include <string>

#include "wetterdienst/request_parser.h"

namespace gw::wetterdienst {
namespace {

// Parses `text`, a whole header, into `head`.
void Parse(const std::string& text, RequestHead& head) {
  RequestParser parser(head);
  boost::beast::error_code ec;
  parser.put(boost::asio::buffer(text), ec);
  ASSERT_FALSE(ec) << ec.message() << " in " << text;
  ASSERT_TRUE(parser.is_header_done()) << text;
}

void ExpectSame(const RequestHead& a, const RequestHead& b) {
  EXPECT_EQ(a.method, b.method);
  EXPECT_EQ(a.target, b.target);
  EXPECT_EQ(a.version, b.version);
  EXPECT_EQ(a.hasConnection, b.hasConnection);
  EXPECT_EQ(a.connection, b.connection);
  EXPECT_EQ(a.hasTransferEncoding, b.hasTransferEncoding);
  EXPECT_EQ(a.transferEncoding, b.transferEncoding);
  EXPECT_EQ(a.hasContentLength, b.hasContentLength);
  EXPECT_EQ(a.marks.hostFields, b.marks.hostFields);
  EXPECT_EQ(a.marks.host, b.marks.host);
  EXPECT_EQ(a.marks.origin, b.marks.origin);
  EXPECT_EQ(a.marks.secFetchSite, b.marks.secFetchSite);
  EXPECT_EQ(a.marks.secFetchSiteValue, b.marks.secFetchSiteValue);
}

// A connection's head is reused from request to request: a mark left over from the last one
// would refuse the next (Origin), or let a web page's request pass as the program's.
TEST(RequestParser, AReusedHeadKeepsNothingOfTheLastRequest) {
  const std::string plain = "GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n";
  RequestHead reused;
  Parse(
      "HEAD /x?lat=1 HTTP/1.0\r\nHost: a.example\r\nHost: b.example\r\nOrigin: "
      "http://a.example\r\nSec-Fetch-Site: cross-site\r\nConnection: keep-alive\r\n"
      "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
      reused);
  EXPECT_EQ(reused.marks.hostFields, 2U);
  EXPECT_EQ(reused.marks.host, "a.example");
  EXPECT_EQ(reused.marks.secFetchSiteValue, "cross-site");
  Parse(plain, reused);
  RequestHead fresh;
  Parse(plain, fresh);
  ExpectSame(reused, fresh);
}

struct KeepAliveCase {
  std::string name;
  std::string version;
  std::string fields;
  bool keepAlive;
  friend void PrintTo(const KeepAliveCase& c, std::ostream* os) { *os << c.name; }
};

class KeepAlive : public ::testing::TestWithParam<KeepAliveCase> {};

TEST_P(KeepAlive, FollowsTheVersionAndEveryConnectionField) {
  const KeepAliveCase& c = GetParam();
  RequestHead head;
  Parse("GET / " + c.version + "\r\nHost: localhost\r\n" + c.fields + "\r\n", head);
  EXPECT_EQ(head.KeepAlive(), c.keepAlive);
}

INSTANTIATE_TEST_SUITE_P(
    RequestParser, KeepAlive,
    ::testing::Values(
        KeepAliveCase{"Http11", "HTTP/1.1", "", true},
        KeepAliveCase{"Http11Close", "HTTP/1.1", "Connection: close\r\n", false},
        KeepAliveCase{"Http11CloseInAList", "HTTP/1.1", "Connection: Upgrade, CLOSE\r\n", false},
        KeepAliveCase{"Http11CloseInASecondField", "HTTP/1.1",
                      "Connection: keep-alive\r\nConnection: close\r\n", false},
        KeepAliveCase{"Http11ATokenThatOnlyBeginsWithClose", "HTTP/1.1", "Connection: closed\r\n",
                      true},
        KeepAliveCase{"Http10", "HTTP/1.0", "", false},
        KeepAliveCase{"Http10KeepAlive", "HTTP/1.0", "Connection: Keep-Alive\r\n", true},
        KeepAliveCase{"Http10KeepAliveInASecondField", "HTTP/1.0",
                      "Connection: foo\r\nConnection: keep-alive\r\n", true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gw::wetterdienst
