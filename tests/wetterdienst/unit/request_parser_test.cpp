// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the server keeps of a request's header: a head reused for the next request keeps
// nothing of the last one, and whether the client wants its connection kept, by version and
// Connection fields. How the bytes of a request line and its field lines are read, where the
// service is stricter than Beast or more lenient: the same verdict whichever pieces the bytes
// arrive in.
#include <gtest/gtest.h>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "wetterdienst/http/request_parser.h"

namespace gw::wetterdienst {
namespace {

// Parses `text`, a whole header, into `head`.
void Parse(const std::string& text, RequestHead& head) {
  RequestParser parser(head);
  boost::beast::error_code ec;
  parser.Put(boost::asio::buffer(text), ec);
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

namespace http = boost::beast::http;

// What a parser makes of `pieces`, given to it one after the other as a connection reads
// them: each time what is left over of the last ones, and the next piece.
struct Verdict {
  boost::beast::error_code ec;
  std::size_t used = 0;  // of all the pieces' bytes
};
Verdict ParseInPieces(const std::vector<std::string>& pieces, RequestHead& head,
                      std::size_t headerLimit = RequestParser::kDefaultHeaderLimit) {
  RequestParser parser(head, headerLimit);
  std::string pending;
  Verdict verdict;
  for (const std::string& piece : pieces) {
    pending += piece;
    const std::size_t used = parser.Put(boost::asio::buffer(pending), verdict.ec);
    verdict.used += used;
    pending.erase(0, used);
    if (verdict.ec != http::error::need_more) break;
  }
  return verdict;
}

// Every way of cutting `text` into two pieces, and into single bytes.
std::vector<std::vector<std::string>> Cuts(const std::string& text) {
  std::vector<std::vector<std::string>> cuts{{text}};
  for (std::size_t at = 1; at < text.size(); ++at) {
    cuts.push_back({text.substr(0, at), text.substr(at)});
  }
  std::vector<std::string> bytes;
  for (const char c : text) bytes.emplace_back(1, c);
  cuts.push_back(bytes);
  return cuts;
}

struct SyntaxCase {
  std::string name;
  std::string request;  // what the client sends
  http::error verdict;  // need_more standing for a whole header, read without fault
  std::string target = "/healthz";
  friend void PrintTo(const SyntaxCase& c, std::ostream* os) { *os << c.name; }
};

class RequestSyntax : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(RequestSyntax, HasOneVerdictInAnyPieces) {
  const SyntaxCase& c = GetParam();
  for (const std::vector<std::string>& pieces : Cuts(c.request)) {
    RequestHead head;
    const Verdict verdict = ParseInPieces(pieces, head);
    const std::string cut = pieces.size() == 2 ? " cut after " + std::to_string(pieces[0].size())
                                               : " in " + std::to_string(pieces.size()) + " pieces";
    if (c.verdict == http::error::need_more) {
      ASSERT_FALSE(verdict.ec) << verdict.ec.message() << cut;
      EXPECT_EQ(head.target, c.target) << cut;
      // All of it used up, the empty lines before the request line too: nothing is left to
      // pass for the start of a next request.
      EXPECT_EQ(verdict.used, c.request.size()) << cut;
    } else {
      EXPECT_EQ(verdict.ec, c.verdict) << verdict.ec.message() << cut;
    }
  }
}

const std::string kRequestLine = "GET /healthz HTTP/1.1\r\n";
const std::string kHeader = kRequestLine + "Host: localhost\r\n\r\n";

// RFC 9112, 2.2: a server SHOULD ignore at least one empty line (CRLF) before the request line.
// Line ends are CRLF throughout the service's reading (a bare LF ends no line), so a bare LF
// there is a malformed request line as anywhere else.
INSTANTIATE_TEST_SUITE_P(
    EmptyLinesFirst, RequestSyntax,
    ::testing::Values(SyntaxCase{"None", kHeader, http::error::need_more},
                      SyntaxCase{"One", "\r\n" + kHeader, http::error::need_more},
                      SyntaxCase{"Several", "\r\n\r\n\r\n" + kHeader, http::error::need_more},
                      SyntaxCase{"BareLf", "\n" + kHeader, http::error::bad_method},
                      SyntaxCase{"CrAlone", "\r" + kHeader, http::error::bad_method},
                      SyntaxCase{"Blank", " \r\n" + kHeader, http::error::bad_method}),
    [](const auto& info) { return info.param.name; });

// RFC 9112, 3.2: the request-target is made of visible ASCII (RFC 3986's characters); a
// fragment is never sent (RFC 9110, 7.1). Beast also takes 0x80 and up, and "#".
INSTANTIATE_TEST_SUITE_P(
    Targets, RequestSyntax,
    ::testing::Values(
        SyntaxCase{"EveryOtherVisibleCharacter",
                   "GET /!$&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~ HTTP/1.1\r\nHost: x\r\n\r\n",
                   http::error::need_more, "/!$&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~"},
        SyntaxCase{"Fragment", "GET /healthz#top HTTP/1.1\r\nHost: x\r\n\r\n",
                   http::error::bad_target},
        SyntaxCase{"Utf8", "GET /healthz\xC3\xA4 HTTP/1.1\r\nHost: x\r\n\r\n",
                   http::error::bad_target},
        SyntaxCase{"HighByte", "GET /\xFF HTTP/1.1\r\nHost: x\r\n\r\n", http::error::bad_target},
        SyntaxCase{"Delete", "GET /\x7F HTTP/1.1\r\nHost: x\r\n\r\n", http::error::bad_target},
        SyntaxCase{"Control", "GET /\x01 HTTP/1.1\r\nHost: x\r\n\r\n", http::error::bad_target},
        SyntaxCase{"Tab", "GET /\t HTTP/1.1\r\nHost: x\r\n\r\n", http::error::bad_target}),
    [](const auto& info) { return info.param.name; });

// RFC 9112, 5.2: a field line beginning with a space or a tab continues the one before
// (obs-fold); a server MAY reject the message with 400, and does. RFC 9112, 2.2: whitespace
// between the request line and the first field line is rejected too.
INSTANTIATE_TEST_SUITE_P(
    FieldLines, RequestSyntax,
    ::testing::Values(
        SyntaxCase{"FoldedBySpace", kRequestLine + "Host: localhost\r\nX-A: a\r\n b\r\n\r\n",
                   http::error::bad_field},
        SyntaxCase{"FoldedByTab", kRequestLine + "Host: localhost\r\nX-A: a\r\n\tb\r\n\r\n",
                   http::error::bad_field},
        SyntaxCase{"FoldedHost", kRequestLine + "Host:\r\n localhost\r\n\r\n",
                   http::error::bad_field},
        SyntaxCase{"FoldAfterTheLastField", kRequestLine + "Host: localhost\r\n \r\n\r\n",
                   http::error::bad_field},
        SyntaxCase{"BlankBeforeTheFirstField", kRequestLine + " Host: localhost\r\n\r\n",
                   http::error::bad_field},
        SyntaxCase{"BlanksWithinAndAroundValues",
                   kRequestLine + "Host: \t localhost \t\r\nX-A: a  b\r\n\r\n",
                   http::error::need_more}),
    [](const auto& info) { return info.param.name; });

// What follows the header is no field line: a body, or the next request, beginning with a
// blank is no fold.
TEST(RequestSyntax, ReadsNothingAfterTheHeaderAsAFieldLine) {
  for (const std::string& after : {std::string(" body"), std::string("\t"), std::string(" \r\n")}) {
    for (const std::vector<std::string>& pieces : Cuts(kHeader + after)) {
      RequestHead head;
      const Verdict verdict = ParseInPieces(pieces, head);
      EXPECT_FALSE(verdict.ec) << verdict.ec.message();
      EXPECT_LE(verdict.used, kHeader.size());
    }
  }
}

// Empty lines count against the header limit: a client sending nothing else is told 431
// once it has sent the limit's worth, however it sends them.
TEST(RequestSyntax, EmptyLinesCountAgainstTheHeaderLimit) {
  constexpr std::size_t kLimit = 256;
  std::string blank;
  while (blank.size() < kLimit) blank += "\r\n";
  for (const auto& pieces :
       {std::vector<std::string>{blank}, std::vector<std::string>(kLimit / 2, "\r\n")}) {
    RequestHead head;
    EXPECT_EQ(ParseInPieces(pieces, head, kLimit).ec, http::error::header_limit);
  }
  // Those before the request line and the header itself together: a header within the limit
  // on its own is beyond it after them.
  const std::string header =
      "GET / HTTP/1.1\r\nHost: localhost\r\nX: " + std::string(150, 'x') + "\r\n\r\n";
  for (const std::size_t lines : {0, 50}) {
    std::string sent;
    for (std::size_t i = 0; i < lines; ++i) sent += "\r\n";
    RequestHead head;
    const Verdict verdict = ParseInPieces({sent + header}, head, kLimit);
    EXPECT_EQ(verdict.ec, lines == 0 ? boost::beast::error_code() : http::error::header_limit)
        << lines << " empty lines";
  }
}

}  // namespace
}  // namespace gw::wetterdienst
