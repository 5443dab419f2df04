// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "http_exchange.h"

#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <functional>

#include "forecast_body.h"
#include "weather/http_get.h"

namespace gw::wetterdienst::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::string ProgramRequest(std::string_view host, std::string_view query) {
  std::string request = "GET /data/2.5/weather?" + std::string(query) +
                        " HTTP/1.1\r\nHost: " + std::string(host) + "\r\n";
  // Each field gets its own line end here, so the single one added after the loop makes the blank
  // line that ends the header.
  for (const char* field : weather::kRequestFields) request += std::string(field) + "\r\n";
  return request + "\r\n";
}

std::string Get(std::string_view target) {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
}

namespace {

// Every wait on it runs only the operations of the connection that waits: each read ends,
// or is cancelled and ended, before its call returns.
asio::io_context& ThreadEventLoop() {
  thread_local asio::io_context io;
  return io;
}

}  // namespace

Connection::Connection(std::uint16_t port, std::string_view from)
    : io_(ThreadEventLoop()), socket_(io_) {
  // Binding needs an open socket, and it comes before connecting so that the service sees `from`
  // as the peer; port 0 leaves the choice of a free port to the system.
  socket_.open(tcp::v4());
  socket_.bind({asio::ip::make_address(from), 0});
  socket_.connect({asio::ip::make_address("127.0.0.1"), port});
}

void Connection::Send(std::string_view bytes) {
  asio::write(socket_, asio::buffer(bytes.data(), bytes.size()));
}

std::optional<HttpReply> Connection::Read(std::chrono::milliseconds wait, bool head) {
  http::response_parser<http::string_body> parser;
  // A reply to HEAD may give a Content-Length with no body after it; unless told so, the parser
  // would wait for those bytes until the time-out.
  parser.skip(head);
  parser.body_limit(1 << 20);
  // Stands for "the handler has not run yet": the read replaces it with success or its own error,
  // so finding it unchanged after the wait means the time ran out.
  beast::error_code result = asio::error::would_block;
  http::async_read(socket_, buffer_, parser,
                   [&result](beast::error_code ec, std::size_t) { result = ec; });
  // A loop that ran out of work stays stopped, and run_for would then return at once without
  // reading.
  io_.restart();
  io_.run_for(wait);
  if (result == asio::error::would_block) {
    // The pending read refers to `result` and `parser` on this stack frame, so it is cancelled and
    // its handler run before returning. A part of a reply parsed by then is lost with the parser.
    socket_.cancel();
    io_.restart();
    io_.run();
    return std::nullopt;
  }
  if (result) {
    closed_ = true;
    return std::nullopt;
  }
  const auto& message = parser.get();
  HttpReply reply;
  reply.status = message.result_int();
  reply.reason = std::string(message.reason());
  for (const auto& field : message) {
    std::string name(field.name_string());
    // tolower is undefined for negative values, which a plain char may hold.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    reply.fields[name] = std::string(field.value());
  }
  reply.body = message.body();
  reply.keepAlive = message.keep_alive();
  return reply;
}

bool Connection::ClosedWithin(std::chrono::milliseconds wait) {
  return ReadUntilClosed(wait).has_value();
}

std::optional<std::string> Connection::ReadUntilClosed(std::chrono::milliseconds wait) {
  // Bytes that an earlier Read took in beyond its reply come first, or they would be missing from
  // the result.
  std::string bytes(static_cast<const char*>(buffer_.data().data()), buffer_.size());
  buffer_.clear();
  if (closed_) return bytes;
  std::array<char, 4096> scratch{};
  bool closed = false;
  std::function<void()> readOn;
  readOn = [&] {
    socket_.async_read_some(asio::buffer(scratch), [&](beast::error_code ec, std::size_t n) {
      bytes.append(scratch.data(), n);
      if (ec) {
        // An aborted read is the cancel below, not the service; the end of the stream and a reset
        // both count as closed.
        closed = ec != asio::error::operation_aborted;
        return;
      }
      // The handler calls `readOn` by reference, which holds because both ways out leave no read
      // pending.
      readOn();
    });
  };
  readOn();
  io_.restart();
  io_.run_for(wait);
  if (!closed) {
    socket_.cancel();
    io_.restart();
    io_.run();
    return std::nullopt;
  }
  closed_ = true;
  return bytes;
}

void Connection::Reset() {
  // With linger on and a time of zero, close drops unsent data and sends a reset instead of the
  // normal end.
  socket_.set_option(asio::socket_base::linger(true, 0));
  socket_.close();
}

void Connection::Close() {
  socket_.close();
}

std::optional<HttpReply> Exchange(std::uint16_t port, std::string_view request,
                                  std::string_view from) {
  Connection connection(port, from);
  connection.Send(request);
  return connection.Read();
}

std::string Weather(const std::string& query) {
  return ProgramRequest("127.0.0.1", query + "&mode=xml&units=metric&lang=de");
}

std::string ValueIn(const std::optional<HttpReply>& reply) {
  if (!reply || reply->status != 200) return "no value";
  const std::string key = "<temperature value=\"";
  const auto at = reply->body.find(key);
  // The length runs from the end of the key to the next quote: with the key (20 characters) at 100
  // and 21.5 as the value, the quote is at 124, and 124 - 100 - 20 = 4.
  return reply->body.substr(at + key.size(),
                            reply->body.find('"', at + key.size()) - at - key.size());
}

weather::testing::Reply DelayedForecastReply(const std::string& temperature,
                                             std::chrono::milliseconds delay) {
  const std::string whole = ForecastReply(temperature);
  // The 4 keeps the blank line with the header, so the first piece is a complete header and the
  // second is the body alone.
  const auto split = whole.find("\r\n\r\n") + 4;
  return weather::testing::Reply::Pieces({whole.substr(0, split), whole.substr(split)}, delay);
}

}  // namespace gw::wetterdienst::testing
