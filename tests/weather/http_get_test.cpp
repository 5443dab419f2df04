// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// One GET against a scripted loopback server: how the reply is framed and read, which statuses
// are refused with their status line, and how network failures and bounds end a request.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fake_http_server.h"
#include "weather/http_get.h"
#include "weather/query_error.h"

namespace gw::weather {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::FakeHttpServer;
using testing::RefusingPort;
using testing::Reply;

// Starts with a slash so that it can be appended straight to a host and port when a test builds
// its URL.
constexpr std::string_view kPath = "/data/2.5/weather?lat=50.833&lon=12.85";

// Generous limits: a test that hits them has failed anyway. Cases about the limits set their own.
struct Limits {
  // Shorter than the total limit, so that a connection that hangs would end as a connection
  // failure and not as a missing reply.
  std::chrono::milliseconds connectTimeout = 2s;
  std::chrono::milliseconds totalTimeout = 4s;
  // 1 << 20 is 1,048,576 bytes, far above the longest body scripted here (100 bytes), so the cap
  // matters only in the cases that lower it.
  std::size_t maxBodyBytes = 1 << 20;
  // Selects which message a refused connection gets: false gives the general one, true gives the
  // text in kServiceMissing.
  bool builtInService = false;
};

// Sets neither peerCheck nor whileWaiting. The tests of those two callbacks therefore fill in the
// request themselves instead of going through this helper.
HttpReply Get(const std::string& host, const Limits& limits = {}) {
  // A named string outlives the HttpGet call, even if the request merely refers to it.
  const std::string url = "http://" + host + std::string(kPath);
  // The host goes in twice, inside the URL and on its own. The expected messages name it without
  // the path, as in "Keine Antwort von {host}".
  return HttpGet({.url = url,
                  .host = host,
                  .connectTimeout = limits.connectTimeout,
                  .totalTimeout = limits.totalTimeout,
                  .maxBodyBytes = limits.maxBodyBytes,
                  .builtInService = limits.builtInService});
}

// The message of the QueryError that a request ends in, or nullopt when it succeeds.
std::optional<std::string> FailureOf(const std::string& host, const Limits& limits = {}) {
  // Only QueryError counts as a failure to report. An exception of another type passes through,
  // and GoogleTest fails the test with it.
  try {
    (void)Get(host, limits);
  } catch (const QueryError& e) {
    // The text is copied into the returned string here, because what() points into an exception
    // that is gone once the handler ends.
    return e.what();
  }
  // An empty optional equals no string, so a request that succeeds unexpectedly fails the
  // EXPECT_EQ of the calling test.
  return std::nullopt;
}

// A scripted reply with the status and body that HttpGet must make of it. Each row of this table
// is a success; refusals and failures have tables of their own.
struct FramingCase {
  std::string name;
  Reply reply;
  long status;
  // Compared byte for byte. A std::string can hold the NUL bytes that some rows contain.
  std::string body;
  // GoogleTest finds PrintTo by argument-dependent lookup. Without it a failing case would be
  // shown as a raw dump of the object's bytes instead of its name.
  friend void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }
};

// Has no members of its own; TestWithParam supplies GetParam, and the distinct class name ties the
// tests to their table of cases.
class ReplyFramingTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(ReplyFramingTest, ReadsTheBodyUnchanged) {
  // A fresh server for each case, scripted with this one reply, so no connection or count carries
  // over from one row to the next.
  FakeHttpServer server({GetParam().reply});
  const HttpReply reply = Get(server.HostAndPort());
  EXPECT_EQ(reply.status, GetParam().status);
  EXPECT_EQ(reply.body, GetParam().body);
  // Shows that the reply was accepted at the first attempt. This also holds for ContinueThenOk,
  // where two status lines arrive in answer to a single request.
  EXPECT_EQ(server.Requests().size(), 1U);
}

// Literals with the s suffix carry their NUL bytes; a plain literal would be cut at the first one.
// The ContentLength body counts 8 bytes: a, NUL, CR, quote, b, quote, LF, B0. Chunk sizes are
// hexadecimal and not part of the body: 5 and 6 bytes join to "hello world". InPieces cuts inside
// the status line, a header value, the chunk data and the closing line end, so the reader may not
// rely on where a read stops. Case names become part of the test names, so they must be unique and
// free of spaces and hyphens.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyFramingTest,
    ::testing::Values(
        FramingCase{"ContentLength",
                    Reply::Whole("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\na\0\r\"b\"\n\xB0"s),
                    200, "a\0\r\"b\"\n\xB0"s},
        FramingCase{"Chunked",
                    Reply::Whole("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                 "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"),
                    200, "hello world"},
        FramingCase{"ChunkedWithTrailer",
                    Reply::Whole("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                 "2\r\nok\r\n0\r\nX-Checksum: 1\r\n\r\n"),
                    200, "ok"},
        FramingCase{"CloseDelimited", Reply::Whole("HTTP/1.1 200 OK\r\n\r\nuntil close"), 200,
                    "until close"},
        FramingCase{"Http10CloseDelimited", Reply::Whole("HTTP/1.0 200 OK\r\n\r\nold"), 200, "old"},
        FramingCase{"EmptyBody", Reply::Whole("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"), 200,
                    ""},
        FramingCase{"BareLineFeeds", Reply::Whole("HTTP/1.1 200 OK\nContent-Length: 2\n\nok"), 200,
                    "ok"},
        FramingCase{"ContentNotDecoded",
                    Reply::Whole("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n"
                                 "Content-Length: 4\r\n\r\n\x1f\x8b\x08\x00"s),
                    200, "\x1f\x8b\x08\x00"s},
        FramingCase{"ContinueThenOk",
                    Reply::Whole("HTTP/1.1 100 Continue\r\n\r\n"
                                 "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"),
                    200, "ok"},
        FramingCase{"InPieces",
                    Reply::Pieces({"HTTP/1.1 2", "00 OK\r\nTransfer-Encoding: chu",
                                   "nked\r\n\r\n3\r\nab", "c\r\n0\r\n", "\r\n"},
                                  5ms),
                    200, "abc"},
        FramingCase{"Trickling",
                    Reply::Trickle("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", 1ms), 200,
                    "abc"},
        FramingCase{"Created", Reply::Whole("HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nid"),
                    201, "id"},
        // The server keeps the connection open: reading a body here would run into the time-out.
        FramingCase{"NoContentReadsNoBody",
                    Reply{{"HTTP/1.1 204 No Content\r\n\r\n"}, {}, /*hold=*/true}, 204, ""}),
    [](const auto& info) { return info.param.name; });

// A reply whose status makes HttpGet throw, and the exact text of that exception.
struct RefusedCase {
  std::string name;
  // Only the bytes; the test wraps them in Reply::Whole.
  std::string reply;
  // The final status line without its line end, as UTF-8.
  std::string message;
  friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

// Separate from ReplyFramingTest because these cases expect an exception and need a second reply
// in the script.
class RefusedStatusTest : public ::testing::TestWithParam<RefusedCase> {};

// The server has a second, good reply ready: a client that followed a redirection or retried
// would fetch it and succeed.
TEST_P(RefusedStatusTest, ThrowsTheStatusLineAndMakesNoSecondRequest) {
  // Replies are handed out in order, so the second is reached only by a second request.
  FakeHttpServer server({Reply::Whole(GetParam().reply),
                         Reply::Whole("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")});
  // If the second reply were fetched and returned, FailureOf would yield nullopt and the
  // comparison would fail.
  EXPECT_EQ(FailureOf(server.HostAndPort()), GetParam().message);
  // Catches what the message alone would not show: a second request whose result is dropped before
  // the first error is thrown.
  EXPECT_EQ(server.Requests().size(), 1U);
}

// Only the line end is removed: ReasonKeptAsSent keeps its double and its trailing space. Bytes
// that are not UTF-8 are read as Windows-1252, so 0x96 becomes an en dash and 0xFC becomes ü. A
// 100 is skipped and the status after it decides, as RedirectAfterContinue shows with its 307. A
// 102 is refused although a good 200 follows it in the same reply. Several rows close without a
// Content-Length or a body, and the status line must still be what is reported.
INSTANTIATE_TEST_SUITE_P(
    Statuses, RefusedStatusTest,
    ::testing::Values(
        RefusedCase{"MovedPermanently",
                    "HTTP/1.1 301 Moved Permanently\r\nLocation: /elsewhere\r\n"
                    "Content-Length: 0\r\n\r\n",
                    "HTTP/1.1 301 Moved Permanently"},
        RefusedCase{"FoundWithoutLocation", "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n",
                    "HTTP/1.1 302 Found"},
        RefusedCase{"NotModified", "HTTP/1.1 304 Not Modified\r\n\r\n",
                    "HTTP/1.1 304 Not Modified"},
        RefusedCase{"Unauthorized",
                    "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"w\"\r\n"
                    "Content-Length: 0\r\n\r\n",
                    "HTTP/1.1 401 Unauthorized"},
        RefusedCase{"NotFound", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found",
                    "HTTP/1.1 404 Not Found"},
        RefusedCase{"Http10NotFound", "HTTP/1.0 404 Not Found\r\n\r\n", "HTTP/1.0 404 Not Found"},
        RefusedCase{"ReasonKeptAsSent", "HTTP/1.1 418 I'm a  teapot \r\n\r\n",
                    "HTTP/1.1 418 I'm a  teapot "},
        RefusedCase{"LineFeedOnly", "HTTP/1.1 404 Not Found\n\n", "HTTP/1.1 404 Not Found"},
        RefusedCase{"ReasonInWindows1252", "HTTP/1.1 451 Verweigert \x96 Gr\xFCnde\r\n\r\n",
                    "HTTP/1.1 451 Verweigert – Gründe"},
        RefusedCase{"ServerError",
                    "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n",
                    "HTTP/1.1 500 Internal Server Error"},
        RefusedCase{"ServiceUnavailable",
                    "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\n\r\n",
                    "HTTP/1.1 503 Service Unavailable"},
        RefusedCase{"OtherInformational",
                    "HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
                    "HTTP/1.1 102 Processing"},
        RefusedCase{"RedirectAfterContinue",
                    "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 307 Temporary Redirect\r\n"
                    "Location: /elsewhere\r\n\r\n",
                    "HTTP/1.1 307 Temporary Redirect"}),
    [](const auto& info) { return info.param.name; });

// How a request that gets no usable reply ends. "{host}" stands for the server's host and port.
struct FailureCase {
  std::string name;
  std::optional<Reply> reply;  // nullopt: nobody listens on the port
  // Fields that a row does not name keep the defaults of Limits, so {.totalTimeout = 300ms} still
  // allows 2 s for connecting.
  Limits limits;
  // Holds the placeholder because the port is known only once the server or the refusing port
  // exists, long after the table is written.
  std::string message;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

// Takes the text by value because it edits its own copy; the case in the table is const and stays
// as it was.
std::string WithHost(std::string text, const std::string& host) {
  const std::string placeholder = "{host}";
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + host.size())) {
    text.replace(at, placeholder.size(), host);
  }
  return text;
}

// Covers both kinds of case, with a server and without; the optional reply in the case decides
// which.
class RequestFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RequestFailureTest, ThrowsAClearMessage) {
  const FailureCase& c = GetParam();
  // An absent reply differs from Reply{}: with the first nothing listens, with the second the
  // connection is accepted and closed without a byte.
  if (!c.reply) {
    // Lives until the comparison is done, so the request and the expected message name the same
    // port.
    const RefusingPort port;
    EXPECT_EQ(FailureOf(port.HostAndPort(), c.limits), WithHost(c.message, port.HostAndPort()));
    // The code below dereferences c.reply, which is empty on this path.
    return;
  }
  FakeHttpServer server({*c.reply});
  // The limits of the case go along; the time-out and cap rows would otherwise run with the
  // generous defaults and end differently.
  EXPECT_EQ(FailureOf(server.HostAndPort(), c.limits), WithHost(c.message, server.HostAndPort()));
}

// What the user is told on each system when the program's own service is not there. Outside the
// table: a directive inside the test macro's arguments is not portable.
const std::string kServiceMissing =
    "Der Wetterdienst gradwandler-wetterdienst läuft nicht (keine Verbindung zu "
#ifdef _WIN32
    "{host}). Der Gradwandler-Installer richtet ihn ein; ist er installiert, den "
    "Dienst „Gradwandler-Wetterdienst“ in der Diensteverwaltung starten";
#else
    "{host}). Er kommt mit dem Paket gradwandler-wetterdienst (sudo apt install "
    "gradwandler-wetterdienst); ist es installiert: sudo systemctl start "
    "gradwandler-wetterdienst.socket";
#endif

// The number appears in decimal in the expected messages ("mehr als 16 Bytes"), so a change here
// has to be made there too.
constexpr std::size_t kSmallCap = 16;
// One byte over the cap, the smallest body that must be refused. The parentheses matter: with
// braces the string would consist of two characters, the one with code 17 and x.
const std::string kSeventeen(17, 'x');

// In TricklesPastTheTotalTimeOut data keeps arriving, yet the 300 ms end the request: progress
// does not extend the total limit. The three cap rows differ in when the size shows:
// ContentLengthOverCap announces 17, ChunkedOverCap fills the cap with a chunk of hexadecimal 10,
// which is 16, and passes it with one more byte, and CloseDelimitedOverCap announces nothing. A
// connection that closes early gets one message inside the body and inside the header, but another
// when no byte came at all.
INSTANTIATE_TEST_SUITE_P(
    Failures, RequestFailureTest,
    ::testing::Values(
        FailureCase{"ConnectionRefused",
                    std::nullopt,
                    {},
                    "Keine Verbindung zu {host}: Verbindung abgelehnt"},
        FailureCase{"ConnectionRefusedByTheProgramsOwnService",
                    std::nullopt,
                    {.builtInService = true},
                    kServiceMissing},
        FailureCase{"NeverAnswers",
                    Reply::Silent(),
                    {.totalTimeout = 300ms},
                    "Zeitüberschreitung: keine vollständige Antwort von {host} innerhalb von "
                    "300 ms"},
        FailureCase{
            "TricklesPastTheTotalTimeOut",
            Reply::Trickle("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(100, 'x'),
                           20ms),
            {.totalTimeout = 300ms},
            "Zeitüberschreitung: keine vollständige Antwort von {host} innerhalb von "
            "300 ms"},
        FailureCase{"ClosesWithoutReply",
                    Reply{},
                    {},
                    "Keine Antwort von {host}: die Verbindung wurde ohne Antwort geschlossen"},
        FailureCase{"ClosesInsideTheBody",
                    Reply::Whole("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"),
                    {},
                    "Unvollständige Antwort von {host}: die Verbindung wurde vorzeitig "
                    "geschlossen"},
        FailureCase{"ClosesInsideTheHeader",
                    Reply::Whole("HTTP/1.1 200 OK\r\nContent-Le"),
                    {},
                    "Unvollständige Antwort von {host}: die Verbindung wurde vorzeitig "
                    "geschlossen"},
        FailureCase{"BrokenChunk",
                    Reply::Whole("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"),
                    {},
                    "Fehler beim Empfang der Antwort von {host}"},
        FailureCase{"NotHttp",
                    Reply::Whole("SSH-2.0-OpenSSH_9.2\r\n"),
                    {},
                    "Ungültige Antwort von {host}: keine gültige HTTP-Statuszeile"},
        FailureCase{"StatusLineWithoutCode",
                    Reply::Whole("HTTP/1.1 OK\r\nContent-Length: 0\r\n\r\n"),
                    {},
                    "Ungültige Antwort von {host}: keine gültige HTTP-Statuszeile"},
        FailureCase{"HeaderLineWithoutColon",
                    Reply::Whole("HTTP/1.1 200 OK\r\nBadHeader\r\nContent-Length: 0\r\n\r\n"),
                    {},
                    "Ungültige Antwort von {host}: fehlerhafter HTTP-Kopf"},
        FailureCase{"ClosesAfterTheStatusLine",
                    Reply::Whole("HTTP/1.1 200 OK\r\n"),
                    {},
                    "Unvollständige Antwort von {host}: die Verbindung wurde vorzeitig "
                    "geschlossen"},
        FailureCase{"ContentLengthOverCap",
                    Reply::Whole("HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n" + kSeventeen),
                    {.maxBodyBytes = kSmallCap},
                    "Die Antwort von {host} ist zu groß (mehr als 16 Bytes)"},
        FailureCase{"ChunkedOverCap",
                    Reply::Whole("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                 "10\r\n" +
                                 std::string(16, 'x') + "\r\n1\r\nx\r\n0\r\n\r\n"),
                    {.maxBodyBytes = kSmallCap},
                    "Die Antwort von {host} ist zu groß (mehr als 16 Bytes)"},
        FailureCase{"CloseDelimitedOverCap",
                    Reply::Whole("HTTP/1.1 200 OK\r\n\r\n" + kSeventeen),
                    {.maxBodyBytes = kSmallCap},
                    "Die Antwort von {host} ist zu groß (mehr als 16 Bytes)"}),
    [](const auto& info) { return info.param.name; });

// The peer check runs once the connection stands: it is told the peer's address and port, and a
// no ends the request as a failed connection with not one byte sent to that peer.
TEST(PeerCheckTest, ANoSendsNothingAndAYesGoesOn) {
  // Each answer gets its own server and its own record, so the no of the first round cannot affect
  // the second.
  for (const bool trusted : {false, true}) {
    FakeHttpServer server({Reply::Whole("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")});
    const std::string host = server.HostAndPort();
    const std::string url = "http://" + host + std::string(kPath);
    // Collects each call of the check, so the comparison below finds a missing call as well as a
    // repeated one.
    std::vector<std::string> asked;
    // A lambda, so that both branches below send exactly the same request and differ only in the
    // answer of the check.
    const auto get = [&] {
      return HttpGet({.url = url,
                      .host = host,
                      .connectTimeout = 2s,
                      .totalTimeout = 4s,
                      .maxBodyBytes = 1 << 20,
                      .peerCheck = [&](std::string_view address, long port) {
                        // Joined as address:port to match the form of HostAndPort. The view is
                        // copied, since it need not stay valid after the callback returns.
                        asked.push_back(std::string(address) + ":" + std::to_string(port));
                        return trusted;
                      }});
    };
    if (trusted) {
      EXPECT_EQ(get().body, "ok");
    } else {
      // EXPECT_THROW would check the type only; the message matters here too.
      try {
        (void)get();
        // Records the failure without leaving the test, so the checks after the branch still run
        // and show what was asked and sent.
        ADD_FAILURE() << "the request went through";
      } catch (const QueryError& e) {
        // The general connection message, with nothing about the check that caused it.
        EXPECT_EQ(std::string(e.what()),
                  "Keine Verbindung zu " + host + ": Verbindungsaufbau fehlgeschlagen");
      }
      // The server takes the closed connection from its queue (within its lifetime).
      while (server.RequestsReceived() == 0 && !server.Expired()) {
        // Polls, because the client can be finished before the server's thread has noticed the
        // closed connection. Expired bounds the loop if the connection never turns up.
        std::this_thread::sleep_for(10ms);
      }
    }
    // Exactly one entry: the check ran once, with the address and port the client connected to.
    EXPECT_EQ(asked, std::vector<std::string>{host});
    const std::vector<std::string> requests = server.Requests();
    // Stops the test on a mismatch, because the next line indexes the first element.
    ASSERT_EQ(requests.size(), 1U);
    // A refused peer still counts as one connection, recorded as an empty request; after a yes the
    // record must hold the request's bytes.
    EXPECT_EQ(requests[0].empty(), !trusted) << requests[0];
  }
}

// The caller's whileWaiting runs on its own thread while the reply is awaited, also once the
// server holds the request; what it throws ends the request and comes out of HttpGet.
TEST(WhileWaitingTest, RunsOnTheCallersThreadWhileTheReplyIsAwaited) {
  // The 100 ms between the header and the body leave a stretch in which the request has been read
  // but the reply is incomplete, so the callback has time to run there. The silent second reply
  // serves the request that is ended by an exception.
  FakeHttpServer server(
      {Reply::Pieces({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", "ok"}, 100ms),
       Reply::Silent()});
  const std::string host = server.HostAndPort();
  const std::string url = "http://" + host + std::string(kPath);
  // Taken before the request, for comparison with the thread each callback runs on.
  const auto caller = std::this_thread::get_id();
  int calls = 0;
  int callsWithTheRequestRead = 0;
  bool elsewhere = false;
  const HttpReply reply = HttpGet({.url = url,
                                   .host = host,
                                   .connectTimeout = 2s,
                                   .totalTimeout = 4s,
                                   .maxBodyBytes = 1 << 20,
                                   .whileWaiting = [&] {
                                     ++calls;
                                     // Counts only the calls made after the server has read the
                                     // request, which the plain count could not tell from calls
                                     // made while connecting.
                                     if (server.RequestsReceived() == 1) ++callsWithTheRequestRead;
                                     // Once true it stays true, so a single call on another thread
                                     // is enough to fail the test.
                                     elsewhere = elsewhere || std::this_thread::get_id() != caller;
                                   }});
  EXPECT_EQ(reply.body, "ok");
  // Only a lower bound, since the number of calls depends on timing. The total is printed to show
  // whether the callback ran at all.
  EXPECT_GT(callsWithTheRequestRead, 0) << calls << " calls";
  EXPECT_FALSE(elsewhere);

  // Related to neither QueryError nor std::exception, so it can only arrive if HttpGet lets
  // foreign exceptions out unchanged instead of translating them.
  struct Stop {};
  // If the callback were not called, the silent server would let the total time-out end the
  // request after 4 s with a QueryError, and the expected type would not match.
  EXPECT_THROW((void)HttpGet({.url = url,
                              .host = host,
                              .connectTimeout = 2s,
                              .totalTimeout = 4s,
                              .maxBodyBytes = 1 << 20,
                              .whileWaiting =
                                  [&] {
                                    // The server counts over its whole life: the first request
                                    // made it 1, so 2 means that this one has been read.
                                    if (server.RequestsReceived() == 2) throw Stop{};
                                  }}),
               Stop);
  // The aborted request was sent once and not repeated.
  EXPECT_EQ(server.Requests().size(), 2U);
}

// An option value libcurl refuses ends the request before it starts, with the refusal said in
// German: here a URL over libcurl's limit for a text option (8,000,000 bytes).
TEST(SetoptRefusalTest, EndsTheRequestWithAGermanMessage) {
  const RefusingPort port;  // should the URL get through after all: refused at once, no wait
  const std::string host = port.HostAndPort();
  // The x's alone make up 8,000,000 characters; the scheme, host and slash in front push the URL
  // past the limit.
  const std::string url = "http://" + host + "/" + std::string(8'000'000, 'x');
  try {
    (void)HttpGet({.url = url,
                   .host = host,
                   .connectTimeout = 2s,
                   .totalTimeout = 4s,
                   .maxBodyBytes = 1 << 20});
    // Reached if HttpGet returns normally. A refused connection would instead land in the handler
    // below and fail on its different message.
    ADD_FAILURE() << "libcurl took the URL";
  } catch (const QueryError& e) {
    // At most the message's start: a message that quotes the URL would be 8 MB in the log.
    EXPECT_EQ(std::string(e.what()).substr(0, 200),
              "Die Netzwerkbibliothek lehnt eine Einstellung der Anfrage ab: ungültiger Wert");
  }
}

TEST(BodyCapTest, ABodyOfExactlyTheCapIsRead) {
  // No Content-Length, so the size is known only as the bytes arrive. Together with
  // CloseDelimitedOverCap this fixes the boundary: 16 bytes pass, 17 are refused.
  FakeHttpServer server({Reply::Whole("HTTP/1.1 200 OK\r\n\r\n" + std::string(kSmallCap, 'x'))});
  EXPECT_EQ(Get(server.HostAndPort(), {.maxBodyBytes = kSmallCap}).body.size(), kSmallCap);
}

// Input and result for StatusCodeOf, which is called directly here, without a server.
struct StatusLineCase {
  std::string name;
  std::string line;
  // -1 stands for a line without a valid status code.
  int code;
  friend void PrintTo(const StatusLineCase& c, std::ostream* os) { *os << c.name; }
};

// A table of its own, because odd lines are quicker to cover on the function than through a
// scripted connection.
class StatusCodeOfTest : public ::testing::TestWithParam<StatusLineCase> {};

TEST_P(StatusCodeOfTest, ReadsThreeDigitsAfterTheVersion) {
  EXPECT_EQ(StatusCodeOf(GetParam().line), GetParam().code);
}

// The digits must number exactly three: "20" and "2000" both give -1, so the reader may not stop
// after three digits and take 200 from the latter. The reason, the line end and a single space are
// not required. "ICY 200 OK" has a proper code but the wrong start, and so gives -1 too.
INSTANTIATE_TEST_SUITE_P(Lines, StatusCodeOfTest,
                         ::testing::Values(StatusLineCase{"Ok", "HTTP/1.1 200 OK\r\n", 200},
                                           StatusLineCase{"NoReason", "HTTP/1.1 204\r\n", 204},
                                           StatusLineCase{"NoLineEnd", "HTTP/1.0 404", 404},
                                           StatusLineCase{"TwoSpaces", "HTTP/1.1  301 Moved", 301},
                                           StatusLineCase{"NoCode", "HTTP/1.1 OK\r\n", -1},
                                           StatusLineCase{"TwoDigits", "HTTP/1.1 20 OK", -1},
                                           StatusLineCase{"FourDigits", "HTTP/1.1 2000 OK", -1},
                                           StatusLineCase{"NoSpace", "HTTP/1.1\r\n", -1},
                                           StatusLineCase{"NotHttp", "ICY 200 OK\r\n", -1},
                                           StatusLineCase{"Empty", "", -1}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gw::weather
