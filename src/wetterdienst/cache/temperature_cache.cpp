// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/cache/temperature_cache.h"

#include <utility>

namespace gw::wetterdienst {

// Answers lookups from a bounded in-memory store and merges concurrent lookups of one position
// into a single fetch. Lookup tries Fresh, then joins a running fetch, then starts one; its end
// reaches Finish, which stores a success and calls the waiters, with an older value if the fetch
// failed and StaleAge allows it. entries_ keeps the order of use while index_ points into that
// list, so both must change together. Waiters and the fetcher may call back into the cache, so its
// state is settled before they run.
TemperatureCache::TemperatureCache(Settings settings, Fetcher fetcher,
                                   std::function<Clock::time_point()> now)
    : settings_(settings), fetcher_(std::move(fetcher)), now_(std::move(now)) {}

const Observation* TemperatureCache::Fresh(PositionKey position) {
  const auto found = index_.find(position);
  if (found == index_.end()) return nullptr;
  const auto entry = found->second;
  // With a lifetime of zero nothing is ever fresh, since an age of 0 already meets the bound. The
  // expired entry stays, as Finish may still need it as a stale answer.
  if (now_() - entry->fetchedAt >= settings_.lifetime) return nullptr;
  // splice moves the node without invalidating iterators, so index_ stays right.
  entries_.splice(entries_.begin(), entries_, entry);
  return &entry->observation;
}

void TemperatureCache::Lookup(PositionKey position, Waiter waiter) {
  if (const Observation* fresh = Fresh(position)) {
    waiter(*fresh, Source::kHit);
    return;
  }
  if (const auto running = fetching_.find(position); running != fetching_.end()) {
    running->second.waiters.push_back(std::move(waiter));
    return;
  }
  // Checked after joining, so lookups of a position already in flight are never refused here.
  if (fetching_.size() >= settings_.maxFetches) {
    waiter(Fault{Fault::Kind::kOverloaded, "zu viele Abrufe zugleich"}, Source::kFetch);
    return;
  }
  // Registered before the fetcher runs, since it may finish at once.
  const std::uint64_t id = nextFetch_++;
  fetching_.emplace(position, Fetch{id, {}});
  fetching_.at(position).waiters.push_back(std::move(waiter));
  fetcher_(position,
           [this, position, id](const WeatherResult& result) { Finish(position, id, result); });
}

void TemperatureCache::Abandon() {
  // Moved out first: destroying a waiter may end a connection, which must not meet a map in
  // the middle of being cleared.
  auto abandoned = std::move(fetching_);
  fetching_.clear();
  abandoned.clear();
}

void TemperatureCache::Finish(PositionKey position, std::uint64_t fetch,
                              const WeatherResult& result) {
  const auto running = fetching_.find(position);
  // After Abandon the same position may be in flight again under a new id; a late result must not
  // end that newer fetch.
  if (running == fetching_.end() || running->second.id != fetch) return;
  std::vector<Waiter> waiters = std::move(running->second.waiters);
  // Erased before the waiters run, so that one looking up again starts a new fetch instead of
  // joining a finished one.
  fetching_.erase(running);
  if (const auto* observation = std::get_if<Observation>(&result)) Store(position, *observation);
  // Copied: a waiter may look up again (a pipelined request on its connection), which may drop
  // the entry; the fetch is over by now.
  std::optional<Observation> stale;
  if (std::holds_alternative<Fault>(result) && StaleAge(position)) {
    stale = index_.at(position)->observation;
  }
  for (std::size_t i = 0; i < waiters.size(); ++i) {
    if (stale) {
      waiters[i](*stale, Source::kStale);
    } else {
      waiters[i](result, i == 0 ? Source::kFetch : Source::kShared);
    }
  }
}

std::optional<TemperatureCache::Clock::duration> TemperatureCache::StaleAge(
    PositionKey position) const {
  if (settings_.staleIfError <= Clock::duration::zero()) return std::nullopt;
  const auto found = index_.find(position);
  if (found == index_.end()) return std::nullopt;
  const Clock::duration age = now_() - found->second->fetchedAt;
  if (age > settings_.staleIfError) return std::nullopt;
  return age;
}

void TemperatureCache::Remember(PositionKey position, const Observation& observation) {
  if (const auto found = index_.find(position);
      found != index_.end() && found->second->fetchedAt >= now_() - observation.age) {
    return;
  }
  Store(position, observation);
}

void TemperatureCache::Store(PositionKey position, const Observation& observation) {
  if (settings_.maxEntries == 0) return;
  if (const auto found = index_.find(position); found != index_.end()) {
    entries_.erase(found->second);
    index_.erase(found);
  }
  while (entries_.size() >= settings_.maxEntries) {
    index_.erase(entries_.back().position);
    entries_.pop_back();
  }
  Observation kept = observation;
  kept.age = std::chrono::milliseconds::zero();  // what counts from now on is fetchedAt
  // Back-dated by the age: a value fetched 40 s ago with a lifetime of 60 s stays fresh for 20 s.
  entries_.push_front({position, std::move(kept), now_() - observation.age});
  index_[position] = entries_.begin();
}

}  // namespace gw::wetterdienst
