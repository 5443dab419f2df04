// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A request's header as the server reads it: Beast's parser with its checks (syntax, the
// header's size limit, Content-Length), keeping only what the routing, the framing and
// keep-alive need, and what the header says about a body after it (RFC 9112, 6.1 and 6.3). A
// body is never read: the server decides from the header alone whether the connection can
// carry a next request.
#pragma once

#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/verb.hpp>
#include <cstdint>
#include <string>

#include "wetterdienst/request_screen.h"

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
// One parser per request: feed it with put() until it no longer answers need_more. A body
// after the header is skipped over, never kept; the server stops reading at the header anyway.
class RequestParser final : public boost::beast::http::basic_parser<true> {
 public:
  explicit RequestParser(RequestHead& request) : request_(request) { request_.Clear(); }

 private:
  using string_view = boost::beast::string_view;
  using error_code = boost::beast::error_code;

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
};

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
