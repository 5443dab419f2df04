// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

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
// Every Redis call goes through the RedisLink's thread; the answers come back to the network
// thread by its io_context. A lost Redis costs a lookup nothing but the time-out: it comes back
// as kAlone at once, and the service fetches on its own. All instances must run with the same
// --cache-time, --stale-if-error and --upstream-limit, and clocks that agree within
// kSharedClockSkew: each value carries its fetch time, and the budget's counters are read by
// the limits.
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

#include "wetterdienst/failure_log.h"
#include "wetterdienst/redis_link.h"
#include "wetterdienst/shared_cache.h"
#include "wetterdienst/upstream_budget.h"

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
    // The wall clock that the values' fetch times are read on (all instances share it).
    std::function<std::chrono::system_clock::time_point()> wallClock = [] {
      return std::chrono::system_clock::now();
    };
  };

  RedisSharedCache(boost::asio::io_context& io, Settings settings, FailureLog log);
  ~RedisSharedCache() override;
  RedisSharedCache(const RedisSharedCache&) = delete;
  RedisSharedCache& operator=(const RedisSharedCache&) = delete;

  // Starts the beat (and with it the first connection).
  void Start();
  // Ends the beat and the link: the io_context may end. On the io_context's thread.
  void Stop();

  void Lookup(PositionKey position, std::function<void(Claim)> done) override;
  void Publish(PositionKey position, const Observation& observation,
               const std::string& token) override;
  void Release(PositionKey position, const std::string& token) override;
  void CloseUpstream(std::chrono::seconds period,
                     std::chrono::system_clock::time_point end) override;
  [[nodiscard]] bool Reachable() const override { return link_->Reachable(); }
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
  void Untrusted(const char* what);

  boost::asio::io_context& io_;
  Settings settings_;
  FailureLog log_;
  std::string instance_;
  std::uint64_t tokens_ = 0;
  std::uint64_t instances_ = 1;
  std::vector<std::uint64_t> budgetLeft_;
  boost::asio::steady_timer beatTimer_;
  bool stopped_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for answers posted late
  std::unique_ptr<RedisLink> link_;  // last: its thread ends before the rest goes
};

}  // namespace gw::wetterdienst
