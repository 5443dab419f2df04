// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A plain HTTP client for the service's tests: sends raw request bytes over a fresh loopback
// connection (or one kept open) and reads one reply with Beast's parser, so that requests the
// program would never send can be sent as well.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "fake_http_server.h"
#include "proxy_lines.h"

namespace gw::wetterdienst::testing {

struct HttpReply {
  unsigned status = 0;
  std::string reason;
  std::map<std::string, std::string> fields;  // names in lower case
  std::string body;
  bool keepAlive = false;

  // A field's value, empty when the reply has none.
  [[nodiscard]] std::string Field(const std::string& lowerCaseName) const {
    const auto found = fields.find(lowerCaseName);
    return found == fields.end() ? std::string() : found->second;
  }
};

// The request the program sends for a query part, byte for byte.
std::string ProgramRequest(std::string_view host, std::string_view query);

// The program's request for the position `query` ("lat=..&lon=..") to a service on 127.0.0.1.
std::string Weather(const std::string& query);

// The temperature a 200 answer's XML gives, or "no value".
std::string ValueIn(const std::optional<HttpReply>& reply);
// Open-Meteo's reply for `temperature` (ForecastReply): its header at once, its body only
// after `delay`.
weather::testing::Reply DelayedForecastReply(const std::string& temperature,
                                             std::chrono::milliseconds delay);

// GET of `target` with a Host line and nothing else.
std::string Get(std::string_view target);

// The connections of one thread share its event loop: one of its own would cost each
// connection three more descriptors (epoll, its wake-up and its timer), and a test that plays
// a few hundred clients would run out of Debian's 1024. So a Connection is used on the thread
// that made it, and never outlives that thread.
class Connection {
 public:
  // From `from`, one of the loopback addresses, so that a test can play several clients.
  explicit Connection(std::uint16_t port, std::string_view from = "127.0.0.1");
  void Send(std::string_view bytes);
  // One reply, or nullopt when the connection ended (or `wait` passed) before a whole one.
  std::optional<HttpReply> Read(std::chrono::milliseconds wait = std::chrono::seconds(3),
                                bool head = false);
  // True when the service closes the connection within `wait`, false when it stays open;
  // what it sends until then is read and dropped.
  bool ClosedWithin(std::chrono::milliseconds wait);
  // Every byte until the service closes, byte for byte; nullopt when it is still open after
  // `wait`.
  std::optional<std::string> ReadUntilClosed(
      std::chrono::milliseconds wait = std::chrono::seconds(3));
  // Ends the connection with a reset (SO_LINGER 0), as a client that is killed or gives up
  // does; Close() ends it with the end of its stream.
  void Reset();
  void Close();

 private:
  boost::asio::io_context& io_;  // the thread's
  boost::asio::ip::tcp::socket socket_;
  boost::beast::flat_buffer buffer_;  // what arrived beyond the last reply
  // The service has closed: seen by a read already, after which asio would wait for an edge
  // that has passed.
  bool closed_ = false;
};

// One request on a fresh connection.
std::optional<HttpReply> Exchange(std::uint16_t port, std::string_view request,
                                  std::string_view from = "127.0.0.1");

}  // namespace gw::wetterdienst::testing
