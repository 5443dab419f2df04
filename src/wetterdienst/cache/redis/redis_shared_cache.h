// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The shared cache in Redis.
//
// The shared cache in Redis (--shared-cache), for instances behind one load balancer. Per
// position (keys under "gradwandler-wetterdienst:"):
//   t:LAT:LON  the temperature, with the cache time as its TTL
//   s:LAT:LON  its stale copy, with --stale-if-error as its TTL
//   l:LAT:LON  the right to fetch it: SET l token NX PX (fetchRight: a call's longest time),
//              given back by compare-and-delete, so that a right that ran out and went to
//              another instance is never taken from it
// and for all of them the calls made to Open-Meteo, one counter per limit and window of Redis'
// own clock (b:PERIOD_MS:WINDOW), the ends of windows in which Open-Meteo refuses calls after a
// 429 (b:closed:PERIOD_MS), and the instances alive (a sorted set by expiry). Each step
// is one Lua script, so that one round trip does it and no other instance sees half of it: a
// lookup reads the value, or else takes the right and the call from the budget together. An
// instance that finds the right taken waits for the value, asking again after 10, 20, 40 ms and
// then every 100 ms, until the right would have run out; then it takes it itself (the holder
// died, as a killed instance does).
//
// Per client (--rate, --burst, --client-budget-share), so that a client behind N instances gets
// one allowance, not N:
//   k:NAME:r                   its token bucket (tokens, and when last counted), expiring
//                              when it would be full again
//   k:NAME:c:PERIOD_MS:WINDOW  the calls made for it, per limit and window, like the budget's
// where NAME is ClientDigest (client_share.h) of its address under a key of 16 random bytes
// kept in Redis (client-key, set once by whichever instance's beat comes first, and proposed
// again by every instance that knows it, so that it outlives a restart of Redis). An address is
// personal data: this keeps it out of Redis, its dumps, backups, MONITOR and SLOWLOG, and
// names of neighbouring addresses unrelated. It does not hide an address from whoever can
// read the key as well: with it, the 2^32 IPv4 addresses are quickly tried. Until the key is
// known (the first beat), the instance counts alone.
//
// Asking Redis costs a round trip, so only what needs it asks: a fresh hit in the instance's
// own cache, /healthz and /metrics never wait for Redis, and the local RateLimiter stays the
// first gate for every request. A lookup that reaches Redis anyway (a position this instance
// has no fresh value of, and is not fetching already) takes one token of the client's shared
// bucket in the claim's own script, and a call of its share only when it gets the right to
// fetch: no round trip more. So across the instances a client gets one burst of requests that
// reach Redis, and one share; answers from each instance's own cache stay bounded by each
// instance's own rate, and cost no upstream call.
//
// Every Redis call goes through the link (RedisCalls: a RedisLink, whose thread makes them, or a
// test's stand-in); the answers come back to the network thread by its io_context. A lost
// Redis costs a lookup nothing but the time-out: it comes back as kAlone at once, and the
// service fetches on its own. All instances must run with the same
// --cache-time, --stale-if-error, --upstream-limit, --rate, --burst and --client-budget-share,
// and clocks that agree within kSharedClockSkew: each value carries its fetch time, and the
// counters (the budget's, each client's) are read by the limits.
//
// Whoever reaches Redis can write these keys: every value read back is checked as Open-Meteo's
// reply is, and aged by its own fetch time, never by its TTL (a key without expiry is not
// served for ever); a value that fails is a Redis fault, as an unreadable reply is. So is a
// number no instance can have written: a budget counter above its limit, a wait longer than
// the limit's window, more instances than a site runs. A fault drops the link, and the instance
// works alone with its share of the budget until Redis answers sensibly again.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wetterdienst/admission/client_share.h"
#include "wetterdienst/admission/rate_limiter.h"
#include "wetterdienst/cache/redis/redis_calls.h"
#include "wetterdienst/cache/shared_cache.h"
#include "wetterdienst/log/failure_log.h"
#include "wetterdienst/upstream/upstream_budget.h"

namespace gw::wetterdienst {

class RedisSharedCache final : public SharedCache {
 public:
  struct Settings {
    SharedCacheSettings shared;
    std::chrono::milliseconds lifetime{0};      // --cache-time
    std::chrono::milliseconds staleIfError{0};  // --stale-if-error
    // Twice the upstream time-out (a call may wait one for its place) and a second.
    std::chrono::milliseconds fetchRight{11'000};
    std::vector<UpstreamLimit> limits;
    std::chrono::milliseconds beat{1'000};  // how often the instance says it is alive
    // Each client's rate (0 or less: not counted here) and share of the budget in percent
    // (100: not counted), counted across the instances.
    RateLimiter::Settings rate{.perSecond = 0};
    unsigned clientShare = 100;
    // The wall clock that the values' fetch times are read on (all instances share it).
    std::function<std::chrono::system_clock::time_point()> wallClock = [] {
      return std::chrono::system_clock::now();
    };
  };

  // Makes the calls' link to Redis, given what it reports when Redis is lost or back.
  using LinkMaker = std::function<std::unique_ptr<RedisCalls>(RedisCalls::StateChanged)>;

  // `link` empty: a RedisLink to settings.shared's Redis. Throws as RedisLink does.
  RedisSharedCache(boost::asio::io_context& io, Settings settings, FailureLog log,
                   const LinkMaker& link = {});
  ~RedisSharedCache() override;
  RedisSharedCache(const RedisSharedCache&) = delete;
  RedisSharedCache& operator=(const RedisSharedCache&) = delete;

  // Starts the beat (and with it the first connection).
  void Start();
  // Ends the beat and the link: the io_context may end. On the io_context's thread.
  void Stop();

  void Lookup(PositionKey position, const ClientKey& client,
              std::function<void(Claim)> done) override;
  void Publish(PositionKey position, const Observation& observation,
               const std::string& token) override;
  void Release(PositionKey position, const std::string& token) override;
  void CloseUpstream(std::chrono::seconds period,
                     std::chrono::system_clock::time_point end) override;
  // Clients counted here need the key of their names first.
  [[nodiscard]] bool Reachable() const override {
    return link_->Reachable() && (!CountsClients() || digestKnown_);
  }
  [[nodiscard]] std::uint64_t Instances() const override { return instances_; }
  [[nodiscard]] std::vector<std::uint64_t> BudgetLeft() const override { return budgetLeft_; }

 private:
  struct Waiting;
  void Ask(const std::shared_ptr<Waiting>& waiting);
  void OnClaim(const std::shared_ptr<Waiting>& waiting, const std::optional<RedisReply>& reply);
  void Beat();
  // Runs a script; `done` gets its reply on the io_context's thread.
  void Script(const char* script, std::vector<std::string> keys, std::vector<std::string> arguments,
              std::function<void(std::optional<RedisReply>)> done);
  [[nodiscard]] std::string NewToken();
  [[nodiscard]] std::vector<std::string> BudgetArguments() const;
  [[nodiscard]] std::chrono::milliseconds LongestPeriod() const;
  [[nodiscard]] bool CountsClients() const {
    return settings_.rate.perSecond > 0 || settings_.clientShare < 100;
  }
  void Untrusted(const char* what);

  boost::asio::io_context& io_;
  Settings settings_;
  FailureLog log_;
  std::string instance_;
  std::uint64_t tokens_ = 0;
  std::uint64_t instances_ = 1;
  std::vector<std::uint64_t> budgetLeft_;
  DigestKey digestKey_{};  // random until Redis' is known
  bool digestKnown_ = false;
  boost::asio::steady_timer beatTimer_;
  bool stopped_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for answers posted late
  std::unique_ptr<RedisCalls> link_;  // last: its thread ends before the rest goes
};

}  // namespace gw::wetterdienst
