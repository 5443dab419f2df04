// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fake_http_server.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace gw::weather::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kSlice{10};  // how often a waiting server looks at stop

// The few places where Winsock differs from POSIX sockets.
#if defined(_WIN32)
using socklen_t = int;
constexpr int kSendFlags = 0;
constexpr int kShutdownWrite = SD_SEND;
SOCKET Native(NativeSocket s) {
  return static_cast<SOCKET>(s);
}
void CloseSocket(NativeSocket s) {
  ::closesocket(Native(s));
}
int PollSockets(pollfd* entries, int count, int timeoutMs) {
  return ::WSAPoll(entries, static_cast<ULONG>(count), timeoutMs);
}
std::string LastError(const char* what) {
  return std::string(what) + ": Winsock error " + std::to_string(::WSAGetLastError());
}
// Winsock needs starting once per process before the first socket.
void StartSockets() {
  // The static runs its initialiser once, even with several threads, and keeps the result, so
  // after a failed start every later call throws as well.
  static const int started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) throw std::runtime_error("WSAStartup failed");
}
#else
// A client that has hung up must not kill the test process with SIGPIPE: Linux asks for that
// per send, macOS per socket (see NoSigPipe).
#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif
constexpr int kShutdownWrite = SHUT_WR;
int Native(NativeSocket s) {
  return static_cast<int>(s);
}
void CloseSocket(NativeSocket s) {
  ::close(Native(s));
}
int PollSockets(pollfd* entries, int count, int timeoutMs) {
  return ::poll(entries, static_cast<nfds_t>(count), timeoutMs);
}
std::string LastError(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}
void StartSockets() {}
#endif

void NoSigPipe([[maybe_unused]] NativeSocket s) {
#ifdef SO_NOSIGPIPE
  const int on = 1;
  ::setsockopt(Native(s), SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
}

// A TCP socket bound to 127.0.0.1 at a port the system picks; returns the socket and its port.
std::pair<NativeSocket, std::uint16_t> BindLoopback() {
  StartSockets();
  // Winsock's INVALID_SOCKET has all bits set and turns into -1 in this signed type, so one test
  // serves both systems.
  const auto s = static_cast<NativeSocket>(::socket(AF_INET, SOCK_STREAM, 0));
  if (s < 0) throw std::runtime_error(LastError("socket"));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(Native(s), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(Native(s), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // The message is built first because closing the socket may overwrite the system's last error.
    const std::string error = LastError("bind");
    CloseSocket(s);
    throw std::runtime_error(error);
  }
  return {s, ntohs(address.sin_port)};
}

std::string LoopbackHost(std::uint16_t port) {
  return "127.0.0.1:" + std::to_string(port);
}

// Waits up to one slice for the socket to become readable.
bool Readable(NativeSocket s) {
  // A hang-up or error also makes poll return a positive count, so the recv that follows can
  // report it. A failed poll counts as not readable.
  pollfd entry{Native(s), POLLIN, 0};
  return PollSockets(&entry, 1, static_cast<int>(kSlice.count())) > 0;
}

}  // namespace

Reply Reply::Trickle(std::string_view bytes, std::chrono::milliseconds pause) {
  Reply reply;
  // The pause falls between bytes, so 200 bytes at 10 ms take about two seconds.
  for (const char c : bytes) reply.pieces.emplace_back(1, c);
  reply.pause = pause;
  return reply;
}

FakeHttpServer::FakeHttpServer(std::vector<Reply> replies, std::chrono::milliseconds lifetime)
    : replies_(std::move(replies)), deadline_(Clock::now() + lifetime) {
  std::tie(listener_, port_) = BindLoopback();
  if (::listen(Native(listener_), 8) != 0) {
    const std::string error = LastError("listen");
    // A throwing constructor runs no destructor, so the listener must be closed here.
    CloseSocket(listener_);
    throw std::runtime_error(error);
  }
  // The thread starts last, since Serve uses the other members. The socket listens by then, so a
  // client may connect as soon as the constructor returns.
  thread_ = std::thread([this] { Serve(); });
}

// The thread may poll the listener until Stop has joined it, so closing comes second.
FakeHttpServer::~FakeHttpServer() {
  Stop();
  CloseSocket(listener_);
}

std::string FakeHttpServer::HostAndPort() const {
  return LoopbackHost(port_);
}

// Joining the thread first makes requests_ readable without a lock. It also ends the script:
// replies not yet used are never served.
std::vector<std::string> FakeHttpServer::Requests() {
  Stop();
  return requests_;
}

void FakeHttpServer::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

bool FakeHttpServer::Stopping() const {
  return stop_ || Clock::now() >= deadline_;
}

void FakeHttpServer::PauseFor(std::chrono::milliseconds duration) const {
  const auto until = Clock::now() + duration;
  while (!Stopping() && Clock::now() < until) {
    // Sleeping in slices lets Stop or the deadline cut a long pause short; 25 ms is slept as about
    // 10, 10 and 5.
    std::this_thread::sleep_for(std::min<Clock::duration>(kSlice, until - Clock::now()));
  }
}

// Connections are served one after another, so a reply with hold blocks those after it until its
// client hangs up or the server stops. A failed accept leaves connection at -1 and the wait goes
// on.
void FakeHttpServer::Serve() {
  for (const Reply& reply : replies_) {
    NativeSocket connection = -1;
    while (connection < 0 && !Stopping()) {
      if (Readable(listener_)) {
        connection = static_cast<NativeSocket>(::accept(Native(listener_), nullptr, nullptr));
      }
    }
    if (connection < 0) return;
    NoSigPipe(connection);
    requests_.push_back(ReadRequest(connection));
    // Counted after the request is stored and before the answer begins, so a test can wait for the
    // count and then call Release().
    ++received_;
    Answer(connection, reply);
    ::shutdown(Native(connection), kShutdownWrite);
    CloseSocket(connection);
  }
}

// The whole text is searched each time, so an empty line split over two reads is found. If the
// client closes, reading fails or the server stops, what has arrived so far is returned.
std::string FakeHttpServer::ReadRequest(NativeSocket connection) const {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos && !Stopping()) {
    if (!Readable(connection)) continue;
    const auto n = ::recv(Native(connection), buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  return request;
}

void FakeHttpServer::Answer(NativeSocket connection, const Reply& reply) const {
  for (std::size_t i = 0; i < reply.pieces.size() && !Stopping(); ++i) {
    if (i > 0) PauseFor(reply.pause);
    // released_ is never reset, so one Release() also opens the gate for later replies.
    while (i > 0 && reply.untilReleased && !released_ && !Stopping()) {
      std::this_thread::sleep_for(kSlice);
    }
    // send may take only part of a piece; the loop sends what is left.
    std::string_view rest = reply.pieces[i];
    while (!rest.empty()) {
      const auto n =
          ::send(Native(connection), rest.data(), static_cast<int>(rest.size()), kSendFlags);
      if (n <= 0) return;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  if (!reply.hold) return;
  char buffer[256];
  // Incoming bytes are read and dropped only to notice the client closing, which ends the hold
  // early and frees the thread for the next connection.
  while (!Stopping()) {
    if (Readable(connection) && ::recv(Native(connection), buffer, sizeof buffer, 0) <= 0) return;
  }
}

// Keeping the socket bound for the object's lifetime reserves the port, so the system does not
// hand it to another socket that might accept.
RefusingPort::RefusingPort() {
  std::tie(socket_, port_) = BindLoopback();
}

RefusingPort::~RefusingPort() {
  CloseSocket(socket_);
}

std::string RefusingPort::HostAndPort() const {
  return LoopbackHost(port_);
}

}  // namespace gw::weather::testing
