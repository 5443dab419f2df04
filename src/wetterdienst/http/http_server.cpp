// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/http/http_server.h"

#ifndef _WIN32
#include <sys/socket.h>
#endif

#include <algorithm>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "wetterdienst/log/error_text.h"

namespace gw::wetterdienst {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// What the kernel may hold of a connection's answers not yet taken by its client: Linux doubles
// the value for its bookkeeping, so a connection's send queue stays near 64 KiB (80 KiB
// measured). Left to itself the kernel grows it up to 4 MiB for a client that pipelines and
// never reads, pinning a gigabyte for 256 of them. Every answer of the service fits many times.
constexpr int kSendBuffer = 32 * 1024;
constexpr std::chrono::milliseconds kAcceptRetry{100};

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

}  // namespace

struct HttpServer::Listener {
  explicit Listener(asio::io_context& io) : acceptor(io), retry(io) {}
  tcp::acceptor acceptor;
#ifndef _WIN32
  // In place of the TCP acceptor: a unix socket, the backend socket beside a web server.
  std::optional<asio::local::stream_protocol::acceptor> local;
#endif
  asio::steady_timer retry;
  bool paused = false;
  std::optional<Accepted> held;  // accepted while every connection was busy answering
};

HttpServer::HttpServer(asio::io_context& io, ServerSettings settings, RequestHandler& handler,
                       Metrics& metrics, FailureLog log)
    : io_(io),
      settings_(std::move(settings)),
      handler_(handler),
      metrics_(metrics),
      log_(std::move(log)),
      admission_({settings_.maxConnections, settings_.maxConnectionsPerClient}) {}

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
  if (address.ss_family == AF_UNIX) {
    listener->local.emplace(io_);
    listener->local->assign(asio::local::stream_protocol(), fd);
  } else {
    listener->acceptor.assign(address.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), fd);
  }
  listeners_.push_back(std::move(listener));
}

std::vector<std::string> HttpServer::UnixPaths() const {
  std::vector<std::string> paths;
  for (const auto& listener : listeners_) {
    if (listener->local) paths.push_back(listener->local->local_endpoint().path());
  }
  return paths;
}
#endif

std::vector<tcp::endpoint> HttpServer::Endpoints() const {
  std::vector<tcp::endpoint> endpoints;
  for (const auto& listener : listeners_) {
    if (listener->acceptor.is_open()) endpoints.push_back(listener->acceptor.local_endpoint());
  }
  return endpoints;
}

void HttpServer::Start() {
  for (const auto& listener : listeners_) Accept(*listener);
}

void HttpServer::StopAccepting() {
  accepting_ = false;
  for (const auto& listener : listeners_) {
    error_code ignored;
    listener->acceptor.close(ignored);
#ifndef _WIN32
    if (listener->local) listener->local->close(ignored);
#endif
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
  auto intakes = std::move(intakes_);
  intakes_.clear();
  for (const auto& [slot, weak] : intakes) {
    if (const auto intake = weak.lock()) {
      admission_.Closed(*slot);
      intake->Close();
    }
  }
}

void HttpServer::Accept(Listener& listener) {
  // The same for either kind of socket.
  auto accepted = [this, &listener](error_code ec, auto socket) {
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
      listener.retry.async_wait([this, &listener](error_code waited) {
        if (!waited && accepting_) Accept(listener);
      });
      return;
    }
    acceptFailing_ = false;
    OnAccept(listener, Accepted(std::move(socket)));
  };
#ifndef _WIN32
  if (listener.local) {
    listener.local->async_accept(std::move(accepted));
    return;
  }
#endif
  listener.acceptor.async_accept(std::move(accepted));
}

void HttpServer::OnAccept(Listener& listener, Accepted socket) {
  if (admission_.Full() && !fullReported_) {
    log_({Severity::kWarning, "Verbindungen",
          "alle " + std::to_string(settings_.maxConnections) +
              " Verbindungen offen: für jede neue wird die am längsten auf ihren Client wartende "
              "geschlossen; sind alle mit einer Antwort beschäftigt, wartet die neue"});
    fullReported_ = true;
  }
  if (admission_.Room()) {
    Admit(std::move(socket));
  } else {
    listener.held = std::move(socket);
  }
  if (!accepting_) return;
  if (listener.held || !admission_.Room()) {
    listener.paused = true;  // further connections wait in the socket's backlog
  } else {
    Accept(listener);
  }
}

void HttpServer::Admit(Accepted accepted) {
#ifndef _WIN32
  if (auto* peer = std::get_if<asio::local::stream_protocol::socket>(&accepted)) {
    Admit(std::move(*peer), UnixSocketPeer());
    return;
  }
#endif
  tcp::socket socket = std::move(std::get<tcp::socket>(accepted));
  error_code ec;
  const tcp::endpoint peer = socket.remote_endpoint(ec);
  if (ec) return;  // gone already
  if (Trusted(peer.address())) {
    ReadProxyHeader(std::move(socket), peer.address());
    return;
  }
  Admit(std::move(socket), ClientOf(peer.address()));
}

bool HttpServer::Trusted(const asio::ip::address& peer) const {
  return std::any_of(settings_.proxyFrom.begin(), settings_.proxyFrom.end(),
                     [&peer](const Network& network) { return network.Contains(peer); });
}

void HttpServer::ReadProxyHeader(tcp::socket socket, const asio::ip::address& peer) {
  // Until its header names a client, the connection is the balancer's own: it counts against
  // the total and the balancer's share, and waits for its client from the start.
  if (!MakeRoom(AddressKey(peer))) {
    error_code ignored;
    socket.close(ignored);
    return;
  }
  auto intake = std::make_shared<ProxyIntake>(
      std::move(socket), peer, settings_.proxyHeaderTimeout,
      [this](ProxyIntake& done, tcp::socket admitted, Client client, const std::string& rest) {
        IntakeEnded(done);
        Admit(std::move(admitted), client, rest);
        ResumeAccepting();
      },
      [this](ProxyIntake& done, const char* reason) {
        IntakeEnded(done);
        log_({Severity::kWarning, "PROXY-Kopf",
              std::string("Verbindung eines Load-Balancers geschlossen: ") + reason});
        ResumeAccepting();
      });
  admission_.Opened(*intake);
  admission_.BeginWaiting(*intake);
  intakes_.emplace(intake.get(), intake);
  intake->Start();
}

void HttpServer::IntakeEnded(AdmissionSlot& intake) {
  if (intakes_.erase(&intake) == 0) return;  // counted off already
  admission_.Closed(intake);
  if (!admission_.Full()) fullReported_ = false;
}

bool HttpServer::MakeRoom(const ClientKey& client) {
  const Admission::Verdict verdict = admission_.Consider(client);
  if (verdict.kind != Admission::Verdict::Kind::kAdmit) {
    metrics_.CountRefusedConnection();
    return false;
  }
  if (verdict.evict != nullptr) Evict(*verdict.evict);
  return true;
}

void HttpServer::Admit(Session::Socket socket, const Client& client, std::string_view received) {
  error_code ignored;
  if (!MakeRoom(client.key)) {
    socket.close(ignored);
    return;
  }
  socket.set_option(tcp::no_delay(true), ignored);  // a unix socket has none: ignored
  socket.set_option(asio::socket_base::send_buffer_size(kSendBuffer), ignored);
  auto session =
      std::make_shared<Session>(std::move(socket), static_cast<SessionHost&>(*this), client);
  admission_.Opened(*session);
  metrics_.ConnectionOpened();
  sessions_.emplace(session.get(), session);
  session->Start(received);
  if (changed_) changed_();
}

void HttpServer::Evict(AdmissionSlot& slot) {
  admission_.EndWaiting(slot);
  metrics_.CountEvictedConnection();
  if (const auto found = intakes_.find(&slot); found != intakes_.end()) {
    const std::shared_ptr<ProxyIntake> intake = found->second.lock();
    IntakeEnded(slot);  // its socket closes now: nothing of it lingers
    if (intake) intake->Close();
    return;
  }
  static_cast<Session&>(slot).Close();  // its place is free once its pending operations have ended
}

void HttpServer::ResumeAccepting() {
  // Admitting a held connection starts its session, which comes back here: once is enough.
  if (!accepting_ || resuming_) return;
  resuming_ = true;
  for (const auto& listener : listeners_) {
    if (!listener->paused) continue;
    if (listener->held) {
      if (!admission_.Room()) continue;
      Accepted socket = std::move(*listener->held);
      listener->held.reset();
      Admit(std::move(socket));
    }
    if (admission_.Room()) {
      listener->paused = false;
      Accept(*listener);
    }
  }
  resuming_ = false;
}

void HttpServer::BeginWaiting(Session& session) {
  if (session.Waiting()) return;
  admission_.BeginWaiting(session);
  ResumeAccepting();  // there is one to make room with now
}

void HttpServer::EndWaiting(Session& session) {
  admission_.EndWaiting(session);
}

void HttpServer::Closed(Session& session) {
  admission_.Closed(session);
  sessions_.erase(&session);
  metrics_.ConnectionClosed();
  if (!admission_.Full()) fullReported_ = false;
  ResumeAccepting();
  if (changed_ && !stopped_) changed_();
}

}  // namespace gw::wetterdienst
