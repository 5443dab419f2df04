// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The bytes to Redis, plain or TLS.
//
// The bytes between RedisLink and Redis: plain on a connected socket, or TLS over it (OpenSSL
// on the same non-blocking socket). Every step waits with poll, never longer than the call's
// deadline, so that a handshake, a send or a read that stalls ends with the call's time.
//
// Over TLS, the password is sent only after the handshake has checked Redis' certificate
// against the configured CAs and its name (or address) against the host of --shared-cache: a
// stranger holding the port, with a certificate of its own or none, gets no more than the
// handshake's first message.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct ssl_ctx_st;

namespace gw::wetterdienst {

class RedisStream {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~RedisStream() = default;
  // Sends all of `text` by the deadline; false (and `reason`) when that failed.
  virtual bool Send(std::string_view text, Clock::time_point deadline, std::string& reason) = 0;
  // Up to `room` bytes into `into` by the deadline: how many (at least 1), or 0 when the peer
  // closed, the deadline passed or the read failed (then `reason` says which).
  virtual std::size_t Receive(char* into, std::size_t room, Clock::time_point deadline,
                              std::string& reason) = 0;
};

// The socket `fd` as it is; the caller keeps it.
std::unique_ptr<RedisStream> PlainStream(int fd);

// What every TLS connection to one Redis shares: the CAs, TLS 1.2 at least, the peer's check.
class RedisTls {
 public:
  using Clock = RedisStream::Clock;

  // The CAs of `caFile` (PEM), or the system's when it is empty. Throws std::runtime_error with
  // a German reason when they cannot be read.
  explicit RedisTls(const std::string& caFile);
  ~RedisTls();
  RedisTls(const RedisTls&) = delete;
  RedisTls& operator=(const RedisTls&) = delete;

  // Makes the socket `fd` (the caller keeps it) non-blocking and shakes hands over it as the
  // client of `host` (a name or an address) by the deadline: the stream once the peer's
  // certificate and name are verified, otherwise nothing (and `reason` says why).
  std::unique_ptr<RedisStream> Handshake(int fd, const std::string& host,
                                         Clock::time_point deadline, std::string& reason) const;

 private:
  ssl_ctx_st* context_ = nullptr;
};

}  // namespace gw::wetterdienst
