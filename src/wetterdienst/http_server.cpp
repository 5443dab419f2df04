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
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/version.hpp>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wetterdienst/error_text.h"
#include "wetterdienst/field_value.h"
#include "wetterdienst/request_screen.h"

namespace gw::wetterdienst {
namespace {

// Room for the next bytes of a request: a buffer type of its own, so that reading into it can
// be told apart below.
struct RequestRoom : boost::asio::mutable_buffer {
  explicit RequestRoom(const boost::asio::mutable_buffer& room) : mutable_buffer(room) {}
};

}  // namespace
}  // namespace gw::wetterdienst

#if !defined(_WIN32) && defined(BOOST_ASIO_HAS_EPOLL) && BOOST_VERSION / 100 == 1074
namespace boost::asio::detail {

// Asio's epoll reactor tries a read at once, before waiting for the socket to be reported
// ready, unless the last read found the socket empty; and it takes a socket for empty only when
// a read returns nothing at all. Every request costs a read that finds nothing then: the one
// tried at once after the answer, before the client has even had it. But a read that returns
// less than there was room for has emptied the socket already (as nginx takes it): the next
// read waits for the socket to be reported ready, as data arriving later makes it. This is
// Asio 1.74's read with only that changed; with another Boost, Asio reads as it does by itself.
template <>
reactor_op::status reactive_socket_recv_op_base<gw::wetterdienst::RequestRoom>::do_perform(
    reactor_op* base) {
  auto* op = static_cast<reactive_socket_recv_op_base*>(base);
  const bool isStream = (op->state_ & socket_ops::stream_oriented) != 0;
  status result =
      socket_ops::non_blocking_recv1(op->socket_, op->buffers_.data(), op->buffers_.size(),
                                     op->flags_, isStream, op->ec_, op->bytes_transferred_)
          ? done
          : not_done;
  if (result == done && isStream && op->bytes_transferred_ < op->buffers_.size()) {
    result = done_and_exhausted;
  }
  BOOST_ASIO_HANDLER_REACTOR_OPERATION((*op, "non_blocking_recv", op->ec_, op->bytes_transferred_));
  return result;
}

}  // namespace boost::asio::detail
#endif

namespace gw::wetterdienst {

namespace asio = boost::asio;

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr char kServerName[] = "gradwandler-wetterdienst";
constexpr std::size_t kReadSize = 4096;
// After refusing a request, what the client still sends is read and dropped for a moment, so
// that closing does not reset the connection before the client has read the refusal.
constexpr std::chrono::seconds kLingerTime{2};
constexpr std::size_t kLingerBytes = std::size_t{64} * 1024;
// What the kernel may hold of a connection's answers not yet taken by its client: Linux doubles
// the value for its bookkeeping, so a connection's send queue stays near 64 KiB (80 KiB
// measured). Left to itself the kernel grows it up to 4 MiB for a client that pipelines and
// never reads, pinning a gigabyte for 256 of them. Every answer of the service fits many times.
constexpr int kSendBuffer = 32 * 1024;
constexpr std::chrono::milliseconds kAcceptRetry{100};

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

// What the server keeps of a request's header: what the routing, the framing and keep-alive
// need, nothing else. Its strings keep their room from one request to the next.
struct RequestHead {
  http::verb method = http::verb::unknown;
  std::string target;
  int version = 11;
  bool hasConnection = false;
  std::string connection;  // the values of every Connection field, joined by ","
  bool hasTransferEncoding = false;
  std::string transferEncoding;  // the values of every Transfer-Encoding field, joined by ","
  bool hasContentLength = false;
  BrowserMarks marks;

  void Clear() {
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

  // Whether the client wants the connection kept: HTTP/1.1 unless a Connection field says
  // "close", HTTP/1.0 only when one says "keep-alive".
  [[nodiscard]] bool KeepAlive() const {
    http::token_list tokens{beast::string_view(connection.data(), connection.size())};
    if (version < 11) return hasConnection && tokens.exists("keep-alive");
    return !hasConnection || !tokens.exists("close");
  }
};

// Beast's request parser with its checks (syntax, header limit, Content-Length), keeping only
// the RequestHead: Beast's own request_parser would store every field of every request in
// memory of its own.
class RequestParser final : public http::basic_parser<true> {
 public:
  explicit RequestParser(RequestHead& request) : request_(request) { request_.Clear(); }

 private:
  void on_request_impl(http::verb method, beast::string_view /*methodText*/,
                       beast::string_view target, int version, beast::error_code& /*ec*/) override {
    request_.method = method;
    request_.target.assign(target.data(), target.size());
    request_.version = version;
  }
  void on_response_impl(int /*code*/, beast::string_view /*reason*/, int /*version*/,
                        beast::error_code& /*ec*/) override {}
  void on_field_impl(http::field name, beast::string_view nameText, beast::string_view value,
                     beast::error_code& /*ec*/) override {
    BrowserMarks& marks = request_.marks;
    switch (name) {
      case http::field::connection:
        if (request_.hasConnection) request_.connection += ',';
        request_.connection.append(value.data(), value.size());
        request_.hasConnection = true;
        break;
      case http::field::host:
        if (marks.hostFields++ == 0) marks.host.assign(value.data(), value.size());
        break;
      case http::field::origin:
        marks.origin = true;
        break;
      case http::field::unknown:
        // Beast 1.74 knows no Sec-Fetch-* fields.
        if (!marks.secFetchSite && beast::iequals(nameText, "sec-fetch-site")) {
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
        request_.hasContentLength = true;
        break;
      default:
        break;
    }
  }
  void on_header_impl(beast::error_code& /*ec*/) override {}
  // Only the header is ever parsed: a body is never read.
  void on_body_init_impl(const boost::optional<std::uint64_t>& /*length*/,
                         beast::error_code& /*ec*/) override {}
  std::size_t on_body_impl(beast::string_view body, beast::error_code& /*ec*/) override {
    return body.size();
  }
  void on_chunk_header_impl(std::uint64_t /*size*/, beast::string_view /*extensions*/,
                            beast::error_code& /*ec*/) override {}
  std::size_t on_chunk_body_impl(std::uint64_t /*remain*/, beast::string_view body,
                                 beast::error_code& /*ec*/) override {
    return body.size();
  }
  void on_finish_impl(beast::error_code& /*ec*/) override {}

  RequestHead& request_;
};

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

// The names of the transfer codings in the request's Transfer-Encoding fields, in order; a
// coding's parameters (after ";") and empty list elements left out.
std::vector<std::string_view> TransferCodings(std::string_view list) {
  std::vector<std::string_view> codings;
  while (!list.empty()) {
    const std::size_t comma = std::min(list.find(','), list.size());
    const std::string_view element = list.substr(0, comma);
    list.remove_prefix(std::min(comma + 1, list.size()));
    const std::string_view name = Trimmed(element.substr(0, element.find(';')));
    if (!name.empty()) codings.push_back(name);
  }
  return codings;
}

bool IsChunked(std::string_view coding) {
  return beast::iequals(beast::string_view(coding.data(), coding.size()), "chunked");
}

// `contentLength`: the length Content-Length gives (Beast has checked that all agree), 0 when
// there is none.
Framing FramingOf(const RequestHead& head, std::uint64_t contentLength) {
  using Kind = Framing::Kind;
  if (head.hasTransferEncoding) {
    const std::vector<std::string_view> codings = TransferCodings(head.transferEncoding);
    if (head.version < 11) {
      return {Kind::kUnclear, "Transfer-Encoding in einer HTTP/1.0-Anfrage"};
    }
    if (codings.empty() || !IsChunked(codings.back())) {
      return {Kind::kUnclear, "letzte Transfer-Kodierung ist nicht chunked"};
    }
    if (head.hasContentLength) {
      return {Kind::kUnclear, "Transfer-Encoding und Content-Length zugleich"};
    }
    if (std::count_if(codings.begin(), codings.end(), IsChunked) > 1) {
      return {Kind::kUnclear, "chunked mehr als einmal"};
    }
    if (codings.size() > 1) return {Kind::kUnknownCoding, "Transfer-Kodierung außer chunked"};
    return {Kind::kBody, ""};
  }
  if (contentLength > 0) return {Kind::kBody, ""};
  return {Kind::kNone, ""};
}

#ifdef _WIN32
// SO_EXCLUSIVEADDRUSE, as a socket option of Asio's public kind (level, name, data, size).
class ExclusiveAddressUse {
 public:
  explicit ExclusiveAddressUse(bool on) : value_(on ? 1 : 0) {}
  template <typename Protocol>
  [[nodiscard]] int level(const Protocol& /*protocol*/) const {
    return SOL_SOCKET;
  }
  template <typename Protocol>
  [[nodiscard]] int name(const Protocol& /*protocol*/) const {
    return SO_EXCLUSIVEADDRUSE;
  }
  template <typename Protocol>
  [[nodiscard]] const void* data(const Protocol& /*protocol*/) const {
    return &value_;
  }
  template <typename Protocol>
  [[nodiscard]] std::size_t size(const Protocol& /*protocol*/) const {
    return sizeof value_;
  }

 private:
  int value_;
};
#endif

void AppendNumber(std::string& out, std::uint64_t number) {
  std::array<char, 20> digits{};
  char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  out.append(digits.data(), end);
}

}  // namespace

struct HttpServer::Listener {
  explicit Listener(asio::io_context& io) : acceptor(io), retry(io) {}
  tcp::acceptor acceptor;
  asio::steady_timer retry;
  bool paused = false;
  std::optional<tcp::socket> held;  // accepted while every connection was busy answering
};

// One connection. Each wait for the client has its time limit (for a request to begin, for
// the rest of its header, for the client to take the answer, for lingering after the last
// one); one timer per connection watches them. The timer is not set anew for every request:
// it stays set, each wait only notes its deadline, and when the timer goes off it compares
// with the deadline of the wait then running and sets itself to that one or ends the
// connection. Setting a timer costs a system call whenever it becomes the earliest of all,
// which with few connections would be twice per request.
class HttpServer::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, HttpServer& server, Client client)
      : socket_(std::move(socket)),
        timer_(socket_.get_executor()),
        server_(server),
        client_(client) {
    spare_.push_back(this);
  }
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

  void Start() {
    // Answers are written at once as far as the socket takes them; only a client that does
    // not read makes the server wait.
    beast::error_code ignored;
    socket_.non_blocking(true, ignored);
    WaitForRequest();
  }

  void Close() {
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    timer_.cancel();
  }

  [[nodiscard]] const ClientKey& Key() const { return client_.key; }

  // The session's place in the server's list of those waiting for their client: moved between
  // that list and spare_, so that waiting costs no memory of its own.
  std::list<Session*> spare_;
  std::list<Session*>::iterator waitingAt;
  bool waiting = false;

 private:
  using Clock = asio::steady_timer::clock_type;

  // What the connection waits for; each has its time limit but kBusy, the server's own turn
  // (working out an answer, or about to read a request that has arrived already).
  enum class Phase { kIdle, kHeader, kBusy, kWriting, kLingering };

  void WaitForRequest() {
    phase_ = Phase::kBusy;
    parser_.reset();
    server_.BeginWaiting(this);
    if (buffer_.size() > 0) {
      // The next request has begun already. Read on its own turn, as if it had just arrived,
      // so that a client sending many at once cannot keep the others waiting.
      asio::post(socket_.get_executor(), [self = shared_from_this()] {
        if (self->socket_.is_open()) self->Parse();
      });
      return;
    }
    Expect(Phase::kIdle, server_.settings_.idleTimeout);
    Read();
  }

  void Read() {
    socket_.async_read_some(
        RequestRoom(buffer_.prepare(kReadSize)),
        [self = shared_from_this()](beast::error_code ec, std::size_t n) { self->OnRead(ec, n); });
  }

  void OnRead(beast::error_code ec, std::size_t n) {
    // Closed meanwhile: timed out (reported then), made room, or the server stops.
    if (!socket_.is_open()) return;
    if (ec) {
      // Idle too long or the client closing between requests is the ordinary end of a
      // kept-alive connection; closing within a header is not.
      if (ec == asio::error::eof && parser_ && parser_->got_some()) parser_->put_eof(ec);
      if (!IsOrdinaryEnd(ec)) Fail("lesen", ec);
      return;
    }
    buffer_.commit(n);
    Parse();
  }

  void Parse() {
    if (!parser_) {
      parser_.emplace(request_);
      parser_->header_limit(static_cast<std::uint32_t>(server_.settings_.headerLimit));
    }
    beast::error_code ec;
    buffer_.consume(parser_->put(buffer_.data(), ec));
    if (ec == http::error::need_more) {
      // From the header's first byte on, the rest of it has its own time limit.
      if (phase_ != Phase::kHeader) Expect(Phase::kHeader, server_.settings_.requestTimeout);
      Read();
      return;
    }
    OnHeader(ec);
  }

  void OnHeader(beast::error_code ec) {
    server_.EndWaiting(this);
    phase_ = Phase::kBusy;
    if (ec == http::error::header_limit) {
      Refuse(431, "Anfragekopf zu lang", ErrorText(ec));
      return;
    }
    if (IsMalformed(ec)) {
      Refuse(400, "Fehlerhafte HTTP-Anfrage", ErrorText(ec));
      return;
    }
    if (ec) {
      if (!IsOrdinaryEnd(ec)) Fail("lesen", ec);
      return;
    }

    const Framing framing = FramingOf(request_, parser_->content_length().value_or(0));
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
        keepAlive_ = request_.KeepAlive();
        break;
    }
    ScreenedRequest screened = ScreenRequest(request_.target, request_.version, request_.marks,
                                             server_.settings_.allowedHosts);
    if (screened.refusal) {
      // Before the rate limiter and the cache: a web page can neither spend a client's
      // allowance nor learn from the time of an answer what is cached.
      ScreenRefusal& refusal = *screened.refusal;
      Refuse(refusal.status, std::move(refusal.reason), refusal.detail,
             refusal.status == 400 ? kMalformed : kForeign);
      return;
    }
    head_ = request_.method == http::verb::head;
    server_.service_.Handle(
        MethodOf(request_.method), screened.target, client_,
        [self = shared_from_this()](const Answer& answer) { self->Write(answer); });
  }

  // The log's kinds of refusals: a web page asking goes apart from malformed requests, so that
  // a flood of the one never hides the other.
  static constexpr std::string_view kMalformed = "Anfrage abgewiesen";
  static constexpr std::string_view kForeign = "Anfrage einer Webseite";

  // Answers a request the server refuses by itself and closes; `detail` goes to the log.
  void Refuse(unsigned status, std::string reason, const std::string& detail,
              std::string_view kind = kMalformed) {
    server_.log_(
        {Severity::kWarning, kind,
         "Anfrage abgewiesen mit " + std::to_string(status) + " " + reason + ": " + detail});
    keepAlive_ = false;
    head_ = false;
    Write(Refusal(status, std::move(reason)));
  }

  void Fail(const char* what, const beast::error_code& ec) {
    server_.log_({Severity::kWarning, what, std::string(what) + ": " + ErrorText(ec)});
  }

  // The status line and header fields of `answer`, in the order and spelling clients have
  // always had from the service.
  void PutHeader(const Answer& answer) {
    header_.clear();
    header_ += "HTTP/1.1 ";
    AppendNumber(header_, answer.status);
    header_ += ' ';
    if (answer.reason.empty()) {
      const auto reason = http::obsolete_reason(http::int_to_status(answer.status));
      header_.append(reason.data(), reason.size());
    } else {
      header_ += answer.reason;
    }
    header_ += "\r\nServer: ";
    header_ += kServerName;
    header_ += "\r\nDate: ";
    header_ += server_.date_.Now();
    header_ += "\r\nContent-Type: ";
    header_ += answer.contentType;
    header_ += "\r\n";
    for (const auto& [name, value] : answer.headers) {
      header_ += name;
      header_ += ": ";
      header_ += value;
      header_ += "\r\n";
    }
    header_ += "Content-Length: ";  // of the GET's body for a HEAD too
    AppendNumber(header_, answer.body.size());
    header_ += keepAlive_ ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n";
  }

  void Write(const Answer& answer) {
    server_.service_.Counters().CountReply(answer.status);
    if (!socket_.is_open()) return;
    PutHeader(answer);
    const std::string_view body = head_ ? std::string_view{} : std::string_view{answer.body};
    // Most answers fit into the socket's buffer at once: written here, from where they are,
    // in one system call. What does not fit is copied and written as the client reads.
    const std::array<asio::const_buffer, 2> buffers{asio::buffer(header_),
                                                    asio::buffer(body.data(), body.size())};
    beast::error_code ec;
    const std::size_t written = socket_.write_some(buffers, ec);
    if (ec && ec != asio::error::would_block && ec != asio::error::try_again) {
      Fail("schreiben", ec);
      Close();
      return;
    }
    if (written == header_.size() + body.size()) {
      Written();
      return;
    }
    if (written < header_.size()) {
      rest_.assign(header_, written);
      rest_ += body;
    } else {
      rest_.assign(body.substr(written - header_.size()));
    }
    // The client does not read what it asked for (it may be pipelining and never reading): no
    // further request of its is read until it has taken this answer, and the connection may
    // make room for a new one.
    Expect(Phase::kWriting, server_.settings_.writeTimeout);
    server_.BeginWaiting(this);
    asio::async_write(socket_, asio::buffer(rest_),
                      [self = shared_from_this()](beast::error_code failed, std::size_t) {
                        if (!self->socket_.is_open()) return;
                        if (failed) {
                          if (failed != asio::error::operation_aborted) {
                            self->Fail("schreiben", failed);
                          }
                          return;
                        }
                        self->server_.EndWaiting(self.get());
                        self->Written();
                      });
  }

  void Written() {
    if (keepAlive_) {
      WaitForRequest();
    } else {
      Linger();
    }
  }

  void Linger() {
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    Expect(Phase::kLingering, kLingerTime);
    buffer_.clear();
    server_.BeginWaiting(this);  // the answer is out: nothing is lost by closing at once
    DropInput();
  }

  void DropInput() {
    socket_.async_read_some(buffer_.prepare(kReadSize),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->dropped_ += n;
                              if (ec || self->dropped_ > kLingerBytes) return;
                              if (!self->socket_.is_open()) return;
                              self->DropInput();
                            });
  }

  // Begins a wait for the client that may last `limit`.
  void Expect(Phase phase, Clock::duration limit) {
    phase_ = phase;
    deadline_ = Clock::now() + limit;
    // A timer set for later is brought forward; one set for earlier stays as it is.
    if (!timerSet_ || deadline_ < timer_.expiry()) SetTimer(deadline_);
  }

  void SetTimer(Clock::time_point at) {
    timer_.expires_at(at);  // a wait still pending ends with operation_aborted
    timerSet_ = true;
    timer_.async_wait([weak = weak_from_this()](const beast::error_code& ec) {
      if (ec) return;  // set anew, or the session ends
      if (const auto self = weak.lock()) self->OnTimer();
    });
  }

  void OnTimer() {
    timerSet_ = false;
    if (!socket_.is_open() || phase_ == Phase::kBusy) return;
    if (Clock::now() < deadline_) {
      SetTimer(deadline_);
      return;
    }
    switch (phase_) {
      case Phase::kHeader:
        // A slow client gets no answer, only the end.
        server_.log_({Severity::kWarning, "Anfragekopf zu langsam",
                      "Anfragekopf nicht rechtzeitig vollständig, Verbindung geschlossen"});
        break;
      case Phase::kWriting:
        Fail("schreiben", beast::error::timeout);
        break;
      default:
        break;  // idle too long is the ordinary end of a kept-alive connection
    }
    beast::error_code ignored;
    socket_.close(ignored);
  }

  tcp::socket socket_;
  asio::steady_timer timer_;
  HttpServer& server_;
  Client client_;
  Phase phase_ = Phase::kBusy;
  Clock::time_point deadline_;
  bool timerSet_ = false;
  beast::flat_buffer buffer_;
  RequestHead request_;  // of the request being answered
  std::optional<RequestParser> parser_;
  std::string header_;  // of the answer being written
  std::string rest_;    // what the socket did not take at once
  bool keepAlive_ = false;
  bool head_ = false;
  std::size_t dropped_ = 0;
};

HttpServer::HttpServer(asio::io_context& io, ServerSettings settings, WeatherService& service,
                       FailureLog log)
    : io_(io), settings_(std::move(settings)), service_(service), log_(std::move(log)) {}

HttpServer::~HttpServer() = default;

void HttpServer::Listen(const tcp::endpoint& endpoint) {
  auto listener = std::make_unique<Listener>(io_);
  listener->acceptor.open(endpoint.protocol());
#ifdef _WIN32
  // Windows' SO_REUSEADDR would let any other program bind the same address and port and take
  // some of the connections; exclusive use keeps the port ours while we listen.
  listener->acceptor.set_option(ExclusiveAddressUse(true));
#else
  // POSIX's SO_REUSEADDR only lets a restarted service bind while old connections linger.
  listener->acceptor.set_option(asio::socket_base::reuse_address(true));
#endif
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
      if (!acceptFailing_) {
        log_({Severity::kError, "annehmen",
              "annehmen: " + ErrorText(ec) + "; neuer Versuch alle 100 ms"});
      }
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
    log_({Severity::kWarning, "Verbindungen",
          "alle " + std::to_string(settings_.maxConnections) +
              " Verbindungen offen: für jede neue wird die am längsten auf ihren Client wartende "
              "geschlossen; sind alle mit einer Antwort beschäftigt, wartet die neue"});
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
  socket.set_option(asio::socket_base::send_buffer_size(kSendBuffer), ec);
  const Client client = ClientOf(peer.address());
  std::size_t& count = perClient_[client.key];
  if (count >= settings_.maxConnectionsPerClient) {
    // The client's own connection that has waited longest for it makes room: its new one
    // matters more to it, and its share stays its share. So a web page's connections, refused
    // and lingering, never keep the program (the same loopback client) out.
    Session* own = OldestWaitingOf(client.key);
    if (own == nullptr) {
      service_.Counters().CountRefusedConnection();
      socket.close(ec);
      return;
    }
    Evict(own);
  } else if (Full()) {
    Evict(waiting_.front());
  }
  ++count;
  service_.Counters().ConnectionOpened();
  auto session = std::make_shared<Session>(std::move(socket), *this, client);
  sessions_.emplace(session.get(), session);
  session->Start();
  if (changed_) changed_();
}

HttpServer::Session* HttpServer::OldestWaitingOf(const ClientKey& client) const {
  const auto found =
      std::find_if(waiting_.begin(), waiting_.end(),
                   [&client](const Session* session) { return session->Key() == client; });
  return found == waiting_.end() ? nullptr : *found;
}

void HttpServer::Evict(Session* session) {
  EndWaiting(session);
  service_.Counters().CountEvictedConnection();
  session->Close();  // its place is free once its pending operations have ended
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
  session->waitingAt = session->spare_.begin();
  waiting_.splice(waiting_.end(), session->spare_, session->waitingAt);
  session->waiting = true;
  ResumeAccepting();  // there is one to make room with now
}

void HttpServer::EndWaiting(Session* session) {
  if (!session->waiting) return;
  session->spare_.splice(session->spare_.end(), waiting_, session->waitingAt);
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
