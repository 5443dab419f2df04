// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// One position's fetch: the shared cache's claim or this process's budget, the upstream call.
//
// A fetch the cache starts for a position: with the instances sharing a cache (--shared-cache),
// their claim decides (another's fresh value, this instance's turn to call, a budget spent
// everywhere); without them, or while they cannot be reached, this process's budget and the
// paying client's share do. The call itself (CallUpstream) goes through the UpstreamGet it is
// given, and its reply is read as Open-Meteo's or a site's service's, its refusals
// (upstream_refusal.h) holding back later calls. Not thread-safe: the service's one network
// thread drives it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "wetterdienst/admission/client.h"
#include "wetterdienst/admission/client_share.h"
#include "wetterdienst/cache/shared_cache.h"
#include "wetterdienst/cache/temperature_cache.h"
#include "wetterdienst/log/failure_log.h"
#include "wetterdienst/log/metrics.h"
#include "wetterdienst/types/position.h"
#include "wetterdienst/types/settings.h"
#include "wetterdienst/types/weather_result.h"
#include "wetterdienst/upstream/upstream_budget.h"
#include "wetterdienst/upstream/upstream_client.h"
#include "wetterdienst/upstream/upstream_refusal.h"

namespace gw::wetterdienst {

class PositionFetch {
 public:
  using Clock = std::chrono::steady_clock;
  // Starts one upstream GET; `done` must run on the service's thread.
  using UpstreamGet =
      std::function<void(std::string url, std::function<void(UpstreamResponse)> done)>;
  using Done = std::function<void(WeatherResult)>;

  // `metrics` and `cache` (whose stale values stand in, and which learns another instance's)
  // outlive the fetch.
  PositionFetch(ServiceSettings settings, UpstreamGet get, FailureLog log, Metrics& metrics,
                TemperatureCache& cache, std::function<Clock::time_point()> now,
                std::function<UpstreamBudget::Clock::time_point()> wallClock);

  // From now on with the other instances through `shared` (which outlives the fetch).
  void ShareWith(SharedCache* shared) { shared_ = shared; }

  // Fetches for `payer`, the client whose lookup started the fetch: its share pays the call.
  void Fetch(PositionKey position, const ClientKey& payer, Done done);

  // Upstream calls ended so far, for the warnings told once until a call ends.
  [[nodiscard]] std::uint64_t CallsEnded() const { return callsEnded_; }

  // The gauges of /metrics that are the fetch's: the upstream's gate, the shared cache, the
  // budget left.
  void AddGauges(Metrics::Gauges& gauges) const;

 private:
  // Fetches without the other instances: with this process's budget (its share of it while the
  // shared one cannot be reached), and the client's share counted here.
  void FetchAlone(PositionKey position, const ClientKey& payer, Done done);
  // The upstream call itself, its budget taken.
  void CallUpstream(PositionKey position, Done done);
  [[nodiscard]] Fault Spent(std::chrono::milliseconds retryAfter);
  // While Open-Meteo's refusals hold calls back (UpstreamGate), the answer instead of a call.
  [[nodiscard]] std::optional<Fault> Gated();
  // A lookup that found calls held back by Open-Meteo's 429, told by another instance.
  [[nodiscard]] Fault RefusedElsewhere(std::chrono::milliseconds retryAfter);
  // A reply other than 200: its reason read, counted, and what it means for later calls.
  [[nodiscard]] Fault Refused(const UpstreamResponse& response);
  [[nodiscard]] std::string Redacted(std::string text) const;
  [[nodiscard]] WeatherResult Interpret(const UpstreamResponse& response, PositionKey position);

  ServiceSettings settings_;
  UpstreamGet get_;
  FailureLog log_;
  Metrics& metrics_;
  TemperatureCache& cache_;
  std::function<Clock::time_point()> now_;
  std::function<UpstreamBudget::Clock::time_point()> wallClock_;
  SharedCache* shared_ = nullptr;
  UpstreamBudget budget_;
  UpstreamGate gate_;
  ClientShare shares_;
  std::uint64_t callsEnded_ = 0;
  bool spentReported_ = false;    // reported once until a call is allowed again
  bool refusedReported_ = false;  // another instance's 429, reported once until a call is made
};

}  // namespace gw::wetterdienst
