// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/http_server.h"

#include <sys/socket.h>

#include <array>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <ctime>
#include <optional>
#include <utility>

namespace gw::wetterdienst {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr char kServerName[] = "gradwandler-wetterdienst";
constexpr std::size_t kFirstRead = 4096;
// After refusing a request, what the client still sends is read and dropped for a moment, so
// that closing does not reset the connection before the client has read the refusal.
constexpr std::chrono::seconds kLingerTime{2};
constexpr std::size_t kLingerBytes = std::size_t{64} * 1024;
constexpr std::chrono::milliseconds kAcceptRetry{100};

// An IPv4 client reaching a dual-stack socket counts as its IPv4 address.
std::string ClientAddress(const tcp::endpoint& endpoint) {
  asio::ip::address address = endpoint.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  }
  return address.to_string();
}

// The Date field, "Sun, 06 Nov 1994 08:49:37 GMT", without the locale's day and month names.
std::string HttpDate() {
  static constexpr std::array kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::array<char, 40> text{};
  const int length = std::snprintf(text.data(), text.size(), "%s, %02d %s %04d %02d:%02d:%02d GMT",
                                   kDays.at(static_cast<std::size_t>(utc.tm_wday)), utc.tm_mday,
                                   kMonths.at(static_cast<std::size_t>(utc.tm_mon)),
                                   utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return {text.data(), static_cast<std::size_t>(length)};
}

// The parser's verdicts on the bytes themselves, as opposed to the connection ending early.
bool IsMalformed(const beast::error_code& ec) {
  return ec && ec.category() == make_error_code(http::error::bad_target).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message;
}

WeatherService::Method MethodOf(http::verb verb) {
  switch (verb) {
    case http::verb::get:
      return WeatherService::Method::kGet;
    case http::verb::head:
      return WeatherService::Method::kHead;
    default:
      return WeatherService::Method::kOther;
  }
}

}  // namespace

struct HttpServer::Listener {
  explicit Listener(asio::io_context& io) : acceptor(io), retry(io) {}
  tcp::acceptor acceptor;
  asio::steady_timer retry;
  bool paused = false;
};

class HttpServer::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, HttpServer& server, std::string client)
      : stream_(std::move(socket)), server_(server), client_(std::move(client)) {}
  ~Session() { server_.Closed(this, client_); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Start() { ReadRequest(); }

  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

 private:
  void ReadRequest() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.settings_.headerLimit));
    if (buffer_.size() > 0) {
      ReadHeader();  // the next request has begun already
      return;
    }
    stream_.expires_after(server_.settings_.idleTimeout);
    stream_.async_read_some(buffer_.prepare(kFirstRead),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (ec) return;  // idle too long, gone, or the server stops
                              self->buffer_.commit(n);
                              self->ReadHeader();
                            });
  }

  void ReadHeader() {
    stream_.expires_after(server_.settings_.requestTimeout);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    // A time-out has closed the stream already: a slow client gets no answer, only the end.
    if (ec == http::error::header_limit) {
      Refuse(431, "Anfragekopf zu lang");
      return;
    }
    if (IsMalformed(ec)) {
      Refuse(400, "Fehlerhafte HTTP-Anfrage");
      return;
    }
    if (ec) return;  // the client left, or the time ran out

    const auto& request = parser_->get();
    const bool hasBody = parser_->chunked() || parser_->content_length().value_or(0) > 0;
    keepAlive_ = request.keep_alive() && !hasBody;
    head_ = request.method() == http::verb::head;
    const auto target = request.target();
    server_.service_.Handle(
        MethodOf(request.method()), {target.data(), target.size()}, client_,
        [self = shared_from_this()](Answer answer) { self->Write(std::move(answer)); });
  }

  void Refuse(unsigned status, std::string reason) {
    keepAlive_ = false;
    head_ = false;
    Write(Refusal(status, std::move(reason)));
  }

  void Write(Answer answer) {
    server_.service_.Counters().CountReply(answer.status);
    response_ = {};
    response_.version(11);
    response_.result(answer.status);
    response_.reason(answer.reason);
    response_.set(http::field::server, kServerName);
    response_.set(http::field::date, HttpDate());
    response_.set(http::field::content_type, answer.contentType);
    for (const auto& [name, value] : answer.headers) response_.set(name, value);
    response_.body() = std::move(answer.body);
    response_.prepare_payload();
    if (head_) response_.body().clear();  // Content-Length stays that of the GET
    response_.keep_alive(keepAlive_);
    stream_.expires_after(server_.settings_.writeTimeout);
    http::async_write(stream_, response_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        if (ec) return;
                        if (self->keepAlive_) {
                          self->ReadRequest();
                        } else {
                          self->Linger();
                        }
                      });
  }

  void Linger() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kLingerTime);
    buffer_.clear();
    DropInput();
  }

  void DropInput() {
    stream_.async_read_some(buffer_.prepare(kFirstRead),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->dropped_ += n;
                              if (ec || self->dropped_ > kLingerBytes) return;
                              self->DropInput();
                            });
  }

  beast::tcp_stream stream_;
  HttpServer& server_;
  std::string client_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  http::response<http::string_body> response_;
  bool keepAlive_ = false;
  bool head_ = false;
  std::size_t dropped_ = 0;
};

HttpServer::HttpServer(asio::io_context& io, ServerSettings settings, WeatherService& service)
    : io_(io), settings_(settings), service_(service) {}

HttpServer::~HttpServer() = default;

void HttpServer::Listen(const tcp::endpoint& endpoint) {
  auto listener = std::make_unique<Listener>(io_);
  listener->acceptor.open(endpoint.protocol());
  listener->acceptor.set_option(asio::socket_base::reuse_address(true));
  if (endpoint.address().is_v6() && endpoint.address().is_unspecified()) {
    listener->acceptor.set_option(asio::ip::v6_only(false));  // "::" serves IPv4 too
  }
  listener->acceptor.bind(endpoint);
  listener->acceptor.listen(asio::socket_base::max_listen_connections);
  listeners_.push_back(std::move(listener));
}

void HttpServer::Adopt(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw boost::system::system_error(errno, boost::system::system_category(), "getsockname");
  }
  auto listener = std::make_unique<Listener>(io_);
  listener->acceptor.assign(address.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), fd);
  listeners_.push_back(std::move(listener));
}

std::vector<tcp::endpoint> HttpServer::Endpoints() const {
  std::vector<tcp::endpoint> endpoints;
  for (const auto& listener : listeners_) endpoints.push_back(listener->acceptor.local_endpoint());
  return endpoints;
}

void HttpServer::Start() {
  for (const auto& listener : listeners_) Accept(*listener);
}

void HttpServer::Stop() {
  stopped_ = true;
  for (const auto& listener : listeners_) {
    beast::error_code ignored;
    listener->acceptor.close(ignored);
    listener->retry.cancel();
  }
  std::vector<std::weak_ptr<Session>> open;
  open.reserve(sessions_.size());
  for (const auto& [pointer, session] : sessions_) open.push_back(session);
  for (const auto& weak : open) {
    if (const auto session = weak.lock()) session->Close();
  }
}

void HttpServer::Accept(Listener& listener) {
  listener.acceptor.async_accept([this, &listener](beast::error_code ec, tcp::socket socket) {
    if (stopped_ || ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of file descriptors or a connection that died in the queue: try again soon.
      listener.retry.expires_after(kAcceptRetry);
      listener.retry.async_wait([this, &listener](beast::error_code waited) {
        if (!waited && !stopped_) Accept(listener);
      });
      return;
    }
    OnAccept(listener, std::move(socket));
  });
}

void HttpServer::OnAccept(Listener& listener, tcp::socket socket) {
  beast::error_code ec;
  const tcp::endpoint peer = socket.remote_endpoint(ec);
  if (!ec) {
    socket.set_option(tcp::no_delay(true), ec);
    const std::string client = ClientAddress(peer);
    std::size_t& count = perClient_[client];
    if (count >= settings_.maxConnectionsPerClient) {
      service_.Counters().CountRefusedConnection();
      if (count == 0) perClient_.erase(client);
      socket.close(ec);
    } else {
      ++count;
      service_.Counters().ConnectionOpened();
      auto session = std::make_shared<Session>(std::move(socket), *this, client);
      sessions_.emplace(session.get(), session);
      session->Start();
    }
  }
  if (sessions_.size() >= settings_.maxConnections) {
    listener.paused = true;
  } else {
    Accept(listener);
  }
}

void HttpServer::Closed(Session* session, const std::string& client) {
  sessions_.erase(session);
  if (const auto found = perClient_.find(client);
      found != perClient_.end() && --found->second == 0) {
    perClient_.erase(found);
  }
  service_.Counters().ConnectionClosed();
  if (stopped_ || sessions_.size() >= settings_.maxConnections) return;
  for (const auto& listener : listeners_) {
    if (listener->paused) {
      listener->paused = false;
      Accept(*listener);
    }
  }
}

}  // namespace gw::wetterdienst
