// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the shared cache asks of Redis: commands, each answered once or not at all.
//
// RedisLink answers them over its connection (redis_link.h); the shared cache holds only this,
// so that its reading of every reply, as the scripts give them and as no script of ours does,
// is tested without a Redis.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gw::wetterdienst {

struct RedisReply {
  enum class Type { kString, kArray, kInteger, kNil, kStatus, kError } type = Type::kNil;
  std::string text;  // kString, kStatus, kError
  long long integer = 0;
  std::vector<RedisReply> elements;  // kArray
};

class RedisCalls {
 public:
  // A reply, or nothing: Redis could not be asked or gave no usable answer.
  using Done = std::function<void(std::optional<RedisReply>)>;
  // Called when Redis is lost (false, with the reason) or back (true), on any thread.
  using StateChanged = std::function<void(bool reachable, const std::string& reason)>;

  virtual ~RedisCalls() = default;

  // Queues a command; `done` runs once, on any thread. After Stop() it never runs.
  virtual void Call(std::vector<std::string> arguments, Done done) = 0;
  // The reply made no sense to its caller: Redis counts as lost until it is asked anew.
  virtual void Distrust(const std::string& reason) = 0;
  [[nodiscard]] virtual bool Reachable() const = 0;
  // Ends every call; those still queued are dropped without their callbacks. Idempotent.
  virtual void Stop() = 0;

 protected:
  RedisCalls() = default;
  RedisCalls(const RedisCalls&) = default;
  RedisCalls& operator=(const RedisCalls&) = default;
};

}  // namespace gw::wetterdienst
