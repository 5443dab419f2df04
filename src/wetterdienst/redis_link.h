// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// One connection to Redis with hiredis, on a thread of its own. hiredis' calls block; made on
// the network thread, a slow Redis would hold up every connection, /healthz and answers from
// the service's own cache among them. So the network thread only queues commands here and is
// handed each reply (a copy, free of hiredis' types) through a callback on this thread, which
// posts it back. hiredis' asynchronous interface could run on the Asio loop instead, but it
// brings its own event-library adapters and time-outs of its own making; one thread that
// blocks with a time-out per call is simpler and enough for the service's few calls (one per
// position and cache time, and a beat a second).
//
// Each call has a time-out (short: well under a second). A call that fails, times out or gets
// an answer that is no Redis reply drops the connection: every call still queued fails at once
// (its callback gets nothing), and so does every new one until a new connection works. The
// thread tries again after a pause that doubles from 100 ms up to 5 s, and reports when Redis
// is lost and when it is back. Thread-safe.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "wetterdienst/shared_cache.h"

namespace gw::wetterdienst {

struct RedisReply {
  enum class Type { kString, kArray, kInteger, kNil, kStatus, kError } type = Type::kNil;
  std::string text;  // kString, kStatus, kError
  long long integer = 0;
  std::vector<RedisReply> elements;  // kArray
};

class RedisLink {
 public:
  struct Settings {
    SharedCacheAddress address;
    std::string password;  // secret
    std::chrono::milliseconds timeout{200};
    std::chrono::milliseconds leastPause{100};
    std::chrono::milliseconds mostPause{5'000};
    std::size_t maxQueued = 4096;  // beyond, calls fail at once: Redis is too slow for the load
  };
  // A reply, or nothing: Redis could not be asked or gave no usable answer.
  using Done = std::function<void(std::optional<RedisReply>)>;
  // Called on the link's thread when Redis is lost (false, with the reason) or back (true).
  using StateChanged = std::function<void(bool reachable, const std::string& reason)>;

  RedisLink(Settings settings, StateChanged changed);
  ~RedisLink();
  RedisLink(const RedisLink&) = delete;
  RedisLink& operator=(const RedisLink&) = delete;

  // Queues a command; `done` runs on the link's thread. After Stop() it never runs.
  void Call(std::vector<std::string> arguments, Done done);

  // The reply made no sense to its caller: the connection is dropped as if it had failed, and
  // built anew after the usual pause.
  void Distrust(const std::string& reason);

  [[nodiscard]] bool Reachable() const { return reachable_.load(); }

  // Ends the thread; calls still queued are dropped without their callbacks. Idempotent.
  void Stop();

 private:
  struct Job {
    std::vector<std::string> arguments;
    Done done;
  };
  using Clock = std::chrono::steady_clock;

  void Run();
  bool Connect(std::string& reason);
  void Lost(const std::string& reason, std::unique_lock<std::mutex>& lock);

  Settings settings_;
  StateChanged changed_;
  void* context_ = nullptr;  // redisContext*, only on the link's thread
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queued_;
  std::optional<std::string> distrusted_;
  bool stopping_ = false;
  std::atomic<bool> reachable_{false};
  bool lossReported_ = false;
  Clock::time_point nextAttempt_{};
  std::chrono::milliseconds pause_{0};
  std::thread thread_;
};

}  // namespace gw::wetterdienst
