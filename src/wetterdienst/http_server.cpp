// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/http_server.h"

#ifndef _WIN32
#include <sys/socket.h>
#endif

#include <algorithm>
#include <array>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The Date field, "Sun, 06 Nov 1994 08:49:37 GMT", without the locale's day and month names.
std::string HttpDate() {
  static constexpr std::array kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &now);  // Windows' thread-safe gmtime, its arguments the other way round
#else
  gmtime_r(&now, &utc);
#endif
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

// Ends of a read that are no failure: the client closed between requests, or the server
// closed the connection itself (stopping, or making room).
bool IsOrdinaryEnd(const beast::error_code& ec) {
  return ec == asio::error::eof || ec == http::error::end_of_stream ||
         ec == asio::error::operation_aborted;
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

// What a request header says about a body after it (RFC 9112, 6.1 and 6.3).
struct Framing {
  enum class Kind {
    kNone,           // no body: the connection may carry the next request
    kBody,           // a body of known length; it is not read, so the connection closes
    kUnclear,        // 400: where the body ends cannot be told for sure
    kUnknownCoding,  // 501: a transfer coding other than chunked
  } kind = Kind::kNone;
  const char* detail = "";  // for the log
};

std::string_view Trimmed(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The names of the transfer codings in the request's Transfer-Encoding fields, in order; a
// coding's parameters (after ";") and empty list elements left out.
std::vector<std::string_view> TransferCodings(const http::request_header<>& header) {
  std::vector<std::string_view> codings;
  const auto [first, last] = header.equal_range(http::field::transfer_encoding);
  for (auto field = first; field != last; ++field) {
    std::string_view list(field->value().data(), field->value().size());
    while (!list.empty()) {
      const std::size_t comma = std::min(list.find(','), list.size());
      const std::string_view element = list.substr(0, comma);
      list.remove_prefix(std::min(comma + 1, list.size()));
      const std::string_view name = Trimmed(element.substr(0, element.find(';')));
      if (!name.empty()) codings.push_back(name);
    }
  }
  return codings;
}

bool IsChunked(std::string_view coding) {
  return beast::iequals(beast::string_view(coding.data(), coding.size()), "chunked");
}

Framing FramingOf(const http::request_parser<http::empty_body>& parser) {
  using Kind = Framing::Kind;
  const auto& header = parser.get().base();
  if (header.count(http::field::transfer_encoding) > 0) {
    const std::vector<std::string_view> codings = TransferCodings(header);
    if (header.version() < 11) {
      return {Kind::kUnclear, "Transfer-Encoding in einer HTTP/1.0-Anfrage"};
    }
    if (codings.empty() || !IsChunked(codings.back())) {
      return {Kind::kUnclear, "letzte Transfer-Kodierung ist nicht chunked"};
    }
    if (header.count(http::field::content_length) > 0) {
      return {Kind::kUnclear, "Transfer-Encoding und Content-Length zugleich"};
    }
    if (std::count_if(codings.begin(), codings.end(), IsChunked) > 1) {
      return {Kind::kUnclear, "chunked mehr als einmal"};
    }
    if (codings.size() > 1) return {Kind::kUnknownCoding, "Transfer-Kodierung außer chunked"};
    return {Kind::kBody, ""};
  }
  if (parser.content_length().value_or(0) > 0) return {Kind::kBody, ""};
  return {Kind::kNone, ""};
}

}  // namespace

struct HttpServer::Listener {
  explicit Listener(asio::io_context& io) : acceptor(io), retry(io) {}
  tcp::acceptor acceptor;
  asio::steady_timer retry;
  bool paused = false;
  std::optional<tcp::socket> held;  // accepted while every connection was busy answering
};

class HttpServer::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, HttpServer& server, Client client)
      : stream_(std::move(socket)), server_(server), client_(client) {}
  ~Session() {
    try {
      server_.Closed(this, client_.key);
    } catch (...) {
      // Only running out of memory gets here (resuming an accept, watching idleness), after
      // the bookkeeping is done; the connection is gone either way.
    }
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Start() { ReadRequest(); }

  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  // The session's place in the server's list of those waiting for their client.
  std::list<Session*>::iterator waitingAt;
  bool waiting = false;

 private:
  void ReadRequest() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.settings_.headerLimit));
    server_.BeginWaiting(this);
    if (buffer_.size() > 0) {
      ReadHeader();  // the next request has begun already
      return;
    }
    stream_.expires_after(server_.settings_.idleTimeout);
    stream_.async_read_some(buffer_.prepare(kFirstRead),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              // Idle too long is the ordinary end of a kept-alive connection.
                              if (ec) {
                                if (!IsOrdinaryEnd(ec) && ec != beast::error::timeout) {
                                  self->Fail("lesen", ec);
                                }
                                return;
                              }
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
    server_.EndWaiting(this);
    // A time-out has closed the stream already: a slow client gets no answer, only the end.
    if (ec == http::error::header_limit) {
      Refuse(431, "Anfragekopf zu lang", ec.message());
      return;
    }
    if (IsMalformed(ec)) {
      Refuse(400, "Fehlerhafte HTTP-Anfrage", ec.message());
      return;
    }
    if (ec == beast::error::timeout) {
      server_.log_("Anfragekopf nicht rechtzeitig vollständig, Verbindung geschlossen");
      return;
    }
    if (ec) {
      if (!IsOrdinaryEnd(ec)) Fail("lesen", ec);
      return;
    }

    const auto& request = parser_->get();
    const Framing framing = FramingOf(*parser_);
    switch (framing.kind) {
      case Framing::Kind::kUnclear:
        Refuse(400, "Fehlerhafte HTTP-Anfrage", framing.detail);
        return;
      case Framing::Kind::kUnknownCoding:
        Refuse(501, "Unbekannte Transfer-Kodierung", framing.detail);
        return;
      case Framing::Kind::kBody:
        keepAlive_ = false;
        break;
      case Framing::Kind::kNone:
        keepAlive_ = request.keep_alive();
        break;
    }
    head_ = request.method() == http::verb::head;
    const auto target = request.target();
    server_.service_.Handle(
        MethodOf(request.method()), {target.data(), target.size()}, client_,
        [self = shared_from_this()](Answer answer) { self->Write(std::move(answer)); });
  }

  // Answers a request the server refuses by itself and closes; `detail` goes to the log.
  void Refuse(unsigned status, std::string reason, const std::string& detail) {
    server_.log_("Anfrage abgewiesen mit " + std::to_string(status) + " " + reason + ": " + detail);
    keepAlive_ = false;
    head_ = false;
    Write(Refusal(status, std::move(reason)));
  }

  void Fail(const char* what, const beast::error_code& ec) {
    server_.log_(std::string(what) + ": " + ec.message());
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
                        if (ec) {
                          if (ec != asio::error::operation_aborted) self->Fail("schreiben", ec);
                          return;
                        }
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
    server_.BeginWaiting(this);  // the answer is out: nothing is lost by closing at once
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
  Client client_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  http::response<http::string_body> response_;
  bool keepAlive_ = false;
  bool head_ = false;
  std::size_t dropped_ = 0;
};

HttpServer::HttpServer(asio::io_context& io, ServerSettings settings, WeatherService& service,
                       FailureLog log)
    : io_(io), settings_(settings), service_(service), log_(std::move(log)) {}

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

#ifndef _WIN32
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
#endif

std::vector<tcp::endpoint> HttpServer::Endpoints() const {
  std::vector<tcp::endpoint> endpoints;
  for (const auto& listener : listeners_) endpoints.push_back(listener->acceptor.local_endpoint());
  return endpoints;
}

void HttpServer::Start() {
  for (const auto& listener : listeners_) Accept(*listener);
}

void HttpServer::StopAccepting() {
  accepting_ = false;
  for (const auto& listener : listeners_) {
    beast::error_code ignored;
    listener->acceptor.close(ignored);
    listener->retry.cancel();
    listener->held.reset();
  }
}

void HttpServer::Stop() {
  stopped_ = true;
  StopAccepting();
  std::vector<std::weak_ptr<Session>> open;
  open.reserve(sessions_.size());
  for (const auto& [pointer, session] : sessions_) open.push_back(session);
  for (const auto& weak : open) {
    if (const auto session = weak.lock()) session->Close();
  }
}

void HttpServer::Accept(Listener& listener) {
  listener.acceptor.async_accept([this, &listener](beast::error_code ec, tcp::socket socket) {
    // A connection accepted just before the listening socket closed is still served.
    if (stopped_ || ec == asio::error::operation_aborted) return;
    if (ec) {
      if (!accepting_) return;
      // Out of file descriptors or a connection that died in the queue: try again soon.
      if (!acceptFailing_) log_("annehmen: " + ec.message() + "; neuer Versuch alle 100 ms");
      acceptFailing_ = true;
      listener.retry.expires_after(kAcceptRetry);
      listener.retry.async_wait([this, &listener](beast::error_code waited) {
        if (!waited && accepting_) Accept(listener);
      });
      return;
    }
    acceptFailing_ = false;
    OnAccept(listener, std::move(socket));
  });
}

void HttpServer::OnAccept(Listener& listener, tcp::socket socket) {
  if (Full() && !fullReported_) {
    log_("alle " + std::to_string(settings_.maxConnections) +
         " Verbindungen offen: für jede neue wird die am längsten auf ihren Client wartende "
         "geschlossen; sind alle mit einer Antwort beschäftigt, wartet die neue");
    fullReported_ = true;
  }
  if (Room()) {
    Admit(std::move(socket));
  } else {
    listener.held = std::move(socket);
  }
  if (!accepting_) return;
  if (listener.held || !Room()) {
    listener.paused = true;  // further connections wait in the socket's backlog
  } else {
    Accept(listener);
  }
}

void HttpServer::Admit(tcp::socket socket) {
  beast::error_code ec;
  const tcp::endpoint peer = socket.remote_endpoint(ec);
  if (ec) return;  // gone already
  socket.set_option(tcp::no_delay(true), ec);
  const Client client = ClientOf(peer.address());
  std::size_t& count = perClient_[client.key];
  if (count >= settings_.maxConnectionsPerClient) {
    service_.Counters().CountRefusedConnection();
    if (count == 0) perClient_.erase(client.key);
    socket.close(ec);
    return;
  }
  if (Full()) {
    Session* oldest = waiting_.front();
    EndWaiting(oldest);
    service_.Counters().CountEvictedConnection();
    oldest->Close();  // its place is free once its pending read has ended
  }
  ++count;
  service_.Counters().ConnectionOpened();
  auto session = std::make_shared<Session>(std::move(socket), *this, client);
  sessions_.emplace(session.get(), session);
  session->Start();
  if (changed_) changed_();
}

void HttpServer::ResumeAccepting() {
  // Admitting a held connection starts its session, which comes back here: once is enough.
  if (!accepting_ || resuming_) return;
  resuming_ = true;
  for (const auto& listener : listeners_) {
    if (!listener->paused) continue;
    if (listener->held) {
      if (!Room()) continue;
      tcp::socket socket = std::move(*listener->held);
      listener->held.reset();
      Admit(std::move(socket));
    }
    if (Room()) {
      listener->paused = false;
      Accept(*listener);
    }
  }
  resuming_ = false;
}

void HttpServer::BeginWaiting(Session* session) {
  if (session->waiting) return;
  session->waitingAt = waiting_.insert(waiting_.end(), session);
  session->waiting = true;
  ResumeAccepting();  // there is one to make room with now
}

void HttpServer::EndWaiting(Session* session) {
  if (!session->waiting) return;
  waiting_.erase(session->waitingAt);
  session->waiting = false;
}

void HttpServer::Closed(Session* session, const ClientKey& client) {
  EndWaiting(session);
  sessions_.erase(session);
  if (const auto found = perClient_.find(client);
      found != perClient_.end() && --found->second == 0) {
    perClient_.erase(found);
  }
  service_.Counters().ConnectionClosed();
  if (!Full()) fullReported_ = false;
  ResumeAccepting();
  if (changed_ && !stopped_) changed_();
}

}  // namespace gw::wetterdienst
