// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Any bytes at the start of a connection, through everything that reads them before the
// service itself: a trusted balancer's PROXY header, the request parser, what the header says
// of a body, and the screen of who asks. Nothing crashes or reads past the bytes. The parser's
// verdict is one the server answers (a header, one still arriving, a malformed one or one too
// long), whichever pieces the bytes come in and whether empty lines come first. A header it
// takes has a target of visible ASCII without a fragment and no folded field line, and is used
// up to its end exactly; the screen then refuses it with a short ASCII reason or passes the
// path and query of a request that names this machine or no host at all.
#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "wetterdienst/admission/proxy_header.h"
#include "wetterdienst/http/field_value.h"
#include "wetterdienst/http/request_parser.h"
#include "wetterdienst/http/request_screen.h"

namespace {

using namespace gw::wetterdienst;
namespace http = boost::beast::http;

// Beyond any input the fuzzer makes up (4 KiB unless told otherwise), so that the limit's own
// verdicts, which Beast gives by how much it has at once, stay apart from the others.
constexpr std::size_t kHeaderLimit = 16384;

enum class Kind { kHeader, kNeedMore, kRefused };

struct Parsed {
  Kind kind = Kind::kNeedMore;
  std::size_t used = 0;
  std::uint64_t contentLength = 0;
  RequestHead head;
};

// As a session reads: what is left of the last pieces, and the next one, given to Put().
Parsed Parse(std::string_view bytes, std::size_t piece) {
  Parsed parsed;
  RequestParser parser(parsed.head, kHeaderLimit);
  std::string pending;
  boost::beast::error_code ec = http::error::need_more;
  for (std::size_t at = 0; at < bytes.size() && ec == http::error::need_more; at += piece) {
    pending.append(bytes.substr(at, piece));
    const std::size_t used = parser.Put(boost::asio::buffer(pending), ec);
    FUZZ_CHECK(used <= pending.size());
    parsed.used += used;
    pending.erase(0, used);
  }
  if (ec == http::error::need_more) return parsed;
  if (ec) {
    // Every other verdict is one the server answers, with 431 or 400.
    FUZZ_CHECK(ec == http::error::header_limit || IsMalformed(ec));
    parsed.kind = Kind::kRefused;
    return parsed;
  }
  FUZZ_CHECK(parser.is_header_done());
  parsed.kind = Kind::kHeader;
  parsed.contentLength = parser.content_length().value_or(0);
  return parsed;
}

bool SameHead(const RequestHead& a, const RequestHead& b) {
  return a.method == b.method && a.target == b.target && a.version == b.version &&
         a.hasConnection == b.hasConnection && a.connection == b.connection &&
         a.hasTransferEncoding == b.hasTransferEncoding &&
         a.transferEncoding == b.transferEncoding && a.hasContentLength == b.hasContentLength &&
         a.marks.hostFields == b.marks.hostFields && a.marks.host == b.marks.host &&
         a.marks.origin == b.marks.origin && a.marks.secFetchSite == b.marks.secFetchSite &&
         a.marks.secFetchSiteValue == b.marks.secFetchSiteValue;
}

void CheckHeader(std::string_view bytes, const Parsed& parsed,
                 const std::vector<std::string>& allowedHosts) {
  const RequestHead& head = parsed.head;
  FUZZ_CHECK(!head.target.empty());
  FUZZ_CHECK(std::all_of(head.target.begin(), head.target.end(),
                         [](char c) { return c > 0x20 && c < 0x7F && c != '#'; }));
  FUZZ_CHECK(head.version == 10 || head.version == 11);
  // Used up to the empty line that ends the header, not a byte beyond; and in between no
  // field line that begins with a blank.
  std::string_view header = bytes.substr(0, parsed.used);
  FUZZ_CHECK(header.ends_with("\r\n\r\n"));
  while (header.starts_with("\r\n")) header.remove_prefix(2);
  FUZZ_CHECK(header.find("\n ") == std::string_view::npos);
  FUZZ_CHECK(header.find("\n\t") == std::string_view::npos);
  FUZZ_CHECK(header.find("\r\n\r\n") == header.size() - 4);

  static_cast<void>(FramingOf(head, parsed.contentLength));
  static_cast<void>(head.KeepAlive());
  static_cast<void>(IsKnownMethod(head.method));

  const ScreenedRequest screened =
      ScreenRequest(head.target, head.version, head.marks, allowedHosts);
  if (screened.refusal) {
    const unsigned status = screened.refusal->status;
    FUZZ_CHECK(status == 400 || status == 403 || status == 421);
    FUZZ_CHECK(!screened.refusal->reason.empty() && screened.refusal->reason.size() < 64);
    for (const char c : screened.refusal->reason) FUZZ_CHECK(c >= 0x20 && c < 0x7F);
    return;
  }
  FUZZ_CHECK(!head.marks.origin && head.marks.hostFields <= 1);
  // An absolute form's path and query ("http://localhost?x" has an empty path, and "?x"
  // stays an unknown path).
  FUZZ_CHECK(screened.target == "*" || screened.target.starts_with('/') ||
             (screened.target.starts_with('?') && !head.target.starts_with('/')));
  if (head.marks.hostFields == 1 && head.target.starts_with('/')) {
    FUZZ_CHECK(IsServedAuthority(Trimmed(head.marks.host), allowedHosts));
  }
}

}  // namespace

// The first byte chooses: bit 0, the bytes come from a trusted balancer and begin with its
// PROXY header; bit 1, the service also answers for a name of the site's. The second byte is
// the size of the pieces the request arrives in. The rest is what the connection receives.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const std::size_t piece = 1 + data[1] % 64U;
  std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  if ((flags & 1U) != 0) {
    const ProxyHeader proxy = ParseProxyHeader(bytes);
    if (proxy.status != ProxyHeader::Status::kComplete) return 0;  // never admitted
    FUZZ_CHECK(proxy.length <= bytes.size());
    bytes.remove_prefix(proxy.length);
  }
  std::vector<std::string> allowedHosts;
  if ((flags & 2U) != 0) allowedHosts.emplace_back("wetter.example");

  const Parsed whole = Parse(bytes, bytes.size() + 1);
  const Parsed pieces = Parse(bytes, piece);
  const Parsed afterEmptyLine = Parse("\r\n" + std::string(bytes), bytes.size() + 3);
  // A header is read as the same header however it arrives; one that is refused in pieces
  // is refused at once (in pieces Beast may wait for the header's end before it looks).
  FUZZ_CHECK((whole.kind == Kind::kHeader) == (pieces.kind == Kind::kHeader));
  FUZZ_CHECK(pieces.kind != Kind::kRefused || whole.kind == Kind::kRefused);
  FUZZ_CHECK(afterEmptyLine.kind == whole.kind);
  if (whole.kind != Kind::kHeader) return 0;
  FUZZ_CHECK(SameHead(whole.head, pieces.head) && SameHead(whole.head, afterEmptyLine.head));
  FUZZ_CHECK(pieces.used == whole.used && afterEmptyLine.used == whole.used + 2);
  CheckHeader(bytes, whole, allowedHosts);
  return 0;
}
