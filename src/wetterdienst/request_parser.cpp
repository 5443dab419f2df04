// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/request_parser.h"

#include <algorithm>
#include <boost/beast/http/field.hpp>
#include <string_view>
#include <vector>

#include "wetterdienst/ascii_case.h"
#include "wetterdienst/field_value.h"

namespace gw::wetterdienst {

namespace beast = boost::beast;
namespace http = beast::http;

// Collects from Beast's parser callbacks the few parts of a request's head that the service needs,
// and judges from them how the body is delimited. The on_..._impl callbacks fill request_ as the
// parser advances; body bytes are counted as consumed and not kept. KeepAlive and FramingOf then
// read the collected head, and IsMalformed sorts the parser's errors. Clear puts a head back to
// its initial state, which matters because repeated fields are appended to what is already there.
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

// HTTP/1.0 closes unless keep-alive is asked for, HTTP/1.1 stays open unless close is. In 1.1,
// "keep-alive, close" therefore closes.
bool RequestHead::KeepAlive() const {
  if (version < 11) return hasConnection && ListHasToken(connection, "keep-alive");
  return !hasConnection || !ListHasToken(connection, "close");
}

// The target is copied because Beast's views last only for the callback. The version is major
// times ten plus minor: 11 for HTTP/1.1.
void RequestParser::on_request_impl(http::verb method, string_view /*methodText*/,
                                    string_view target, int version, error_code& /*ec*/) {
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
      // HTTP lets a list field be split over several lines; joined by commas they read as one
      // list. Transfer-Encoding below is treated alike: "gzip" and then "chunked" become
      // "gzip,chunked".
      if (request_.hasConnection) request_.connection += ',';
      request_.connection.append(value.data(), value.size());
      request_.hasConnection = true;
      break;
    case http::field::host:
      // The first value is kept and each Host field counted, so that a repeated one shows as
      // hostFields above 1.
      if (marks.hostFields++ == 0) marks.host.assign(value.data(), value.size());
      break;
    case http::field::origin:
      marks.origin = true;
      break;
    case http::field::unknown:
      // Beast 1.74 knows no Sec-Fetch-* fields.
      if (!marks.secFetchSite &&
          EqualIgnoringCase({nameText.data(), nameText.size()}, "sec-fetch-site")) {
        // The flag tells a field with an empty value from an absent one; later fields of this name
        // are ignored.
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
      // Only its presence is noted, for the conflict with Transfer-Encoding; FramingOf gets the
      // length itself from its caller.
      request_.hasContentLength = true;
      break;
    default:
      break;
  }
}

void RequestParser::on_header_impl(error_code& /*ec*/) {}

void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>& /*length*/,
                                      error_code& /*ec*/) {}

// Returning the full size tells Beast that all of it was consumed; the content is dropped.
std::size_t RequestParser::on_body_impl(string_view body, error_code& /*ec*/) {
  return body.size();
}

void RequestParser::on_chunk_header_impl(std::uint64_t /*size*/, string_view /*extensions*/,
                                         error_code& /*ec*/) {}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t /*remain*/, string_view body,
                                              error_code& /*ec*/) {
  return body.size();
}

void RequestParser::on_finish_impl(error_code& /*ec*/) {}

// Any HTTP error code would do to name the category; bad_target is just one of them. The two
// excluded codes mean that the peer ended the connection, and socket errors belong to other
// categories, so none of these count as malformed.
bool IsMalformed(const beast::error_code& ec) {
  return ec && ec.category() == make_error_code(http::error::bad_target).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message;
}

namespace {

// The names of the transfer codings in a Transfer-Encoding list, in order; a coding's
// parameters (after ";") and empty list elements left out.
std::vector<std::string_view> TransferCodings(std::string_view list) {
  // The names are views into `list`, so the text behind it must outlive the result.
  // "gzip;q=1,,chunked" gives "gzip" and "chunked".
  std::vector<std::string_view> codings;
  while (!list.empty()) {
    const std::size_t comma = std::min(list.find(','), list.size());
    const std::string_view element = list.substr(0, comma);
    // Without a further comma, `comma` is the list's size, and one more would run past the end:
    // for "chunked" both are 7, and 7 are removed.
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

// The order of the checks decides the answer: whatever leaves the body's end in doubt comes first
// as kUnclear, and only then a coding that is merely not supported.
Framing FramingOf(const RequestHead& head, std::uint64_t contentLength) {
  using Kind = Framing::Kind;
  if (head.hasTransferEncoding) {
    const std::vector<std::string_view> codings = TransferCodings(head.transferEncoding);
    if (head.version < 11) {
      return {Kind::kUnclear, "Transfer-Encoding in einer HTTP/1.0-Anfrage"};
    }
    // Only a final chunked marks where the body ends, so "chunked,gzip" is unclear. A field that
    // names no coding ends here too, before back() is called on an empty list.
    if (codings.empty() || !IsChunked(codings.back())) {
      return {Kind::kUnclear, "letzte Transfer-Kodierung ist nicht chunked"};
    }
    // Recipients that pick different ones of the two would disagree about where the next request
    // begins.
    if (head.hasContentLength) {
      return {Kind::kUnclear, "Transfer-Encoding und Content-Length zugleich"};
    }
    if (std::count_if(codings.begin(), codings.end(), IsChunked) > 1) {
      return {Kind::kUnclear, "chunked mehr als einmal"};
    }
    // Here the last coding is chunked and the only one of that name, so any other is something
    // else: "gzip,chunked" arrives here.
    if (codings.size() > 1) return {Kind::kUnknownCoding, "Transfer-Kodierung außer chunked"};
    return {Kind::kBody, ""};
  }
  // A Content-Length of 0 and an absent one both mean no body.
  if (contentLength > 0) return {Kind::kBody, ""};
  return {Kind::kNone, ""};
}

}  // namespace gw::wetterdienst
