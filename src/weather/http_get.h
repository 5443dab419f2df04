// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// One HTTP/1.1 GET over a fresh connection, with exactly the request header the weather service
// has always been sent, and the reply body read into memory unchanged (chunked coding removed,
// nothing decoded). Only a final status from 200 to 299 comes back; everything else throws.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace gw::weather {

struct HttpGetRequest {
  std::string_view url;   // "http://" host path query; a "#" and what follows are not sent
  std::string_view host;  // the Host header's value: the host as given, with its port if any
  std::chrono::milliseconds connectTimeout;
  std::chrono::milliseconds totalTimeout;  // from start to the last byte of the body
  std::size_t maxBodyBytes;                // a longer body fails the request
  // The host is the program's own weather service on this machine: a connection refused there
  // means the service is not running, and the message says so and how to get it.
  bool builtInService = false;
  // Asked once the connection stands, before the request goes out, with the peer's numeric
  // address and port; false ends the request unsent, as a failed connection. Empty: no check.
  std::function<bool(std::string_view address, long port)> peerCheck = {};
  // Called on the calling thread about every kWaitSlice while the request waits for the
  // network, so that the caller's window can go on answering its desktop. What it throws ends
  // the request (everything released) and leaves HttpGet unchanged. Empty: the call just waits.
  std::function<void()> whileWaiting = {};
};

// The longest the request waits for the network before it calls whileWaiting again: short
// enough for a window to repaint without a visible delay.
inline constexpr std::chrono::milliseconds kWaitSlice{15};

struct HttpReply {
  long status = 0;  // 200 to 299
  std::string body;
};

// The header lines that follow "Host: <host>" in every request, in this order: the header the
// service has always been sent. The weather service's tests send the same lines.
inline constexpr const char* kRequestFields[] = {
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8",
    "Accept-Encoding: identity",
    "User-Agent: Mozilla/3.0 (compatible; Indy Library)",
};

// The request line "GET <path and query> HTTP/1.1" and the header lines Host, Accept,
// Accept-Encoding and User-Agent in this order, and nothing else. A 100 reply is skipped;
// redirections are never followed.
//
// Throws QueryError: for any other final status, with the reply's status line as received (no
// CR LF) as its message, for example "HTTP/1.1 404 Not Found"; for a reply that is not HTTP, a
// network failure, an expired time-out or a body over the cap, with a German description. The
// connection and every resource of the request are released on every path.
HttpReply HttpGet(const HttpGetRequest& request);

// The status code of an HTTP status line ("HTTP/1.1 404 Not Found" gives 404): the three
// digits after the version and one or more spaces, or -1 when there are none.
int StatusCodeOf(std::string_view statusLine);

}  // namespace gw::weather
