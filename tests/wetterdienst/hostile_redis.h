// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A stand-in for Redis on 127.0.0.1, as a stranger on the host may run one on its port (or
// write into a real one): it reads each command and answers what the test tells it, at once,
// late, one byte at a time, or without end.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "wait_until.h"
#include "wetterdienst/cache/shared_cache.h"

namespace gw::wetterdienst::testing {

// Far beyond every deadline of the tests with it, far inside their time-out.
inline constexpr std::chrono::seconds kPatience{10};

class HostileRedis {
 public:
  struct Answer {
    std::string bytes;
    enum class Pace {
      kAtOnce,
      kTrickle,  // one byte every `every`
      kEndless,  // `bytes`, then `tail` again and again until the peer goes
    } pace = Pace::kAtOnce;
    std::string tail;
    std::chrono::milliseconds delay{0};  // before the first byte
    std::chrono::milliseconds every{150};
  };
  static Answer AtOnce(std::string bytes, std::chrono::milliseconds delay = {}) {
    Answer answer;
    answer.bytes = std::move(bytes);
    answer.delay = delay;
    return answer;
  }
  static Answer Trickle(std::string bytes) {
    Answer answer;
    answer.bytes = std::move(bytes);
    answer.pace = Answer::Pace::kTrickle;
    return answer;
  }
  static Answer Endless(std::string bytes, std::string tail) {
    Answer answer;
    answer.bytes = std::move(bytes);
    answer.tail = std::move(tail);
    answer.pace = Answer::Pace::kEndless;
    return answer;
  }
  // The answer to one command (its words); PING is answered by the stand-in itself.
  using Script = std::function<Answer(const std::vector<std::string>& command)>;

  explicit HostileRedis(Script script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("no listening socket");
    }
    port_ = ntohs(address.sin_port);
    threads_.emplace_back([this] { Accept(); });
  }

  ~HostileRedis() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    stopped_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    ::close(listener_);
  }
  HostileRedis(const HostileRedis&) = delete;
  HostileRedis& operator=(const HostileRedis&) = delete;

  [[nodiscard]] std::uint16_t Port() const { return port_; }
  // Where the service's settings name it.
  [[nodiscard]] SharedCacheAddress Address() const {
    SharedCacheAddress address;
    address.host = "127.0.0.1";
    address.port = port_;
    return address;
  }
  // Commands other than PING received so far.
  [[nodiscard]] int Commands() const { return commands_.load(); }

 private:
  bool Stopping() {
    const std::lock_guard lock(mutex_);
    return stopping_;
  }
  // Waits, or less when the stand-in stops; false then.
  bool Pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return !stopped_.wait_for(lock, duration, [this] { return stopping_; });
  }
  bool Readable(int fd) {
    while (!Stopping()) {
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, 50) > 0) return true;
    }
    return false;
  }

  void Accept() {
    std::vector<std::thread> connections;
    while (Readable(listener_)) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd >= 0) connections.emplace_back([this, fd] { Serve(fd); });
    }
    for (std::thread& connection : connections) connection.join();
  }

  // One command from the front of `buffered`: an array of bulk strings, as clients send them.
  static std::optional<std::vector<std::string>> Take(std::string& buffered) {
    std::size_t at = 0;
    const auto number = [&]() -> std::optional<std::size_t> {
      const std::size_t end = buffered.find("\r\n", at);
      if (end == std::string::npos || end == at) return std::nullopt;
      std::size_t value = 0;
      std::from_chars(buffered.data() + at + 1, buffered.data() + end, value);
      at = end + 2;
      return value;
    };
    const auto count = number();
    if (!count) return std::nullopt;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < *count; ++i) {
      const auto length = number();
      if (!length || buffered.size() < at + *length + 2) return std::nullopt;
      words.push_back(buffered.substr(at, *length));
      at += *length + 2;
    }
    buffered.erase(0, at);
    return words;
  }

  // False when the peer is gone or the stand-in stops.
  bool Send(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(sent));
      } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd ready{fd, POLLOUT, 0};
        ::poll(&ready, 1, 50);
        if (Stopping()) return false;
      } else {
        return false;
      }
    }
    return true;
  }

  bool Reply(int fd, const Answer& answer) {
    if (answer.delay > std::chrono::milliseconds::zero() && !Pause(answer.delay)) return false;
    switch (answer.pace) {
      case Answer::Pace::kAtOnce:
        return Send(fd, answer.bytes);
      case Answer::Pace::kTrickle:
        for (const char byte : answer.bytes) {
          if (!Send(fd, std::string_view(&byte, 1)) || !Pause(answer.every)) return false;
        }
        return true;
      case Answer::Pace::kEndless:
        if (!Send(fd, answer.bytes)) return false;
        for (;;) {
          if (!Send(fd, answer.tail)) return false;
        }
    }
    return false;
  }

  void Serve(int fd) {
    std::string buffered;
    std::array<char, 4096> piece{};
    while (Readable(fd)) {
      const ssize_t got = ::recv(fd, piece.data(), piece.size(), 0);
      if (got <= 0) break;
      buffered.append(piece.data(), static_cast<std::size_t>(got));
      bool open = true;
      while (open) {
        const auto command = Take(buffered);
        if (!command) break;
        if (!command->empty() && (*command)[0] == "PING") {
          open = Send(fd, "+PONG\r\n");
          continue;
        }
        ++commands_;
        open = Reply(fd, script_(*command));
      }
      if (!open) break;
    }
    ::close(fd);
  }

  Script script_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<int> commands_{0};
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace gw::wetterdienst::testing
