// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The interface of the cache instances share, and its value codec.
//
// What instances of the service behind one load balancer share, so that together they ask
// Open-Meteo no more than one of them would: the temperatures fetched (each with its cache time
// as its lifetime, and a stale copy for --stale-if-error), the right to fetch a position (one
// instance at a time: the others wait for its value instead of asking too), and the budget of
// upstream calls. The routes ask through this interface; redis_shared_cache.h is the
// one kept in Redis (--shared-cache). Everything here runs on the service's network thread, and
// every answer comes back there: later, or at once when the store is known to be away.
//
// Sharing is a help, never a condition: when the shared store cannot be reached, a claim says
// so at once (kAlone), and the instance goes on by itself with its own cache and its own share
// of the budget.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wetterdienst/admission/client.h"
#include "wetterdienst/types/position.h"
#include "wetterdienst/types/settings.h"
#include "wetterdienst/types/weather_result.h"

namespace gw::wetterdienst {

// A temperature as the shared store keeps it: "2 <celsius> <fetched> <time>", with the wall
// clock's milliseconds since the epoch when it was fetched from Open-Meteo (now less its age).
std::string EncodeSharedValue(const Observation& observation,
                              std::chrono::system_clock::time_point now);
// Anyone who reaches the store can write it, so what comes back is checked as Open-Meteo's reply
// is (forecast_reply.h), and aged by its own fetch time, not by a TTL that a stranger may have
// set or taken away: nothing when the text is no value of ours, fails the checks, was fetched
// longer than `oldest` ago or later than a little clock skew from now.
std::optional<Observation> DecodeSharedValue(std::string_view text,
                                             std::chrono::system_clock::time_point now,
                                             std::chrono::milliseconds oldest);

// How far other instances' clocks may be ahead of this one's.
inline constexpr std::chrono::milliseconds kSharedClockSkew{2'000};

class SharedCache {
 public:
  struct Claim {
    enum class Kind {
      kFresh,  // another instance fetched it: `value` (its age set)
      kFetch,  // this instance fetches it now, and the call is taken from the budget
      kSpent,  // the shared budget is spent for now: `retryAfter`
      kAlone,  // the store cannot be reached: the instance fetches on its own
      // The client that asked is refused (counted across the instances): `retryAfter`.
      kTooMany,     // its rate is spent
      kShareSpent,  // its share of the budget is spent (client_share.h)
    } kind = Kind::kAlone;
    // kFetch, kSpent and kShareSpent: the position's stale copy, when the store has one (its
    // age set).
    std::optional<Observation> value;
    std::chrono::milliseconds retryAfter{0};
    // kSpent: Open-Meteo itself refused calls until then (a 429's window, CloseUpstream), rather
    // than the budget being spent.
    bool refused = false;
    std::string token;  // kFetch: whose right to fetch it is, for Publish or Release
  };

  virtual ~SharedCache() = default;

  // The position's value if another instance has it, or the right to fetch it. While another
  // instance fetches it, waits for its value (until that instance's right runs out). Counted
  // against `client`, whose request it is: one request of its rate, and, when this instance
  // gets the right, one call of its share of the budget.
  virtual void Lookup(PositionKey position, const ClientKey& client,
                      std::function<void(Claim)> done) = 0;
  // Stores a value fetched with a claim's right, and gives the right back.
  virtual void Publish(PositionKey position, const Observation& observation,
                       const std::string& token) = 0;
  // Gives the right back without a value (the fetch failed).
  virtual void Release(PositionKey position, const std::string& token) = 0;
  // Open-Meteo refused a call for the rest of its window of `period` (a 429), until `end`: no
  // instance calls it before then (their lookups find kSpent). Best effort: while the store
  // cannot be reached, each instance keeps to what it was told itself.
  virtual void CloseUpstream(std::chrono::seconds period,
                             std::chrono::system_clock::time_point end) = 0;

  // Whether the store answered last time.
  [[nodiscard]] virtual bool Reachable() const = 0;
  // Instances seen sharing the store lately, this one among them: at least 1.
  [[nodiscard]] virtual std::uint64_t Instances() const = 0;
  // What the shared budget had left when last asked, per limit; empty before.
  [[nodiscard]] virtual std::vector<std::uint64_t> BudgetLeft() const = 0;
};

}  // namespace gw::wetterdienst
