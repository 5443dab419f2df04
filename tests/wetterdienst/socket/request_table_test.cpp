// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Requests as the program and others send them, each against the service with a fake upstream
// on loopback: the status and reason phrase it answers, and exactly what (if anything) it asks
// the upstream. Only two numbers, formatted by the service, may ever reach the upstream.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fake_http_server.h"
#include "forecast_body.h"
#include "http_exchange.h"
#include "running_service.h"

namespace gw::wetterdienst {
namespace {

using weather::testing::FakeHttpServer;
using weather::testing::Reply;
using namespace testing;

// Begins with "&", so it has to follow at least one other item. The rows that leave it out and
// still expect 200 show that these three items may be absent. Being a char array, it can be added
// to a query only where the left side is already a std::string.
constexpr char kProgramItems[] = "&mode=xml&units=metric&lang=de";
// "Länge" as the status line carries it: in Windows-1252, as the program reads it.
const std::string kLongitude = "L\xE4nge";

// One row of the table, an aggregate that the helpers below fill by position, so a field moved or
// added here changes the meaning of their braced lists.
struct RequestCase {
  // Becomes the last part of the test's name through the lambda at the end of each suite, so it
  // must be unique within its suite and keep to the letters and digits GoogleTest accepts.
  std::string name;
  std::string request;  // raw bytes; {host} stands for the service's host and port
  unsigned status;
  // Compared byte for byte with the phrase of the status line, so a reason with an umlaut must be
  // written in Windows-1252 here, not in UTF-8.
  std::string reason;
  // Also selects what the test checks: a position demands exactly one upstream request and an XML
  // body, while an empty string demands that no request arrives upstream, even when the status is
  // 200, as for /healthz.
  std::string upstreamPosition;  // "latitude=..&longitude=..", empty: the upstream is not asked
  // GoogleTest finds this by argument-dependent lookup and prints the name for a failing row;
  // without it the row would be shown as a dump of the object's bytes.
  friend void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }
};

// Cases are built before any service runs, so its port is not known yet. The literal text "{host}"
// goes into the request as the host, and the test body puts the real value there through WithHost.
RequestCase Program(std::string name, const std::string& query, unsigned status, std::string reason,
                    std::string upstream = {}) {
  return {std::move(name), ProgramRequest("{host}", query), status, std::move(reason),
          std::move(upstream)};
}

// The position expected upstream is the service's own formatting of the two numbers, not the text
// of the query: "lat=50,833" is expected as "latitude=50.83".
RequestCase Valid(std::string name, const std::string& query, std::string upstream) {
  return Program(std::move(name), query, 200, "OK", std::move(upstream));
}

// Leaves the upstream position empty, so each such row also proves that the query was turned down
// before anything was asked of the upstream.
RequestCase Refused(std::string name, const std::string& query, std::string reason) {
  return Program(std::move(name), query, 400, std::move(reason));
}

// For requests that ProgramRequest cannot express, such as another method, a broken request line
// or a chosen Host. The bytes go out as given unless they contain "{host}". The empty position at
// the end means that the upstream must stay unasked.
RequestCase Raw(std::string name, std::string request, unsigned status, std::string reason) {
  return {std::move(name), std::move(request), status, std::move(reason), {}};
}

// A request that reaches the upstream for this position.
RequestCase Asks(std::string name, std::string request, std::string upstream) {
  // Unlike Valid, this takes the whole request, so that the Host, the version or the form of the
  // target can vary while the query stays good.
  return {std::move(name), std::move(request), 200, "OK", std::move(upstream)};
}

// The program's request for `query` with further header fields, as a browser adds them.
std::string ProgramWith(const std::string& query, const std::string& fields) {
  std::string request = ProgramRequest("{host}", query);
  // The last two bytes are the CRLF of the empty line that ends the header. Inserting in front of
  // them puts the new fields after the existing ones and keeps that line last, so `fields` must
  // end each of its lines with its own "\r\n". Appending instead would place them behind the
  // header, where they would count as a body.
  return request.insert(request.size() - 2, fields);
}

// Fills in the first "{host}" and leaves a request without one as it is. The test for npos is
// needed because replace() throws when its position lies past the end of the string.
std::string WithHost(std::string request, const std::string& host) {
  const std::string placeholder = "{host}";
  if (const auto at = request.find(placeholder); at != std::string::npos) {
    request.replace(at, placeholder.size(), host);
  }
  return request;
}

// Holds no state: each row builds its own upstream and service in the test body, so no row depends
// on another or on the order in which they run.
class RequestTable : public ::testing::TestWithParam<RequestCase> {};

// Runs one row: start the upstream, start a service that points at it, exchange one request for
// one reply, then check first the reply and afterwards what the upstream was asked.
TEST_P(RequestTable, AnswersWithItsStatusAndAsksTheUpstreamOnlyForTwoNumbers) {
  const RequestCase& c = GetParam();
  // The 7.5 scripted here is the value looked for in the XML below, so the two must change
  // together. Declared outside the inner block, the upstream outlives the service that talks to
  // it.
  FakeHttpServer upstream({Reply::Whole(ForecastReply("7.5"))}, std::chrono::seconds(3));
  // Declared before the block so that the reply survives the service, which is destroyed at the
  // closing brace.
  std::optional<HttpReply> reply;
  {
    // The block ends the service's lifetime before upstream.Requests() is read, so the list is not
    // taken while the service object still exists.
    const RunningService service(FastSettings(upstream.HostAndPort()));
    // The service's address exists from this point on, which is why the placeholder is filled here
    // and not when the case is built.
    reply = Exchange(service.Port(), WithHost(c.request, service.HostAndPort()));
  }
  // Has to be an ASSERT: it leaves the test when there is no reply, and the lines after it
  // dereference the optional.
  ASSERT_TRUE(reply.has_value()) << "no reply";
  EXPECT_EQ(reply->status, c.status);
  EXPECT_EQ(reply->reason, c.reason);
  // A page must never be allowed to read an answer, whatever it asked.
  for (const auto& [name, value] : reply->fields) {
    // starts_with() is case-sensitive, so this relies on field names being held in small letters,
    // the same form in which "content-type" is looked up below.
    EXPECT_FALSE(name.starts_with("access-control-")) << name << ": " << value;
  }
  if (!c.upstreamPosition.empty()) {
    EXPECT_EQ(reply->Field("content-type"), "application/xml; charset=utf-8");
    // Shows that the upstream's number reached the reply. The closing quote is part of the search,
    // so "7.51" would not pass for "7.5".
    EXPECT_NE(reply->body.find("<temperature value=\"7.5\""), std::string::npos) << reply->body;
  }

  const std::vector<std::string> asked = upstream.Requests();
  if (c.upstreamPosition.empty()) {
    // asked.front() is evaluated only if the expectation fails, that is when the list has an
    // entry, so the empty list of a passing row is never read.
    EXPECT_TRUE(asked.empty()) << asked.front();
  } else {
    // Exactly one request, so a second attempt or a duplicate fails the row. The ASSERT also
    // guards asked[0] below.
    ASSERT_EQ(asked.size(), 1U);
    // Compares the whole request line up to its CRLF, so nothing from the client's query, such as
    // mode, units or lang, can have been carried along beside the two numbers. The header fields
    // after it are not compared.
    EXPECT_TRUE(asked[0].starts_with("GET /v1/forecast?" + c.upstreamPosition +
                                     "&current=temperature_2m HTTP/1.1\r\n"))
        << asked[0];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Valid, RequestTable,
    ::testing::Values(
        Valid("AsTheProgramSendsIt", std::string("lat=50.833&lon=12.85") + kProgramItems,
              "latitude=50.83&longitude=12.85"),
        Valid("DecimalComma", std::string("lat=50,833&lon=12,85") + kProgramItems,
              "latitude=50.83&longitude=12.85"),
        Valid("PositionOnly", "lat=50.833&lon=12.85", "latitude=50.83&longitude=12.85"),
        Valid("ItemsInAnyOrder", "lang=de&lon=12.85&units=metric&lat=50.833&mode=xml",
              "latitude=50.83&longitude=12.85"),
        Valid("SouthWest", "lat=-33.8688&lon=-151.2093", "latitude=-33.87&longitude=-151.21"),
        Valid("RangeEnds", "lat=-90&lon=180", "latitude=-90.00&longitude=180.00"),
        Valid("PlusSign", "lat=+50.833&lon=+12.85", "latitude=50.83&longitude=12.85"),
        Valid("HalfAHundredthRoundsAway", "lat=50.835&lon=-12.845",
              "latitude=50.84&longitude=-12.85"),
        Valid("NegativeZero", "lat=-0&lon=-0,004", "latitude=0.00&longitude=0.00"),
        Valid("PercentEncodedSeparators", "lat=50%2E833&lon=12%2c85",
              "latitude=50.83&longitude=12.85"),
        Valid("PercentEncodedKey", "l%61t=50.833&lon=12.85", "latitude=50.83&longitude=12.85")),
    [](const auto& info) { return info.param.name; });

// The range is checked on the number as sent, before rounding: 90.0001 would become 90.00 and pass
// otherwise, while exactly -90 and 180 are accepted above. The twenty digits exceed what 64 bits
// hold (about 1.8e19) and must be reported as out of range, not wrap round or count as malformed.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, RequestTable,
    ::testing::Values(Refused("LatitudeAbove", "lat=90.01&lon=0",
                              "Breite liegt nicht zwischen -90 und 90"),
                      Refused("LatitudeAboveByLessThanAHundredth", "lat=90.0001&lon=0",
                              "Breite liegt nicht zwischen -90 und 90"),
                      Refused("LongitudeBelow", "lat=0&lon=-180.5",
                              kLongitude + " liegt nicht zwischen -180 und 180"),
                      Refused("TwentyDigits", "lat=10&lon=99999999999999999999",
                              kLongitude + " liegt nicht zwischen -180 und 180")),
    [](const auto& info) { return info.param.name; });

// An absent key and an empty value are told apart: without "lat" the latitude is missing, but
// "lat=" is present and not a decimal number, and a bare "lon" counts as an empty value too. With
// no query at all, the latitude is the one reported. A repeated key is refused even when both
// values agree.
INSTANTIATE_TEST_SUITE_P(
    MissingOrRepeated, RequestTable,
    ::testing::Values(
        Raw("NoQuery", Get("/data/2.5/weather"), 400, "Breite fehlt"),
        Refused("NoLongitude", std::string("lat=50.833") + kProgramItems, kLongitude + " fehlt"),
        Refused("EmptyLatitude", "lat=&lon=12.85", "Breite ist keine Dezimalzahl"),
        Refused("KeyWithoutValue", "lat=1&lon", kLongitude + " ist keine Dezimalzahl"),
        Refused("LatitudeTwice", "lat=1&lat=1&lon=2", "Breite ist mehrfach angegeben"),
        Refused("ModeTwice", "lat=1&lon=2&mode=xml&mode=xml", "mode ist mehrfach angegeben")),
    [](const auto& info) { return info.param.name; });

// "1." and 31 zeros make 33 characters that would otherwise be a valid 1, so the length alone
// causes the refusal. The overlong target also has an unknown item "x", which would give 400 if
// the query were looked at; 431 shows that the header limit comes first.
INSTANTIATE_TEST_SUITE_P(
    Overlong, RequestTable,
    ::testing::Values(Refused("NumberOf33Characters", "lat=1." + std::string(31, '0') + "&lon=2",
                              "Breite ist zu lang"),
                      Raw("TargetOverTheHeaderLimit",
                          Get("/data/2.5/weather?lat=1&lon=2&x=" + std::string(9000, 'a')), 431,
                          "Anfragekopf zu lang"),
                      Raw("HeaderFieldOverTheLimit",
                          "GET /healthz HTTP/1.1\r\nHost: localhost\r\nCookie: " +
                              std::string(9000, 'c') + "\r\n\r\n",
                          431, "Anfragekopf zu lang")),
    [](const auto& info) { return info.param.name; });

// Items are split at "&" and "=" before percent-decoding. "lat=50%26lon%3D2" is therefore one item
// with the value "50&lon=2", which is no number; decoded first, it would turn into a valid query.
// "%00" puts a NUL into the value, where a parser for C strings would stop and accept 50. In
// "1,000.5" the comma is already the decimal separator, so the point is one too many. Keys are
// case-sensitive, and the gap in "&&" counts as an unknown item.
INSTANTIATE_TEST_SUITE_P(
    OddEncodings, RequestTable,
    ::testing::Values(
        Refused("Exponent", "lat=5e1&lon=2", "Breite ist keine Dezimalzahl"),
        Refused("Hexadecimal", "lat=0x10&lon=2", "Breite ist keine Dezimalzahl"),
        Refused("Infinity", "lat=1&lon=inf", kLongitude + " ist keine Dezimalzahl"),
        Refused("NotANumber", "lat=NaN&lon=2", "Breite ist keine Dezimalzahl"),
        Refused("EncodedSpace", "lat=%2050.833&lon=2", "Breite ist keine Dezimalzahl"),
        Refused("PlusIsNotASpace", "lat=50.833+&lon=2", "Breite ist keine Dezimalzahl"),
        Refused("TwoSeparators", "lat=1,000.5&lon=2", "Breite ist keine Dezimalzahl"),
        Refused("NothingAfterThePoint", "lat=50.&lon=2", "Breite ist keine Dezimalzahl"),
        Refused("NothingBeforeThePoint", "lat=.5&lon=2", "Breite ist keine Dezimalzahl"),
        Refused("EncodedNul", "lat=50%00&lon=2", "Breite ist keine Dezimalzahl"),
        Refused("FullwidthDigits", "lat=%EF%BC%95%EF%BC%90&lon=2", "Breite ist keine Dezimalzahl"),
        Refused("EncodedAmpersand", "lat=50%26lon%3D2", "Breite ist keine Dezimalzahl"),
        Refused("PercentWithOneDigit", "lat=50%2&lon=2",
                "Fehlerhafte Prozent-Kodierung in der Anfrage"),
        Refused("PercentWithoutHex", "lat=%G0&lon=2",
                "Fehlerhafte Prozent-Kodierung in der Anfrage"),
        Refused("UnknownItem", "lat=1&lon=2&appid=0123", "Unbekannter Parameter in der Anfrage"),
        Refused("KeyInCapitals", "LAT=1&lon=2", "Unbekannter Parameter in der Anfrage"),
        Refused("EmptyItem", "lat=1&&lon=2", "Unbekannter Parameter in der Anfrage"),
        Refused("OtherUnits", "lat=1&lon=2&units=imperial", "units kann nur metric sein"),
        Refused("OtherMode", "lat=1&lon=2&mode=json", "mode kann nur xml sein"),
        Refused("OtherLanguage", "lat=1&lon=2&lang=en", "lang kann nur de sein")),
    [](const auto& info) { return info.param.name; });

// Paths must match exactly, so a trailing slash is another path. The bytes of NotHttp contain a
// NUL, so the string is built with its length: 5 escaped bytes, 7 letters and 4 for the line ends
// make 16. Without the length it would end after the fourth byte.
INSTANTIATE_TEST_SUITE_P(
    PathsAndMethods, RequestTable,
    ::testing::Values(
        Raw("OtherPath", Get("/data/2.5/forecast?lat=1&lon=2"), 404, "Nicht gefunden"),
        Raw("TrailingSlash", Get("/data/2.5/weather/?lat=1&lon=2"), 404, "Nicht gefunden"),
        Raw("Post", "POST /data/2.5/weather?lat=1&lon=2 HTTP/1.1\r\nHost: localhost\r\n\r\n", 405,
            "Methode nicht erlaubt"),
        Raw("DeleteWithABody",
            "DELETE /healthz HTTP/1.1\r\nHost: localhost\r\nContent-Length: 4\r\n\r\nabcd", 405,
            "Methode nicht erlaubt"),
        Raw("SpaceInTheTarget",
            "GET /data/2.5/weather?lat=1 2&lon=2 HTTP/1.1\r\nHost: localhost\r\n\r\n", 400,
            "Fehlerhafte HTTP-Anfrage"),
        Raw("NotHttp", std::string("\x16\x03\x01\x02\x00garbage\r\n\r\n", 16), 400,
            "Fehlerhafte HTTP-Anfrage"),
        Raw("Health", Get("/healthz"), 200, "OK")),
    [](const auto& info) { return info.param.name; });

const std::string kMalformed = "Fehlerhafte HTTP-Anfrage";
const std::string kNotImplemented = "Nicht implementiert";
// The rows below fix the order of the checks: an unknown method is 501 even for /nowhere, a known
// one there is 404, and 405 is left for a known method on a path that exists.
const std::string kNotAllowed = "Methode nicht erlaubt";

// Carries a fixed Host and no "{host}", and declares no body even for PUT or PATCH, so the method
// and the target are all that differ between its rows.
std::string Line(const std::string& method, const std::string& target) {
  return method + " " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
}

// The request line and field lines as RFC 9112 and RFC 9110 have them, where Beast alone would
// read them otherwise.
INSTANTIATE_TEST_SUITE_P(
    Syntax, RequestTable,
    ::testing::Values(
        // RFC 9112, 2.2: empty lines before the request line are ignored; more than the header
        // limit holds are a header too long.
        Raw("EmptyLineFirst", "\r\n" + Get("/healthz"), 200, "OK"),
        Asks("EmptyLinesFirst", "\r\n\r\n\r\n" + Get("/data/2.5/weather?lat=1&lon=2"),
             "latitude=1.00&longitude=2.00"),
        Raw("BareLfFirst", "\n" + Get("/healthz"), 400, kMalformed),
        Raw("CrWithoutLfFirst", "\r" + Get("/healthz"), 400, kMalformed),
        Raw(
            "EmptyLinesOverTheHeaderLimit",
            [] {
              // Grows by 2 bytes a turn and stops at 9000, which makes 4500 empty lines.
              std::string lines;
              while (lines.size() < 9000) lines += "\r\n";
              // A good request follows, so the 431 can come only from the empty lines before it;
              // three of them, as in the row EmptyLinesFirst, are still skipped.
              return lines + Get("/healthz");
            }(),
            431, "Anfragekopf zu lang"),
        // RFC 9112, 3.2: visible ASCII only, and no fragment.
        Raw("FragmentInTheTarget", Get("/healthz#x"), 400, kMalformed),
        Raw("Utf8InTheTarget", Get("/data/2.5/weather?lat=1&lon=2&x=\xC3\xA4"), 400, kMalformed),
        Raw("HighByteInThePath", Get("/healthz\xFF"), 400, kMalformed),
        Raw("HighByteInTheAbsoluteForm", Get("http://localhost\x80/healthz"), 400, kMalformed),
        // RFC 9110, 9.1: a method the server does not know is 501, whatever the target; the
        // methods it knows are RFC 9110's and PATCH, answered 405 where GET and HEAD are asked.
        Raw("UnknownMethod", Line("ANNOUNCE", "/healthz"), 501, kNotImplemented),
        Raw("UnknownMethodOfAKnownOnesLength", Line("MKCOLA", "/data/2.5/weather?lat=1&lon=2"), 501,
            kNotImplemented),
        Raw("UnknownMethodOfAnUnknownPath", Line("ANNOUNCE", "/nowhere"), 501, kNotImplemented),
        Raw("WebDavMethod", Line("PROPFIND", "/healthz"), 501, kNotImplemented),
        // Methods are case-sensitive.
        Raw("MethodInSmallLetters", Line("get", "/healthz"), 501, kNotImplemented),
        Raw("Put", Line("PUT", "/data/2.5/weather?lat=1&lon=2"), 405, kNotAllowed),
        Raw("Patch", Line("PATCH", "/healthz"), 405, kNotAllowed),
        Raw("Trace", Line("TRACE", "/healthz"), 405, kNotAllowed),
        Raw("Options", Line("OPTIONS", "/healthz"), 405, kNotAllowed),
        Raw("OptionsOfTheServer", Line("OPTIONS", "*"), 404, "Nicht gefunden"),
        Raw("KnownMethodOfAnUnknownPath", Line("POST", "/nowhere"), 404, "Nicht gefunden"),
        // RFC 9112, 5.2: obs-fold is refused, not joined; 2.2: so is a blank before the first
        // field line.
        Raw("FoldedField", "GET /healthz HTTP/1.1\r\nHost: localhost\r\nX-A: a\r\n b\r\n\r\n", 400,
            kMalformed),
        Raw("FoldedHost", "GET /healthz HTTP/1.1\r\nHost:\r\n\tlocalhost\r\n\r\n", 400, kMalformed),
        Raw("BlankBeforeTheFirstField", "GET /healthz HTTP/1.1\r\n Host: localhost\r\n\r\n", 400,
            kMalformed)),
    [](const auto& info) { return info.param.name; });

// What "lat=1&lon=2" becomes once the service has written both numbers with two decimals.
const std::string kAskedPosition = "latitude=1.00&longitude=2.00";
// Goes with 403, and comes before the check of the method: the preflight row is an OPTIONS
// request, which would otherwise get 405. "Origin: null" is refused like a named origin, and
// Sec-Fetch-Site is let through with the value "none" but not with same-origin.
const std::string kWebPage = "Anfragen von Webseiten sind nicht erlaubt";
const std::string kOtherHost = "Host wird hier nicht bedient";
// Two Host fields are refused even if they are equal. A missing one is refused in HTTP/1.1 but
// accepted in HTTP/1.0, as the rows NoHost and Http10WithoutHost show.
const std::string kHostCount = "Host-Feld fehlt oder steht mehrfach";

// RFC 9112, 3.2: exactly one Host, naming this machine; an absolute-form target's authority
// stands for it.
INSTANTIATE_TEST_SUITE_P(
    Hosts, RequestTable,
    ::testing::Values(
        Raw("NoHost", "GET /data/2.5/weather?lat=1&lon=2 HTTP/1.1\r\n\r\n", 400, kHostCount),
        Raw("TwoHosts",
            "GET /data/2.5/weather?lat=1&lon=2 HTTP/1.1\r\nHost: localhost\r\nHost: "
            "localhost\r\n\r\n",
            400, kHostCount),
        Asks("Http10WithoutHost", "GET /data/2.5/weather?lat=1&lon=2 HTTP/1.0\r\n\r\n",
             kAskedPosition),
        Asks("LoopbackNameInCapitalsWithAPort",
             "GET /data/2.5/weather?lat=1&lon=2 HTTP/1.1\r\nHost: LocalHost:8080\r\n\r\n",
             kAskedPosition),
        Asks("Ipv6Loopback", "GET /data/2.5/weather?lat=1&lon=2 HTTP/1.1\r\nHost: [::1]:80\r\n\r\n",
             kAskedPosition),
        Raw("RebindingName",
            "GET /data/2.5/weather?lat=1&lon=2 HTTP/1.1\r\nHost: rebind.evil.example\r\n\r\n", 421,
            kOtherHost),
        Raw("OtherLoopbackAddress", "GET /metrics HTTP/1.1\r\nHost: 127.0.0.2\r\n\r\n", 421,
            kOtherHost),
        Raw("BadPort", "GET /healthz HTTP/1.1\r\nHost: localhost:8o\r\n\r\n", 400,
            "Fehlerhafte HTTP-Anfrage"),
        Asks(
            "AbsoluteForm",
            "GET http://localhost/data/2.5/weather?lat=1&lon=2 HTTP/1.1\r\nHost: localhost\r\n\r\n",
            kAskedPosition),
        Asks("AbsoluteFormNamesTheHost",
             "GET HTTP://127.0.0.1:80/data/2.5/weather?lat=1&lon=2 HTTP/1.1\r\nHost: "
             "elsewhere.example\r\n\r\n",
             kAskedPosition),
        Raw("AbsoluteFormOfAnotherHost",
            "GET http://example.org/data/2.5/weather?lat=1&lon=2 HTTP/1.1\r\nHost: "
            "localhost\r\n\r\n",
            421, kOtherHost),
        Raw("AbsoluteFormWithUserinfo",
            "GET http://example.org@localhost/healthz HTTP/1.1\r\nHost: localhost\r\n\r\n", 400,
            "Fehlerhafte HTTP-Anfrage"),
        Raw("AbsoluteFormWithoutPath", "GET http://localhost HTTP/1.1\r\nHost: localhost\r\n\r\n",
            404, "Nicht gefunden"),
        Raw("OtherScheme", "GET ftp://localhost/healthz HTTP/1.1\r\nHost: localhost\r\n\r\n", 400,
            "Fehlerhafte HTTP-Anfrage")),
    [](const auto& info) { return info.param.name; });

// What a browser sends for a web page; the program's request carries none of it.
INSTANTIATE_TEST_SUITE_P(
    WebPages, RequestTable,
    ::testing::Values(
        Raw("Origin", ProgramWith("lat=1&lon=2", "Origin: http://evil.example\r\n"), 403, kWebPage),
        Raw("OpaqueOrigin", ProgramWith("lat=1&lon=2", "Origin: null\r\n"), 403, kWebPage),
        Raw("CrossSite", ProgramWith("lat=1&lon=2", "Sec-Fetch-Site: cross-site\r\n"), 403,
            kWebPage),
        Raw("SameSite", ProgramWith("lat=1&lon=2", "sec-fetch-site: same-site\r\n"), 403, kWebPage),
        Raw("SameOrigin", ProgramWith("lat=1&lon=2", "Sec-Fetch-Site: same-origin\r\n"), 403,
            kWebPage),
        Raw("Preflight",
            "OPTIONS /data/2.5/weather?lat=1&lon=2 HTTP/1.1\r\nHost: localhost\r\nOrigin: "
            "http://evil.example\r\nAccess-Control-Request-Method: GET\r\n\r\n",
            403, kWebPage),
        // A user typing the address into the browser.
        Asks("SecFetchSiteNone", ProgramWith("lat=1&lon=2", "Sec-Fetch-Site: none\r\n"),
             kAskedPosition)),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gw::wetterdienst
