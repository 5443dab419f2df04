// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// One HTTP connection, from admission to its end.
//
// One connection of the HTTP server, from admission to its end: reads each request's header
// within the header limit and its time limits, answers what the server refuses by itself
// (malformed, an unclear body, a web page asking), hands the rest to the RequestHandler
// (request_handler.h) and writes the answer back, keeping the connection alive between requests as
// the client wants.
//
// - A request that announces a body gets its answer, then the connection closes; the body is
//   never read. One whose body length is unclear gets 400, a transfer coding other than
//   chunked 501, a header beyond the limit 431, each closing the connection.
// - After the last answer the connection shuts down its sending side and reads and drops what
//   the client still sends (up to 64 KiB, for 2 s), so that closing does not reset the
//   connection before the client has read the answer.
// - No further request of a client is read while it has not taken an answer.
// - Time limits: waiting for a request to begin (idle; ends the connection quietly), for the
//   rest of a header once it has begun (a slow client: no answer, a warning), for the client
//   to take an answer (a warning).
// - Whenever it waits for its client, it tells its host (BeginWaiting), which may close it to
//   make room, asking whether it has answered a request and whether one has arrived that it has
//   yet to read; Close() is safe at any time, and the session ends once its pending operations
//   have.
// Runs on the thread of its socket's io_context; the host outlives every session.
#pragma once

#include <boost/asio/generic/stream_protocol.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "wetterdienst/admission/admission.h"
#include "wetterdienst/admission/client.h"
#include "wetterdienst/http/answer.h"
#include "wetterdienst/http/request_handler.h"
#include "wetterdienst/http/request_parser.h"
#include "wetterdienst/log/failure_log.h"
#include "wetterdienst/log/metrics.h"
#include "wetterdienst/types/settings.h"

namespace gw::wetterdienst {

class Session;

// What a session needs of the server around it, and what it tells the server.
class SessionHost {
 public:
  [[nodiscard]] virtual const ServerSettings& Settings() const = 0;
  virtual RequestHandler& Handler() = 0;
  virtual Metrics& Counters() = 0;
  virtual void Log(LogEntry entry) = 0;
  // The Date field's text for now; valid until the next call.
  virtual std::string_view Date() = 0;
  // The session waits for its client, and may be closed to make room; or no longer does.
  virtual void BeginWaiting(Session& session) = 0;
  virtual void EndWaiting(Session& session) = 0;
  // The session has ended: called from its destructor, which swallows what this throws.
  virtual void Closed(Session& session) = 0;

 protected:
  SessionHost() = default;
  ~SessionHost() = default;
  SessionHost(const SessionHost&) = default;
  SessionHost& operator=(const SessionHost&) = default;
  SessionHost(SessionHost&&) = default;
  SessionHost& operator=(SessionHost&&) = default;
};

// Owned through a shared_ptr: each pending operation holds one, and the session ends when the
// last has finished. Its AdmissionSlot is its place in the host's admission.
class Session final : public std::enable_shared_from_this<Session>, public AdmissionSlot {
 public:
  // A stream socket of any family: a TCP connection, or the local web server's on a unix socket.
  using Socket = boost::asio::generic::stream_protocol::socket;

  Session(Socket socket, SessionHost& host, Client client);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  Session(Session&&) = delete;
  Session& operator=(Session&&) = delete;

  // Begins waiting for the first request; `received`: what the client sent already (after a
  // balancer's PROXY header).
  void Start(std::string_view received = {});
  // Ends the connection at once; an answer still due is not sent.
  void Close();

  [[nodiscard]] bool Answered() const override { return answered_; }
  [[nodiscard]] bool RequestArrived() const override;

 private:
  using Clock = boost::asio::steady_timer::clock_type;
  using error_code = boost::beast::error_code;

  // What the connection waits for; each has its time limit but kBusy, the server's own turn
  // (working out an answer, or about to read a request that has arrived already).
  enum class Phase { kIdle, kHeader, kBusy, kWriting, kLingering };

  void WaitForRequest();
  void Read();
  void AwaitRequestBytes();
  void ReadAvailable(bool lookingAgain);
  void OnRead(error_code ec, std::size_t n);
  void Parse();
  void OnHeader(error_code ec);
  void Refuse(unsigned status, std::string reason, const std::string& detail,
              std::string_view kind);
  void Fail(const char* what, const error_code& ec);
  void PutHeader(const Answer& answer);
  void Write(const Answer& answer);
  void Written();
  void Linger();
  void DropInput();
  // Enters `phase`, which must end within `limit`.
  void EnterPhase(Phase phase, Clock::duration limit);
  void SetTimer(Clock::time_point at);
  void OnTimer();

  Socket socket_;
  boost::asio::steady_timer timer_;
  SessionHost& host_;
  Client client_;
  Phase phase_ = Phase::kBusy;
  Clock::time_point deadline_;
  bool timerSet_ = false;
  bool drained_ = false;  // a read in this turn of the event loop emptied the socket
  // How many of the client's next requests are waited for before looking after a round of the
  // event loop again, and how many were last time the look found nothing (Read).
  unsigned waitsBeforeLooking_ = 0;
  unsigned lookingPause_ = 0;
  boost::beast::flat_buffer buffer_;
  RequestHead request_;  // of the request being answered
  std::optional<RequestParser> parser_;
  std::string header_;  // of the answer being written
  std::string rest_;    // what the socket did not take at once
  bool keepAlive_ = false;
  bool head_ = false;
  bool answered_ = false;
  std::size_t dropped_ = 0;
};

}  // namespace gw::wetterdienst
