// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A scripted HTTP server on loopback for the weather tests. It listens on 127.0.0.1 at a port
// the system picks, accepts one connection per scripted reply, records the exact bytes of each
// request header and writes the reply's raw bytes back: whole, in pieces, trickling, cut short,
// or not at all. It never touches any other address and stops by itself after its lifetime.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace gw::weather::testing {

// A socket as the system names it: a descriptor on POSIX, a SOCKET (an unsigned integer as
// wide as a pointer) on Windows; -1 is none.
using NativeSocket = std::intptr_t;

// What the server does on one connection once it has read the request header.
struct Reply {
  std::vector<std::string> pieces;     // written one after another, each with its own send
  std::chrono::milliseconds pause{0};  // before every piece but the first
  bool hold = false;  // afterwards keep the connection open, silent, until the server stops
  bool untilReleased = false;  // the pieces after the first wait for Release() as well

  static Reply Whole(std::string bytes) { return {{std::move(bytes)}, {}, false}; }
  static Reply Pieces(std::vector<std::string> pieces, std::chrono::milliseconds pause) {
    return {std::move(pieces), pause, false};
  }
  // One byte per piece.
  static Reply Trickle(std::string_view bytes, std::chrono::milliseconds pause);
  // `first` at once, `rest` only once the test calls Release().
  static Reply UntilReleased(std::string first, std::string rest) {
    return {{std::move(first), std::move(rest)}, {}, false, true};
  }
  // Reads the request and never answers.
  static Reply Silent() { return {{}, {}, true}; }
};

class FakeHttpServer {
 public:
  // One reply per connection, in the order the connections arrive.
  explicit FakeHttpServer(std::vector<Reply> replies,
                          std::chrono::milliseconds lifetime = std::chrono::seconds(5));
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  // "127.0.0.1:PORT", ready for a query's host.
  [[nodiscard]] std::string HostAndPort() const;

  // Stops the server and returns the bytes received on each accepted connection, up to and
  // including the empty line that ends a request header.
  std::vector<std::string> Requests();

  // How many requests have arrived so far, whole headers read; safe while the server runs.
  [[nodiscard]] std::size_t RequestsReceived() const { return received_; }

  // Lets the replies made with UntilReleased go on; safe from any thread.
  void Release() { released_ = true; }

  // Whether its lifetime is over: it accepts nothing more.
  [[nodiscard]] bool Expired() const { return std::chrono::steady_clock::now() >= deadline_; }

 private:
  void Serve();
  [[nodiscard]] bool Stopping() const;
  void PauseFor(std::chrono::milliseconds duration) const;
  [[nodiscard]] std::string ReadRequest(NativeSocket connection) const;
  void Answer(NativeSocket connection, const Reply& reply) const;
  void Stop();

  NativeSocket listener_ = -1;
  std::uint16_t port_ = 0;
  std::vector<Reply> replies_;
  std::chrono::steady_clock::time_point deadline_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> released_{false};
  std::vector<std::string> requests_;  // written by the server thread, read after joining it
  std::atomic<std::size_t> received_{0};
  std::thread thread_;
};

// A loopback port that refuses every connection: bound, but never listening.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  [[nodiscard]] std::string HostAndPort() const;

 private:
  NativeSocket socket_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace gw::weather::testing
