// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The local cache of temperatures per position.
//
// Temperatures per position for a while, so that many clients asking about one place cost one
// upstream call: a fresh entry answers at once; while a position is being fetched, further
// lookups of it wait for that same fetch. Bounded in entries (least recently used go first) and
// in fetches running at once. Failures are never stored. When a fetch fails, the last value of
// the position answers in its place while it is young enough (stale-if-error, the idea of
// RFC 5861), so that a short upstream outage costs nobody an answer; the next fetch that works
// replaces it. Not thread-safe: one thread drives it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

#include "wetterdienst/types/position.h"
#include "wetterdienst/types/settings.h"
#include "wetterdienst/types/weather_result.h"

namespace gw::wetterdienst {

class TemperatureCache {
 public:
  using Clock = std::chrono::steady_clock;

  using Settings = CacheSettings;

  using Source = LookupSource;

  using Waiter = std::function<void(const WeatherResult&, Source)>;
  // Starts fetching one position. `done` must be called exactly once, on the cache's thread,
  // and may be called before the fetcher returns.
  using Fetcher = std::function<void(PositionKey, std::function<void(WeatherResult)> done)>;

  TemperatureCache(Settings settings, Fetcher fetcher, std::function<Clock::time_point()> now);

  // Calls `waiter` once with the result, at once for a fresh entry or a refusal, otherwise when
  // the position's fetch ends.
  void Lookup(PositionKey position, Waiter waiter);

  // The position's value while it is fresh, counted as used; nullptr otherwise (then Lookup).
  // Valid until the cache changes.
  [[nodiscard]] const Observation* Fresh(PositionKey position);

  // Keeps a value that another instance fetched (its age set), unless the cache has a younger
  // one of the position: a stale copy that may stand in when the position's fetch fails.
  void Remember(PositionKey position, const Observation& observation);

  // Drops every waiting lookup without calling it; fetches that end later change nothing.
  void Abandon();

  // The age of the value that would answer for the position if its fetch failed now.
  [[nodiscard]] std::optional<Clock::duration> StaleAge(PositionKey position) const;

  [[nodiscard]] std::size_t Entries() const { return entries_.size(); }
  [[nodiscard]] std::size_t Fetching() const { return fetching_.size(); }

 private:
  struct Entry {
    PositionKey position;
    Observation observation;
    Clock::time_point fetchedAt;
  };

  void Finish(PositionKey position, std::uint64_t fetch, const WeatherResult& result);
  // Stored as fetched `observation.age` ago.
  void Store(PositionKey position, const Observation& observation);

  Settings settings_;
  Fetcher fetcher_;
  std::function<Clock::time_point()> now_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<PositionKey, std::list<Entry>::iterator, PositionKeyHash> index_;
  struct Fetch {
    std::uint64_t id;
    std::vector<Waiter> waiters;
  };
  std::unordered_map<PositionKey, Fetch, PositionKeyHash> fetching_;
  std::uint64_t nextFetch_ = 0;
};

}  // namespace gw::wetterdienst
