// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/http/session.h"

#include <algorithm>
#include <array>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/status.hpp>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <utility>

#include "wetterdienst/http/request_screen.h"
#include "wetterdienst/log/error_text.h"

namespace gw::wetterdienst {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// The reason phrase as the program reads a status line: in Windows-1252. The reasons are German
// text in UTF-8, whose letters beyond ASCII (ä, ö, ü, ß) are Latin-1's, which Windows-1252 has
// at the same code points; any other character, and any control character, becomes '?', so
// that nothing but the phrase can stand on the line.
void AppendReason(std::string& out, std::string_view utf8) {
  const auto at = [&utf8](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char byte = at(i);
    if (byte < 0x80) {
      out += (byte < 0x20 || byte == 0x7F) ? '?' : static_cast<char>(byte);
      ++i;
    } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size() &&
               (at(i + 1) & 0xC0) == 0x80) {
      const unsigned code = ((byte & 0x1FU) << 6U) | (at(i + 1) & 0x3FU);
      out += code >= 0xA0 ? static_cast<char>(code) : '?';
      i += 2;
    } else {
      out += '?';
      for (++i; i < utf8.size() && (at(i) & 0xC0) == 0x80; ++i) {
      }
    }
  }
}

constexpr char kServerName[] = "gradwandler-wetterdienst";
constexpr std::size_t kReadSize = 4096;
// The most requests a client slower than one round of the event loop has waited for before the
// session looks for its next one after a round again (Read).
constexpr unsigned kMaxLookingPause = 64;
// After refusing a request, what the client still sends is read and dropped for a moment, so
// that closing does not reset the connection before the client has read the refusal.
constexpr std::chrono::seconds kLingerTime{2};
constexpr std::size_t kLingerBytes = std::size_t{64} * 1024;

// The log's kinds of refusals: a web page asking goes apart from malformed requests, so that a
// flood of the one never hides the other.
constexpr std::string_view kMalformed = "Anfrage abgewiesen";
constexpr std::string_view kForeign = "Anfrage einer Webseite";

// A client that went away: it reset the connection (haproxy does so to the connections it
// keeps for further requests once they have been idle a few seconds; so does a program
// killed, or a NAT that forgot the connection), or ended its stream in the middle of a request.
// That is how clients leave, no fault worth a line in the log: behind a balancer it would be a
// line for every quiet moment.
bool ClientWentAway(const beast::error_code& ec) {
  return ec == asio::error::connection_reset || ec == asio::error::broken_pipe ||
         ec == asio::error::connection_aborted || ec == http::error::partial_message;
}

// Ends of a read that are no failure: the client closed between requests or went away, or the
// server closed the connection itself (stopping, or making room).
bool IsOrdinaryEnd(const beast::error_code& ec) {
  return ec == asio::error::eof || ec == http::error::end_of_stream ||
         ec == asio::error::operation_aborted || ClientWentAway(ec);
}

RequestHandler::Method MethodOf(http::verb verb) {
  switch (verb) {
    case http::verb::get:
      return RequestHandler::Method::kGet;
    case http::verb::head:
      return RequestHandler::Method::kHead;
    default:
      return RequestHandler::Method::kOther;
  }
}

void AppendNumber(std::string& out, std::uint64_t number) {
  std::array<char, 20> digits{};
  char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  out.append(digits.data(), end);
}

}  // namespace

// Each wait for the client has its time limit (for a request to begin, for the rest of its
// header, for the client to take the answer, for lingering after the last one); one timer per
// connection watches them. The timer is not set anew for every request: it stays set, each
// wait only notes its deadline, and when the timer goes off it compares with the deadline of
// the wait then running and sets itself to that one or ends the connection. Setting a timer
// costs a system call whenever it becomes the earliest of all, which with few connections
// would be twice per request.
Session::Session(Socket socket, SessionHost& host, Client client)
    : AdmissionSlot(client.key),
      socket_(std::move(socket)),
      timer_(socket_.get_executor()),
      host_(host),
      client_(client) {}

Session::~Session() {
  try {
    host_.Closed(*this);
  } catch (...) {
    // Only running out of memory gets here (resuming an accept, watching idleness), after the
    // bookkeeping is done; the connection is gone either way.
  }
}

void Session::Start(std::string_view received) {
  // Answers are written at once as far as the socket takes them; only a client that does not
  // read makes the server wait.
  beast::error_code ignored;
  socket_.non_blocking(true, ignored);
  if (!received.empty()) {
    asio::buffer_copy(buffer_.prepare(received.size()),
                      asio::buffer(received.data(), received.size()));
    buffer_.commit(received.size());
  }
  WaitForRequest();
}

void Session::Close() {
  beast::error_code ignored;
  socket_.shutdown(Socket::shutdown_both, ignored);
  socket_.close(ignored);
  timer_.cancel();
}

// What the client has sent and the session is about to read: in the socket, or a request sent
// right after the last one, read already and parsed on its own turn. Writing, the session reads
// nothing until the client has taken the answer; lingering, it only drops what comes.
bool Session::RequestArrived() const {
  switch (phase_) {
    case Phase::kBusy:
      if (buffer_.size() > 0) return true;
      [[fallthrough]];
    case Phase::kIdle:
    case Phase::kHeader: {
      beast::error_code ec;
      return socket_.available(ec) > 0 && !ec;
    }
    case Phase::kWriting:
    case Phase::kLingering:
      break;
  }
  return false;
}

void Session::WaitForRequest() {
  phase_ = Phase::kBusy;
  parser_.reset();
  host_.BeginWaiting(*this);
  if (buffer_.size() > 0) {
    // The next request has begun already. Read on its own turn, as if it had just arrived, so
    // that a client sending many at once cannot keep the others waiting.
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
      if (self->socket_.is_open()) self->Parse();
    });
    return;
  }
  EnterPhase(Phase::kIdle, host_.Settings().idleTimeout);
  Read();
}

// Asio's own read tries the socket at once and, finding it empty, waits for it to be reported
// readable: so every request would cost a read that finds nothing, the one right after the
// answer, before the client has even had it. Waiting first instead (async_wait) costs as much:
// Asio's epoll reactor re-arms the socket for each wait, one epoll_ctl. nginx pays neither, and
// Asio's public API offers no wait without one of the two. So a read that returned less than
// there was room for has emptied the socket, as nginx takes it, and the next read does not try
// the socket in the same turn of the event loop. It looks again once the event loop has been
// round once, having served the other connections and asked the kernel what came meanwhile: when
// the server is busy, the client's next request is there by then and is read with no call
// spent on waiting. When it is not there, the client is slower than one round of the loop (one
// connection alone, a person at a browser), and the session waits for it to be reported
// readable instead, as it does for the next few requests of that client, twice as many after
// each further miss, so that a slow client costs a look that finds nothing only now and then.
// Once the session has left the event loop to itself (an answer from the upstream, a write, a
// pipelined request read on its own turn), bytes may have come meanwhile: it reads at once.
void Session::Read() {
  if (!drained_) {
    ReadAvailable(false);
  } else if (waitsBeforeLooking_ > 0) {
    --waitsBeforeLooking_;
    AwaitRequestBytes();
  } else {
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
      if (self->socket_.is_open()) self->ReadAvailable(true);
    });
  }
}

void Session::AwaitRequestBytes() {
  socket_.async_wait(Socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
    if (ec || !self->socket_.is_open()) {
      self->OnRead(ec, 0);
      return;
    }
    self->ReadAvailable(false);
  });
}

void Session::ReadAvailable(bool lookingAgain) {
  const asio::mutable_buffer room = buffer_.prepare(kReadSize);
  beast::error_code ec;
  const std::size_t n = socket_.read_some(room, ec);  // the socket does not block
  if (ec == asio::error::would_block || ec == asio::error::try_again) {
    if (lookingAgain) {
      lookingPause_ = std::min(lookingPause_ == 0 ? 1 : 2 * lookingPause_, kMaxLookingPause);
      waitsBeforeLooking_ = lookingPause_;
    }
    AwaitRequestBytes();
    return;
  }
  if (lookingAgain) lookingPause_ = 0;
  drained_ = !ec && n < room.size();
  OnRead(ec, n);
  drained_ = false;  // this turn ends: what comes later is found by reading at once
}

void Session::OnRead(beast::error_code ec, std::size_t n) {
  // Closed meanwhile: timed out (reported then), made room, or the server stops.
  if (!socket_.is_open()) return;
  if (ec) {
    // Idle too long or the client closing between requests is the ordinary end of a
    // kept-alive connection; a client closing within a header has gone away, and what it sent
    // is no request to answer.
    if (!IsOrdinaryEnd(ec)) Fail("lesen", ec);
    return;
  }
  buffer_.commit(n);
  Parse();
}

void Session::Parse() {
  if (!parser_) parser_.emplace(request_, host_.Settings().headerLimit);
  beast::error_code ec;
  buffer_.consume(parser_->Put(buffer_.data(), ec));
  if (ec == http::error::need_more) {
    if (parser_->got_some()) {
      // From the request line's first byte on, the rest of the header has its own time limit.
      if (phase_ != Phase::kHeader) EnterPhase(Phase::kHeader, host_.Settings().requestTimeout);
    } else if (phase_ == Phase::kBusy) {
      // Only empty lines so far, which begin no request: the connection is still idle, and
      // its idle time runs on from the last answer.
      EnterPhase(Phase::kIdle, host_.Settings().idleTimeout);
    }
    Read();
    return;
  }
  OnHeader(ec);
}

void Session::OnHeader(beast::error_code ec) {
  host_.EndWaiting(*this);
  phase_ = Phase::kBusy;
  if (ec == http::error::header_limit) {
    Refuse(431, "Anfragekopf zu lang", ErrorText(ec), kMalformed);
    return;
  }
  if (IsMalformed(ec)) {
    Refuse(400, "Fehlerhafte HTTP-Anfrage", ErrorText(ec), kMalformed);
    return;
  }
  if (ec) {
    if (!IsOrdinaryEnd(ec)) Fail("lesen", ec);
    return;
  }

  const Framing framing = FramingOf(request_, parser_->content_length().value_or(0));
  switch (framing.kind) {
    case Framing::Kind::kUnclear:
      Refuse(400, "Fehlerhafte HTTP-Anfrage", framing.detail, kMalformed);
      return;
    case Framing::Kind::kUnknownCoding:
      Refuse(501, "Unbekannte Transfer-Kodierung", framing.detail, kMalformed);
      return;
    case Framing::Kind::kBody:
      keepAlive_ = false;
      break;
    case Framing::Kind::kNone:
      keepAlive_ = request_.KeepAlive();
      break;
  }
  ScreenedRequest screened = ScreenRequest(request_.target, request_.version, request_.marks,
                                           host_.Settings().allowedHosts);
  if (screened.refusal) {
    // Before the rate limiter and the cache: a web page can neither spend a client's allowance
    // nor learn from the time of an answer what is cached.
    ScreenRefusal& refusal = *screened.refusal;
    Refuse(refusal.status, std::move(refusal.reason), refusal.detail,
           refusal.status == 400 ? kMalformed : kForeign);
    return;
  }
  // RFC 9110, 9.1: a method the server does not know at all is 501 for every target; one it
  // knows but does not allow there is the service's 405.
  if (!IsKnownMethod(request_.method)) {
    Refuse(501, "Nicht implementiert", "unbekannte Methode", kMalformed);
    return;
  }
  head_ = request_.method == http::verb::head;
  host_.Handler().Handle(
      MethodOf(request_.method), screened.target, client_,
      [self = shared_from_this()](const Answer& answer) { self->Write(answer); });
}

// Answers a request the server refuses by itself and closes; `detail` goes to the log.
void Session::Refuse(unsigned status, std::string reason, const std::string& detail,
                     std::string_view kind) {
  host_.Log({Severity::kWarning, kind,
             "Anfrage abgewiesen mit " + std::to_string(status) + " " + reason + ": " + detail});
  keepAlive_ = false;
  head_ = false;
  Write(Refusal(status, std::move(reason)));
}

void Session::Fail(const char* what, const beast::error_code& ec) {
  host_.Log({Severity::kWarning, what, std::string(what) + ": " + ErrorText(ec)});
}

// The status line and header fields of `answer`, in the order and spelling clients have always
// had from the service.
void Session::PutHeader(const Answer& answer) {
  header_.clear();
  header_ += "HTTP/1.1 ";
  AppendNumber(header_, answer.status);
  header_ += ' ';
  if (answer.reason.empty()) {
    const auto reason = http::obsolete_reason(http::int_to_status(answer.status));
    header_.append(reason.data(), reason.size());
  } else {
    AppendReason(header_, answer.reason);
  }
  header_ += "\r\nServer: ";
  header_ += kServerName;
  header_ += "\r\nDate: ";
  header_ += host_.Date();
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

void Session::Write(const Answer& answer) {
  host_.Counters().CountReply(answer.status);
  answered_ = true;
  if (!socket_.is_open()) return;
  PutHeader(answer);
  const std::string_view body = head_ ? std::string_view{} : std::string_view{answer.body};
  // Most answers fit into the socket's buffer at once: written here, from where they are, in
  // one system call. What does not fit is copied and written as the client reads.
  const std::array<asio::const_buffer, 2> buffers{asio::buffer(header_),
                                                  asio::buffer(body.data(), body.size())};
  beast::error_code ec;
  const std::size_t written = socket_.write_some(buffers, ec);
  if (ec && ec != asio::error::would_block && ec != asio::error::try_again) {
    if (!ClientWentAway(ec)) Fail("schreiben", ec);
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
  // further request of its is read until it has taken this answer, and the connection may make
  // room for a new one.
  EnterPhase(Phase::kWriting, host_.Settings().writeTimeout);
  host_.BeginWaiting(*this);
  asio::async_write(socket_, asio::buffer(rest_),
                    [self = shared_from_this()](beast::error_code failed, std::size_t) {
                      if (!self->socket_.is_open()) return;
                      if (failed) {
                        if (failed != asio::error::operation_aborted && !ClientWentAway(failed)) {
                          self->Fail("schreiben", failed);
                        }
                        return;
                      }
                      self->host_.EndWaiting(*self);
                      self->Written();
                    });
}

void Session::Written() {
  if (keepAlive_) {
    WaitForRequest();
  } else {
    Linger();
  }
}

void Session::Linger() {
  beast::error_code ignored;
  socket_.shutdown(Socket::shutdown_send, ignored);
  EnterPhase(Phase::kLingering, kLingerTime);
  buffer_.clear();
  host_.BeginWaiting(*this);  // the answer is out: nothing is lost by closing at once
  DropInput();
}

void Session::DropInput() {
  socket_.async_read_some(buffer_.prepare(kReadSize),
                          [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                            self->dropped_ += n;
                            if (ec || self->dropped_ > kLingerBytes) return;
                            if (!self->socket_.is_open()) return;
                            self->DropInput();
                          });
}

// Begins a wait for the client that may last `limit`.
void Session::EnterPhase(Phase phase, Clock::duration limit) {
  phase_ = phase;
  deadline_ = Clock::now() + limit;
  // A timer set for later is brought forward; one set for earlier stays as it is.
  if (!timerSet_ || deadline_ < timer_.expiry()) SetTimer(deadline_);
}

void Session::SetTimer(Clock::time_point at) {
  timer_.expires_at(at);  // a wait still pending ends with operation_aborted
  timerSet_ = true;
  timer_.async_wait([weak = weak_from_this()](const beast::error_code& ec) {
    if (ec) return;  // set anew, or the session ends
    if (const auto self = weak.lock()) self->OnTimer();
  });
}

void Session::OnTimer() {
  timerSet_ = false;
  if (!socket_.is_open() || phase_ == Phase::kBusy) return;
  if (Clock::now() < deadline_) {
    SetTimer(deadline_);
    return;
  }
  switch (phase_) {
    case Phase::kHeader:
      // A slow client gets no answer, only the end.
      host_.Log({Severity::kWarning, "Anfragekopf zu langsam",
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

}  // namespace gw::wetterdienst
