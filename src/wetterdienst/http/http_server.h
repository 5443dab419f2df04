// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The HTTP server: listening sockets, accepting, the sessions.
//
// The service's HTTP/1.1 server on Boost.Beast: accepts on its listening sockets (its own, or
// ones systemd hands over), reads each request's header within its limits and time-outs, asks
// the RequestHandler (request_handler.h) for the answer and writes it back, keeping connections
// alive between requests. Runs on the one thread that runs its io_context.
//
// Limits against abuse: the header's size; connections per client (client.h: an address, an
// IPv6 /64; beyond its share, the client's own connection that has waited longest for it makes
// room, and where none waits the new one is closed at once) and in all. At the total, the
// connection that has waited longest for its client (idle between requests, a header still
// arriving, an answer the client does not take, or a last answer being drained) is closed to make
// room; only when every connection is busy with an answer does a new one wait (accepting pauses)
// until one finishes or waits for its client. The kernel holds at most 64 KiB of a connection's
// answers (SO_SNDBUF), and no further request of a client is read while it has not taken an
// answer, so a client that pipelines and never reads pins no more than that. Time limits on the
// wait for a request (idle), for the rest of its header once it has begun (a slow client), and for
// writing the answer (a client that does not read). A request body is never read: a request that
// announces one gets its answer and the connection closes; one whose body length is unclear (RFC
// 9112, 6.3) gets 400 and the connection closes, so that a body can never pass for a request of its
// own. A trusted balancer's connection counts as one of the balancer's address until its PROXY
// header names its client (proxy_intake.h).
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#ifndef _WIN32
#include <boost/asio/local/stream_protocol.hpp>
#endif
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "wetterdienst/admission/admission.h"
#include "wetterdienst/admission/client.h"
#include "wetterdienst/admission/proxy_intake.h"
#include "wetterdienst/http/http_date.h"
#include "wetterdienst/http/request_handler.h"
#include "wetterdienst/http/session.h"
#include "wetterdienst/log/failure_log.h"
#include "wetterdienst/log/metrics.h"
#include "wetterdienst/types/settings.h"

namespace gw::wetterdienst {

// The listening sockets and the connections' bookkeeping; each connection is a Session
// (session.h), and which are taken or make room for others is the Admission's (admission.h).
class HttpServer : private SessionHost {
 public:
  HttpServer(boost::asio::io_context& io, ServerSettings settings, RequestHandler& handler,
             Metrics& metrics, FailureLog log);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  HttpServer(HttpServer&&) = delete;
  HttpServer& operator=(HttpServer&&) = delete;

  // Opens a listening socket (port 0: one the system picks). Throws boost::system::system_error.
  void Listen(const boost::asio::ip::tcp::endpoint& endpoint);
#ifndef _WIN32
  // Takes over a listening stream socket, such as one systemd passes on socket activation: TCP,
  // or a unix socket for the local web server (POSIX only: on Windows nothing hands sockets
  // over).
  void Adopt(int fd);
  // The paths of the listening unix sockets.
  [[nodiscard]] std::vector<std::string> UnixPaths() const;
#endif
  // The addresses of the listening TCP sockets.
  [[nodiscard]] std::vector<boost::asio::ip::tcp::endpoint> Endpoints() const;

  // Begins accepting on every listening socket.
  void Start();
  // Closes the listening sockets; the connections go on until they end. A connection accepted
  // by now is still served. On the io_context's thread.
  void StopAccepting();
  // Stops accepting and closes every connection; answers still due are not sent. On the
  // io_context's thread.
  void Stop();

  [[nodiscard]] std::size_t Connections() const {
    return sessions_.size();
  }
  // Called on the io_context's thread whenever a connection opens or ends.
  void OnConnectionsChanged(std::function<void()> changed) {
    changed_ = std::move(changed);
  }

 private:
  struct Listener;
  // An accepted connection: TCP, or (POSIX) the local web server's on a unix socket.
#ifdef _WIN32
  using Accepted = std::variant<boost::asio::ip::tcp::socket>;
#else
  using Accepted =
      std::variant<boost::asio::ip::tcp::socket, boost::asio::local::stream_protocol::socket>;
#endif

  void Accept(Listener& listener);
  void OnAccept(Listener& listener, Accepted socket);
  // Takes an accepted connection, its client told by the peer's address (UnixSocketPeer on a
  // unix socket).
  void Admit(Accepted accepted);
  // Takes an accepted connection of `client` as the admission decides: opens its session,
  // first closing the one that makes room, or closes the new one. With no room at all (room
  // gone since the connection was accepted) the new one is closed too.
  void Admit(Session::Socket socket, const Client& client, std::string_view received = {});
  // Whether a new connection of `client` may be taken, as the admission decides, after closing
  // the one that makes room; counted as refused when not.
  bool MakeRoom(const ClientKey& client);
  // A trusted balancer's connection: its PROXY header first, as a connection of the balancer's
  // address, then Admit with its client.
  void ReadProxyHeader(boost::asio::ip::tcp::socket socket, const boost::asio::ip::address& peer);
  // A balancer's connection is done with its header (or closed): its place is free.
  void IntakeEnded(AdmissionSlot& intake);
  [[nodiscard]] bool Trusted(const boost::asio::ip::address& peer) const;
  void ResumeAccepting();
  // Closes a waiting connection (a session, or a header still pending) to make room.
  void Evict(AdmissionSlot& slot);

  // SessionHost
  [[nodiscard]] const ServerSettings& Settings() const override {
    return settings_;
  }
  RequestHandler& Handler() override {
    return handler_;
  }
  Metrics& Counters() override {
    return metrics_;
  }
  void Log(LogEntry entry) override {
    log_(std::move(entry));
  }
  std::string_view Date() override {
    return date_.Now();
  }
  void BeginWaiting(Session& session) override;
  void EndWaiting(Session& session) override;
  void Closed(Session& session) override;

  boost::asio::io_context& io_;
  ServerSettings settings_;
  RequestHandler& handler_;
  Metrics& metrics_;
  FailureLog log_;
  std::function<void()> changed_;
  std::vector<std::unique_ptr<Listener>> listeners_;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions_;
  // Balancers' connections whose PROXY header is still coming, each counted by the admission.
  std::unordered_map<AdmissionSlot*, std::weak_ptr<ProxyIntake>> intakes_;
  Admission admission_;
  bool accepting_ = true;
  bool resuming_ = false;
  bool stopped_ = false;
  bool acceptFailing_ = false;  // reported once until accepting works again
  bool fullReported_ = false;   // reported once until a connection is free again
  HttpDate date_;
};

}  // namespace gw::wetterdienst
