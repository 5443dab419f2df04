// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/http/request_parser.h"

#include <algorithm>
#include <boost/beast/http/field.hpp>
#include <string_view>
#include <vector>

#include "wetterdienst/http/ascii_case.h"
#include "wetterdienst/http/field_value.h"

namespace gw::wetterdienst {

namespace beast = boost::beast;
namespace http = beast::http;

// Turns the bytes of an HTTP request into a RequestHead and judges what they mean for the
// connection. Put() skips leading empty lines, looks for folded field lines, then hands the bytes
// to Beast's parser, which calls back into on_request_impl() and on_field_impl() to fill a head
// the caller owns. While it answers need_more, the unused bytes must come again with new ones
// behind them, because the scan position carries over. KeepAlive() and FramingOf() are for the
// finished head; IsMalformed() sorts the error codes.
void RequestHead::Clear() {
  method = http::verb::unknown;
  target.clear();
  version = 11;
  hasConnection = false;
  connection.clear();
  hasTransferEncoding = false;
  transferEncoding.clear();
  hasContentLength = false;
  marks.hostFields = 0;
  marks.host.clear();
  marks.origin = false;
  marks.secFetchSite = false;
  marks.secFetchSiteValue.clear();
}

bool RequestHead::KeepAlive() const {
  if (version < 11) return hasConnection && ListHasToken(connection, "keep-alive");
  return !hasConnection || !ListHasToken(connection, "close");
}

std::size_t RequestParser::Put(boost::asio::const_buffer input, error_code& ec) {
  std::string_view bytes(static_cast<const char*>(input.data()), input.size());
  std::size_t skipped = 0;
  if (!got_some()) {
    while (bytes.starts_with("\r\n")) {
      bytes.remove_prefix(2);
      skipped += 2;
    }
    blank_ += skipped;
    // blank_ adds up over calls, so empty lines sent one at a time reach the limit too. Past this
    // check limit_ - blank_ is at least 1.
    if (blank_ >= limit_) {
      ec = http::error::header_limit;
      return skipped;
    }
    // A CR alone may be the start of one more empty line.
    if (bytes.empty() || bytes == "\r") {
      // A lone CR is not counted as used, so it comes back together with the byte that decides
      // what it is.
      ec = http::error::need_more;
      return skipped;
    }
    header_limit(static_cast<std::uint32_t>(limit_ - blank_));
  }
  // Must run before put(), which would already have joined a folded line to the field before it.
  if (!ScanLineStarts(bytes)) {
    ec = http::error::bad_field;
    return skipped;
  }
  const std::size_t used = put(boost::asio::buffer(bytes.data(), bytes.size()), ec);
  // scanned_ counts from the start of the next input: if 40 bytes are scanned and put() uses 30,
  // the 10 left over are not scanned again.
  scanned_ -= std::min(used, scanned_);
  return skipped + used;
}

bool RequestParser::ScanLineStarts(std::string_view bytes) {
  for (; !headerScanned_ && scanned_ < bytes.size(); ++scanned_) {
    const char c = bytes[scanned_];
    // lineStart_ outlives the call, so a line feed ending one input and a space beginning the next
    // are still caught.
    if (lineStart_ && !requestLine_) {
      if (c == ' ' || c == '\t') return false;
      // The empty line at the header's end; what follows is a body or the next request.
      if (c == '\r') headerScanned_ = true;
    }
    lineStart_ = c == '\n';
    if (lineStart_) requestLine_ = false;
  }
  return true;
}

void RequestParser::on_request_impl(http::verb method, string_view /*methodText*/,
                                    string_view target, int version, error_code& ec) {
  // Beast takes every byte from 0x21 up but DEL, 0x80 and up among them, and "#".
  const bool visible = std::all_of(target.begin(), target.end(),
                                   [](char c) { return c > 0x20 && c < 0x7F && c != '#'; });
  // Bytes from 0x80 up fail whether char is signed (negative, so not above 0x20) or unsigned (not
  // below 0x7F).
  if (!visible) {
    ec = http::error::bad_target;
    return;
  }
  request_.method = method;
  request_.target.assign(target.data(), target.size());
  request_.version = version;
}

void RequestParser::on_response_impl(int /*code*/, string_view /*reason*/, int /*version*/,
                                     error_code& /*ec*/) {}

void RequestParser::on_field_impl(http::field name, string_view nameText, string_view value,
                                  error_code& /*ec*/) {
  BrowserMarks& marks = request_.marks;
  switch (name) {
    case http::field::connection:
      // The flag decides, not the string's length: an empty first value followed by "close" gives
      // ",close".
      if (request_.hasConnection) request_.connection += ',';
      request_.connection.append(value.data(), value.size());
      request_.hasConnection = true;
      break;
    case http::field::host:
      // Every Host field is counted but only the first value kept; ScreenRequest() refuses a count
      // above one.
      if (marks.hostFields++ == 0) marks.host.assign(value.data(), value.size());
      break;
    case http::field::origin:
      marks.origin = true;
      break;
    case http::field::unknown:
      // Beast 1.74 knows no Sec-Fetch-* fields.
      if (!marks.secFetchSite &&
          EqualIgnoringCase({nameText.data(), nameText.size()}, "sec-fetch-site")) {
        marks.secFetchSite = true;
        marks.secFetchSiteValue.assign(value.data(), value.size());
      }
      break;
    case http::field::transfer_encoding:
      if (request_.hasTransferEncoding) request_.transferEncoding += ',';
      request_.transferEncoding.append(value.data(), value.size());
      request_.hasTransferEncoding = true;
      break;
    case http::field::content_length:
      // Only the presence is noted, since FramingOf() gets the number separately and could not
      // tell a length of 0 from no field.
      request_.hasContentLength = true;
      break;
    default:
      break;
  }
}

void RequestParser::on_header_impl(error_code& /*ec*/) {}

void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>& /*length*/,
                                      error_code& /*ec*/) {}

std::size_t RequestParser::on_body_impl(string_view body, error_code& /*ec*/) {
  // Claiming the whole piece as taken lets Beast move on; the bytes are dropped.
  return body.size();
}

void RequestParser::on_chunk_header_impl(std::uint64_t /*size*/, string_view /*extensions*/,
                                         error_code& /*ec*/) {}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t /*remain*/, string_view body,
                                              error_code& /*ec*/) {
  return body.size();
}

void RequestParser::on_finish_impl(error_code& /*ec*/) {}

bool IsKnownMethod(http::verb method) {
  switch (method) {
    case http::verb::get:
    case http::verb::head:
    case http::verb::post:
    case http::verb::put:
    case http::verb::delete_:
    case http::verb::connect:
    case http::verb::options:
    case http::verb::trace:
    case http::verb::patch:
      return true;
    default:
      return false;
  }
}

// bad_target serves only to obtain the category of Beast's HTTP errors, so socket errors give
// false. header_limit and need_more belong to that category too: callers must deal with them
// first, as Session does.
bool IsMalformed(const beast::error_code& ec) {
  return ec && ec.category() == make_error_code(http::error::bad_target).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message;
}

namespace {

// The names of the transfer codings in a Transfer-Encoding list, in order; a coding's
// parameters (after ";") and empty list elements left out.
std::vector<std::string_view> TransferCodings(std::string_view list) {
  // The views point into the caller's string and must not outlive it. "gzip;q=1,,chunked" gives
  // "gzip" and "chunked".
  std::vector<std::string_view> codings;
  while (!list.empty()) {
    const std::size_t comma = std::min(list.find(','), list.size());
    const std::string_view element = list.substr(0, comma);
    // The last element has no comma after it, so the cap keeps remove_prefix() within the list and
    // ends the loop.
    list.remove_prefix(std::min(comma + 1, list.size()));
    const std::string_view name = Trimmed(element.substr(0, element.find(';')));
    if (!name.empty()) codings.push_back(name);
  }
  return codings;
}

bool IsChunked(std::string_view coding) {
  return EqualIgnoringCase(coding, "chunked");
}

}  // namespace

Framing FramingOf(const RequestHead& head, std::uint64_t contentLength) {
  using Kind = Framing::Kind;
  if (head.hasTransferEncoding) {
    const std::vector<std::string_view> codings = TransferCodings(head.transferEncoding);
    if (head.version < 11) {
      return {Kind::kUnclear, "Transfer-Encoding in einer HTTP/1.0-Anfrage"};
    }
    // A field with an empty value leaves no codings, and back() needs at least one.
    if (codings.empty() || !IsChunked(codings.back())) {
      return {Kind::kUnclear, "letzte Transfer-Kodierung ist nicht chunked"};
    }
    if (head.hasContentLength) {
      return {Kind::kUnclear, "Transfer-Encoding und Content-Length zugleich"};
    }
    if (std::count_if(codings.begin(), codings.end(), IsChunked) > 1) {
      return {Kind::kUnclear, "chunked mehr als einmal"};
    }
    // By now chunked stands exactly once, at the end, so a further element is another coding:
    // "gzip, chunked" ends here, "chunked, gzip" was unclear above.
    if (codings.size() > 1) return {Kind::kUnknownCoding, "Transfer-Kodierung außer chunked"};
    return {Kind::kBody, ""};
  }
  // "Content-Length: 0" counts as no body, so the connection can go on.
  if (contentLength > 0) return {Kind::kBody, ""};
  return {Kind::kNone, ""};
}

}  // namespace gw::wetterdienst
