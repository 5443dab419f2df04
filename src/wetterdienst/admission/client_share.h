// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Each client's share of the upstream budget.
//
// A client's share of the upstream budget (--client-budget-share): of each limit of
// --upstream-limit, at most so many percent of the calls may be made for one client's new
// positions (at least one call per window). Without it, one client asking position after
// position spends a site's whole budget within seconds, and every other client's new position
// then gets 503 until the window ends. Only calls count: a value fresh in the cache (this
// instance's or the shared one) costs nothing, and a client past its share is still answered
// from it and from a stale copy; its other new positions get 429 until its window ends.
//
// This is one process's count, in the same windows of the wall clock as UpstreamBudget's.
// Instances that share a Redis count each client's share there (redis_shared_cache.h); while
// Redis cannot be reached, each instance counts here, of its own part of the budget. The table
// of clients is bounded (by --rate-clients, as the rate's is): when it is full, clients whose
// windows have all ended go first, then the one that has used least (whose loss gives away least).
// Not thread-safe: one thread drives it.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "wetterdienst/admission/client.h"
#include "wetterdienst/types/settings.h"
#include "wetterdienst/types/upstream_limit.h"

namespace gw::wetterdienst {

// A client's calls of a limit of `calls`: `percent` of it, at least 1.
std::uint64_t ClientShareOf(std::uint64_t calls, unsigned percent);

class ClientShare {
 public:
  using Clock = std::chrono::system_clock;  // as UpstreamBudget counts

  ClientShare(std::vector<UpstreamLimit> limits, unsigned percent, std::size_t maxClients);

  // Whether shares are counted at all: at 100 % a client may use the whole budget.
  [[nodiscard]] bool Limited() const { return percent_ < 100 && maxClients_ > 0; }

  // Nothing when the client may cause one more call now; otherwise how long until every
  // window it has used up ends. `instances` divides the budget as UpstreamBudget::Take does.
  [[nodiscard]] std::optional<std::chrono::milliseconds> Wait(const ClientKey& client,
                                                              Clock::time_point now,
                                                              std::uint64_t instances = 1) const;
  // Counts one call made for the client.
  void Charge(const ClientKey& client, Clock::time_point now);

  [[nodiscard]] std::size_t Clients() const { return clients_.size(); }

 private:
  struct Window {
    std::int64_t index = -1;
    std::uint64_t used = 0;
  };
  [[nodiscard]] std::uint64_t Used(const std::vector<Window>& windows, std::size_t limit,
                                   std::int64_t at) const;
  void MakeRoom(std::int64_t at);

  std::vector<UpstreamLimit> limits_;
  unsigned percent_;
  std::size_t maxClients_;
  std::unordered_map<ClientKey, std::vector<Window>, ClientKeyHash> clients_;
};

// A key of 16 random bytes, as the instances sharing a Redis agree on it (see ClientDigest).
using DigestKey = std::array<std::uint8_t, 16>;

// The name a client's counters have in Redis: SipHash-2-4 of its ClientKey under `key`, as 16
// hex digits. SipHash is a keyed pseudo-random function made for short inputs: without the key,
// the name says nothing about the address, and names of neighbouring addresses are unrelated.
std::string ClientDigest(const ClientKey& client, const DigestKey& key);

// SipHash-2-4 itself (Aumasson and Bernstein), for its published test vectors.
std::uint64_t SipHash24(const DigestKey& key, const std::uint8_t* data, std::size_t size);

}  // namespace gw::wetterdienst
