// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/cache/redis/redis_stream.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <boost/asio/ip/address.hpp>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace gw::wetterdienst {
namespace {

using Clock = RedisStream::Clock;

// Waits until the socket is ready for `events` or the deadline has passed (then false).
bool Ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // Rounding up keeps a last fraction of a millisecond as a wait of 1 ms instead of a poll of 0;
    // at or past the deadline the result is zero or negative, and the wait is over.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= std::chrono::milliseconds::zero()) return false;
    pollfd ready{fd, events, 0};
    // One poll lasts at most 1000 ms, which also keeps the count within an int: with 2500 ms left,
    // an idle socket is polled for 1000, 1000 and then about 500 ms. A poll that runs out or is
    // interrupted goes round again with the time newly counted.
    const int count =
        ::poll(&ready, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1000)));
    if (count > 0) return true;  // an error or a hang-up shows in the next send or receive
    if (count < 0 && errno != EINTR) return false;
  }
}

// Tries the socket first and waits only when it would block, so data that is already there is
// returned even after the deadline. The descriptor is used but not closed here.
class Plain final : public RedisStream {
 public:
  explicit Plain(int fd) : fd_(fd) {}

  bool Send(std::string_view text, Clock::time_point deadline, std::string& reason) override {
    while (!text.empty()) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
      // would by default end the process. MSG_DONTWAIT leaves all waiting to Ready, and so to the
      // deadline.
      const ssize_t sent = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent > 0) {
        text.remove_prefix(static_cast<std::size_t>(sent));
        continue;
      }
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!Ready(fd_, POLLOUT, deadline)) {
          reason = "Zeitgrenze beim Senden überschritten";
          return false;
        }
        continue;
      }
      reason = std::string("Senden fehlgeschlagen: ") + std::strerror(errno);
      return false;
    }
    return true;
  }

  // Returns as soon as some bytes are there, not when `room` is full; 0 means failure, with
  // `reason` set. `room` must not be 0, as recv would then return 0 and look like a closed
  // connection.
  std::size_t Receive(char* into, std::size_t room, Clock::time_point deadline,
                      std::string& reason) override {
    for (;;) {
      const ssize_t got = ::recv(fd_, into, room, MSG_DONTWAIT);
      if (got > 0) return static_cast<std::size_t>(got);
      if (got == 0) {
        reason = "Verbindung geschlossen";
        return 0;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        reason = std::string("Empfang fehlgeschlagen: ") + std::strerror(errno);
        return 0;
      }
      if (!Ready(fd_, POLLIN, deadline)) {
        reason = "Zeitgrenze überschritten";
        return 0;
      }
    }
  }

 private:
  int fd_;
};

// OpenSSL's first error of this thread, as one line.
std::string TlsErrorText() {
  const unsigned long error = ERR_get_error();
  // Drops the later errors too, so that they are not reported with the next failure on this
  // thread.
  ERR_clear_error();
  if (error == 0) return "TLS-Fehler";
  std::array<char, 256> text{};
  ERR_error_string_n(error, text.data(), text.size());
  return text.data();
}

// Owns the SSL object and frees it, but leaves the descriptor open.
class Tls final : public RedisStream {
 public:
  Tls(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  ~Tls() override { SSL_free(ssl_); }
  Tls(const Tls&) = delete;
  Tls& operator=(const Tls&) = delete;

  // Runs `step` (an SSL call that returns 1 on success) until it succeeds, waiting for the
  // socket as OpenSSL asks, by the deadline; false and `reason` when it failed.
  template <typename Step>
  bool Drive(const Step& step, Clock::time_point deadline, const char* what, std::string& reason) {
    for (;;) {
      // SSL_get_error also looks at this thread's error queue, so an old entry could make a mere
      // wait look like a failure. errno is reset so that 0 afterwards means the peer ended the
      // connection without a system error.
      ERR_clear_error();
      errno = 0;
      const int done = step();
      if (done == 1) return true;
      const int error = SSL_get_error(ssl_, done);
      short events = 0;
      // The direction comes from OpenSSL, not from the step: a write may have to wait for incoming
      // data, and a read for room to send.
      if (error == SSL_ERROR_WANT_READ) events = POLLIN;
      if (error == SSL_ERROR_WANT_WRITE) events = POLLOUT;
      if (events == 0) {
        if (error == SSL_ERROR_ZERO_RETURN ||
            (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0 && errno == 0)) {
          reason = "Verbindung geschlossen";
        } else if (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) {
          reason = std::string(what) + " fehlgeschlagen: " + std::strerror(errno);
        } else {
          reason = std::string(what) + " fehlgeschlagen: " + TlsErrorText();
        }
        return false;
      }
      if (!Ready(fd_, events, deadline)) {
        reason = std::string("Zeitgrenze überschritten (") + what + ")";
        return false;
      }
    }
  }

  bool Connect(Clock::time_point deadline, std::string& reason) {
    if (Drive([this] { return SSL_connect(ssl_); }, deadline, "TLS-Handschlag", reason)) {
      return true;
    }
    // The handshake fails on a certificate that does not verify: say which check it failed.
    if (const long verified = SSL_get_verify_result(ssl_); verified != X509_V_OK) {
      // Replaces the general handshake text from Drive. After a time-out before any certificate
      // was checked, the result is still X509_V_OK and Drive's reason stays.
      reason = std::string("Zertifikat von Redis abgewiesen: ") +
               X509_verify_cert_error_string(verified);
    }
    return false;
  }

  bool Send(std::string_view text, Clock::time_point deadline, std::string& reason) override {
    while (!text.empty()) {
      std::size_t sent = 0;
      // A retry after a wait must pass the same buffer and length, so `text` is shortened only
      // once Drive has succeeded.
      const auto write = [&] { return SSL_write_ex(ssl_, text.data(), text.size(), &sent); };
      if (!Drive(write, deadline, "Senden", reason)) return false;
      text.remove_prefix(sent);
    }
    return true;
  }

  std::size_t Receive(char* into, std::size_t room, Clock::time_point deadline,
                      std::string& reason) override {
    std::size_t got = 0;
    const auto read = [&] { return SSL_read_ex(ssl_, into, room, &got); };
    // Reading before polling matters here: OpenSSL may already hold decrypted bytes while the
    // socket itself has nothing more to offer.
    return Drive(read, deadline, "Empfang", reason) ? got : 0;
  }

 private:
  int fd_;
  SSL* ssl_;
};

}  // namespace

std::unique_ptr<RedisStream> PlainStream(int fd) {
  return std::make_unique<Plain>(fd);
}

RedisTls::RedisTls(const std::string& caFile) : context_(SSL_CTX_new(TLS_client_method())) {
  if (context_ == nullptr) throw std::runtime_error("TLS für Redis: " + TlsErrorText());
  // The destructor does not run for a constructor that throws, so the context is freed here.
  const auto fail = [this](const std::string& why) {
    SSL_CTX_free(context_);
    context_ = nullptr;
    throw std::runtime_error(why + ": " + TlsErrorText());
  };
  if (SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION) != 1) fail("TLS für Redis");
  // Without this a client would carry on with a certificate that does not verify.
  SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
  // A given file takes the place of the system's CAs; it is not added to them.
  if (caFile.empty()) {
    if (SSL_CTX_set_default_verify_paths(context_) != 1) fail("TLS für Redis: die CAs des Systems");
  } else if (SSL_CTX_load_verify_locations(context_, caFile.c_str(), nullptr) != 1) {
    fail("--shared-cache-ca-file: keine Zertifikate lesbar in " + caFile);
  }
}

RedisTls::~RedisTls() {
  SSL_CTX_free(context_);
}

std::unique_ptr<RedisStream> RedisTls::Handshake(int fd, const std::string& host,
                                                 Clock::time_point deadline,
                                                 std::string& reason) const {
  // OpenSSL reads and writes the descriptor itself, without MSG_DONTWAIT. On a blocking socket its
  // calls could hang past the deadline and never ask Drive to wait.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    reason = std::string("fcntl: ") + std::strerror(errno);
    return nullptr;
  }
  SSL* ssl = SSL_new(context_);
  if (ssl == nullptr) {
    reason = "TLS: " + TlsErrorText();
    return nullptr;
  }
  // From here on the stream frees `ssl` on every return.
  auto stream = std::make_unique<Tls>(fd, ssl);
  // The name (or the address) of --shared-cache is what the certificate must be for.
  boost::system::error_code notAddress;
  // Parsing decides the kind of check: "localhost" is no address, so it sets `notAddress` and is
  // checked as a host name.
  boost::asio::ip::make_address(host, notAddress);
  bool named = SSL_set_fd(ssl, fd) == 1;
  if (notAddress) {
    SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // Must be set before Connect, since the check is part of the handshake. The name is also sent
    // to the server (SNI), which allows host names only, so the address branch sends none.
    named = named && SSL_set1_host(ssl, host.c_str()) == 1 &&
            SSL_set_tlsext_host_name(ssl, host.c_str()) == 1;
  } else {
    named = named && X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
  }
  if (!named) {
    reason = "TLS: " + TlsErrorText();
    return nullptr;
  }
  if (!stream->Connect(deadline, reason)) return nullptr;
  return stream;
}

}  // namespace gw::wetterdienst
