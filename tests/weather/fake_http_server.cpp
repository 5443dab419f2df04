// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fake_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A client that has hung up must not kill the test process with SIGPIPE: Linux asks for that
// per send, macOS per socket (see NoSigPipe).
#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif

void NoSigPipe([[maybe_unused]] int fd) {
#ifdef SO_NOSIGPIPE
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
}

// A TCP socket bound to 127.0.0.1 at a port the system picks; returns the socket and its port.
std::pair<int, std::uint16_t> BindLoopback() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const int error = errno;
    ::close(fd);
    throw std::runtime_error(std::string("bind: ") + std::strerror(error));
  }
  return {fd, ntohs(address.sin_port)};
}

std::string LoopbackHost(std::uint16_t port) {
  return "127.0.0.1:" + std::to_string(port);
}

// Waits up to one slice for fd to become readable.
bool Readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, static_cast<int>(kSlice.count())) > 0;
}

}  // namespace

Reply Reply::Trickle(std::string_view bytes, std::chrono::milliseconds pause) {
  Reply reply;
  for (const char c : bytes) reply.pieces.emplace_back(1, c);
  reply.pause = pause;
  return reply;
}

FakeHttpServer::FakeHttpServer(std::vector<Reply> replies, std::chrono::milliseconds lifetime)
    : replies_(std::move(replies)), deadline_(Clock::now() + lifetime) {
  std::tie(listener_, port_) = BindLoopback();
  if (::listen(listener_, 8) != 0) {
    const int error = errno;
    ::close(listener_);
    throw std::runtime_error(std::string("listen: ") + std::strerror(error));
  }
  thread_ = std::thread([this] { Serve(); });
}

FakeHttpServer::~FakeHttpServer() {
  Stop();
  ::close(listener_);
}

std::string FakeHttpServer::HostAndPort() const {
  return LoopbackHost(port_);
}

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
    std::this_thread::sleep_for(std::min<Clock::duration>(kSlice, until - Clock::now()));
  }
}

void FakeHttpServer::Serve() {
  for (const Reply& reply : replies_) {
    int connection = -1;
    while (connection < 0 && !Stopping()) {
      if (Readable(listener_)) connection = ::accept(listener_, nullptr, nullptr);
    }
    if (connection < 0) return;
    NoSigPipe(connection);
    requests_.push_back(ReadRequest(connection));
    Answer(connection, reply);
    ::shutdown(connection, SHUT_WR);
    ::close(connection);
  }
}

std::string FakeHttpServer::ReadRequest(int connection) const {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos && !Stopping()) {
    if (!Readable(connection)) continue;
    const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  return request;
}

void FakeHttpServer::Answer(int connection, const Reply& reply) const {
  for (std::size_t i = 0; i < reply.pieces.size() && !Stopping(); ++i) {
    if (i > 0) PauseFor(reply.pause);
    std::string_view rest = reply.pieces[i];
    while (!rest.empty()) {
      const ssize_t n = ::send(connection, rest.data(), rest.size(), kSendFlags);
      if (n <= 0) return;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  if (!reply.hold) return;
  char buffer[256];
  while (!Stopping()) {
    if (Readable(connection) && ::recv(connection, buffer, sizeof buffer, 0) <= 0) return;
  }
}

RefusingPort::RefusingPort() {
  std::tie(socket_, port_) = BindLoopback();
}

RefusingPort::~RefusingPort() {
  ::close(socket_);
}

std::string RefusingPort::HostAndPort() const {
  return LoopbackHost(port_);
}

}  // namespace gw::weather::testing
