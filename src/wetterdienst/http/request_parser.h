// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A request's head and framing, read.
//
// A request's header as the server reads it: Beast's parser with its checks (syntax, the
// header's size limit, Content-Length), keeping only what the routing, the framing and
// keep-alive need, and what the header says about a body after it (RFC 9112, 6.1 and 6.3). A
// body is never read: the server decides from the header alone whether the connection can
// carry a next request.
#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/verb.hpp>
#include <cstdint>
#include <string>
#include <string_view>

#include "wetterdienst/http/request_screen.h"

namespace gw::wetterdienst {

// What the server keeps of a request's header. Its strings keep their room from one request to
// the next.
struct RequestHead {
  boost::beast::http::verb method = boost::beast::http::verb::unknown;
  std::string target;  // as received
  int version = 11;    // 10 or 11
  bool hasConnection = false;
  std::string connection;  // the values of every Connection field, joined by ","
  bool hasTransferEncoding = false;
  std::string transferEncoding;  // the values of every Transfer-Encoding field, joined by ","
  bool hasContentLength = false;
  BrowserMarks marks;

  // Back to a request with no fields, keeping the strings' room.
  void Clear();

  // Whether the client wants the connection kept: HTTP/1.1 unless a Connection field says
  // "close", HTTP/1.0 only when one says "keep-alive" (tokens compared ignoring case).
  [[nodiscard]] bool KeepAlive() const;
};

// Beast's request parser, writing into a RequestHead (cleared on construction) instead of
// storing every field of every request in memory of its own, as Beast's request_parser would.
// One parser per request: feed it with Put() until it no longer answers need_more. A body
// after the header is skipped over, never kept; the server stops reading at the header anyway.
//
// Where Beast is more lenient than the service wants to be, Put() holds the stricter reading:
// - empty lines (CRLF) before the request line are skipped (RFC 9112, 2.2: a server SHOULD
//   ignore at least one), also between two requests on one connection; they count against the
//   header limit, so that a client sending nothing else gets 431;
// - a target with a byte outside visible ASCII, or with a fragment ("#"), is malformed
//   (bad_target; RFC 9112, 3.2: no such byte belongs in a request-target);
// - a field line beginning with a space or a tab, obsolete line folding, is malformed
//   (bad_field), where Beast would join it to the field before (RFC 9112, 5.2 leaves the
//   choice; a front end that reads the lines otherwise would see other fields than the service).
class RequestParser final : public boost::beast::http::basic_parser<true> {
 public:
  explicit RequestParser(RequestHead& request, std::size_t headerLimit = kDefaultHeaderLimit)
      : request_(request), limit_(headerLimit) {
    request_.Clear();
    header_limit(static_cast<std::uint32_t>(headerLimit));
  }

  static constexpr std::size_t kDefaultHeaderLimit = 8192;

  // Parses what `input` holds of the request, as put() does: returns how much of it is used up
  // (the rest is to be given again with what follows), with need_more while the header is not
  // complete. Before the request line has begun (got_some() false), only empty lines have come.
  std::size_t Put(boost::asio::const_buffer input, boost::beast::error_code& ec);

 private:
  using string_view = boost::beast::string_view;
  using error_code = boost::beast::error_code;
  // Only through Put().
  using boost::beast::http::basic_parser<true>::put;

  // Reads `bytes` (what put() gets) from scanned_ on for a field line beginning with a blank,
  // up to the header's end; false if there is one.
  bool ScanLineStarts(std::string_view bytes);

  void on_request_impl(boost::beast::http::verb method, string_view methodText, string_view target,
                       int version, error_code& ec) override;
  void on_response_impl(int code, string_view reason, int version, error_code& ec) override;
  void on_field_impl(boost::beast::http::field name, string_view nameText, string_view value,
                     error_code& ec) override;
  void on_header_impl(error_code& ec) override;
  void on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code& ec) override;
  std::size_t on_body_impl(string_view body, error_code& ec) override;
  void on_chunk_header_impl(std::uint64_t size, string_view extensions, error_code& ec) override;
  std::size_t on_chunk_body_impl(std::uint64_t remain, string_view body, error_code& ec) override;
  void on_finish_impl(error_code& ec) override;

  RequestHead& request_;
  std::size_t limit_;
  std::size_t blank_ = 0;       // bytes of empty lines skipped before the request line
  std::size_t scanned_ = 0;     // bytes at the start of put()'s next input read already
  bool lineStart_ = true;       // the byte at scanned_ begins a line
  bool requestLine_ = true;     // scanned_ is still within the request line
  bool headerScanned_ = false;  // the empty line that ends the header has been reached
};

// RFC 9110's methods, and PATCH (RFC 5789): a request with another one is answered 501
// (RFC 9110, 9.1), one with these but GET and HEAD 405.
bool IsKnownMethod(boost::beast::http::verb method);

// The parser's verdicts on the bytes themselves (answered with 400), as opposed to the
// connection ending early (end_of_stream, partial_message) or no error at all.
bool IsMalformed(const boost::beast::error_code& ec);

// What a request header says about a body after it.
struct Framing {
  enum class Kind {
    kNone,           // no body: the connection may carry the next request
    kBody,           // a body of known length; it is not read, so the connection closes
    kUnclear,        // 400: where the body ends cannot be told for sure
    kUnknownCoding,  // 501: a transfer coding other than chunked
  } kind = Kind::kNone;
  const char* detail = "";  // for the log, a constant: never what the client sent
};

// `contentLength`: the length Content-Length gives (the parser has checked that all agree), 0
// when there is none. Transfer-Encoding in HTTP/1.0, one whose last coding is not chunked (or
// that names none), chunked twice, or Transfer-Encoding beside Content-Length: unclear. Codings
// compare ignoring case; parameters (";…") and empty list elements do not count.
Framing FramingOf(const RequestHead& head, std::uint64_t contentLength);

}  // namespace gw::wetterdienst
