// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// One connection to Redis, on a thread of its own.
//
// One connection to Redis, on a thread of its own. Blocking calls made on the network thread
// would let a slow Redis hold up every connection, /healthz and answers from the service's own
// cache among them. So the network thread only queues commands here and is handed each reply
// (a copy, free of hiredis' types) through a callback on this thread, which posts it back.
// hiredis makes the connection; the commands and replies go over its socket here (plain, or
// TLS for rediss://, redis_stream.h), because hiredis' reader keeps a whole reply, however
// large, before it hands it over, its time-out is per read, and it has no TLS.
//
// Redis is as trustworthy as anyone who can write to it, or who holds its port while it is
// down. So each call has one deadline for all of it (sending and every read; the connection
// and its greeting together have one too), counted from when it was queued: a call whose time
// runs out in the queue fails at once, without being sent. And a reply is read in small pieces
// and parsed as it comes: one larger than kMostReplyBytes, or deeper than kMostReplyDepth, or
// anything that is no RESP, closes the link before more is kept.
//
// A call that fails, times out or gets an answer that is no Redis reply drops the connection:
// every call still queued fails at once (its callback gets nothing), and so does every new one
// until a new connection works. The thread tries again after a pause that doubles from 100 ms
// up to 5 s, and reports when Redis is lost and when it is back. Thread-safe.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "wetterdienst/cache/redis/redis_calls.h"
#include "wetterdienst/cache/redis/redis_stream.h"
#include "wetterdienst/cache/shared_cache.h"

namespace gw::wetterdienst {

// Far more than any reply to the service's few commands (a value of some 50 bytes, a handful
// of numbers, an error line), and small enough that no Redis can make the process grow.
inline constexpr std::size_t kMostReplyBytes = 4096;
inline constexpr int kMostReplyDepth = 2;  // arrays in arrays: the service's have none

enum class ReplyParse { kIncomplete, kDone, kBad };
// One whole reply in `text`: kDone (and `reply` is it), kIncomplete while more is to come, kBad
// when it is no RESP, larger than kMostReplyBytes, too deep, or followed by more.
ReplyParse ParseRedisReply(std::string_view text, RedisReply& reply);

class RedisLink final : public RedisCalls {
 public:
  using Clock = std::chrono::steady_clock;

  struct Settings {
    SharedCacheAddress address;
    std::string password;                    // secret
    std::string caFile;                      // rediss://: the CAs; empty: the system's
    std::chrono::milliseconds timeout{200};  // for each call, from its queueing to its reply
    std::chrono::milliseconds leastPause{100};
    std::chrono::milliseconds mostPause{5'000};
    std::size_t maxQueued = 4096;  // beyond, calls fail at once: Redis is too slow for the load
  };
  // `changed` is called on the link's thread.
  // Throws std::runtime_error when rediss:// cannot be spoken (its CAs unreadable).
  RedisLink(Settings settings, StateChanged changed);
  ~RedisLink() override;
  RedisLink(const RedisLink&) = delete;
  RedisLink& operator=(const RedisLink&) = delete;

  // Queues a command; `done` runs on the link's thread. After Stop() it never runs.
  void Call(std::vector<std::string> arguments, Done done) override;

  // The reply made no sense to its caller: the connection is dropped as if it had failed, and
  // built anew after the usual pause.
  void Distrust(const std::string& reason) override;

  [[nodiscard]] bool Reachable() const override { return reachable_.load(); }

  // The most bytes of one reply the link has held at once.
  [[nodiscard]] std::size_t MostBuffered() const { return mostBuffered_.load(); }

  // Ends the thread; calls still queued are dropped without their callbacks. Idempotent.
  void Stop() override;

 private:
  struct Job {
    std::vector<std::string> arguments;
    Done done;
    Clock::time_point deadline;
  };

  void Run();
  bool Connect(std::string& reason);
  // Sends one command and reads its reply by the deadline; nothing when that failed (then
  // `reason` says why) and the connection must go.
  std::optional<RedisReply> Command(RedisStream& stream, const std::vector<std::string>& arguments,
                                    Clock::time_point deadline, std::string& reason);
  void Lost(const std::string& reason, std::unique_lock<std::mutex>& lock);
  void Disconnect();

  Settings settings_;
  StateChanged changed_;
  std::unique_ptr<RedisTls> tls_;        // rediss:// only
  void* context_ = nullptr;              // redisContext*, only on the link's thread
  std::unique_ptr<RedisStream> stream_;  // over context_'s socket
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queued_;
  std::optional<std::string> distrusted_;
  bool stopping_ = false;
  std::atomic<bool> reachable_{false};
  std::atomic<std::size_t> mostBuffered_{0};
  bool lossReported_ = false;
  Clock::time_point nextAttempt_{};
  std::chrono::milliseconds pause_{0};
  std::thread thread_;
};

}  // namespace gw::wetterdienst
