// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The routes: what the service answers, the RequestHandler behind the HTTP server.
//
// What the service answers, apart from the network: the routes (/data/2.5/weather, /healthz,
// /metrics), the per-client rate, and the cache, whose fetches PositionFetch makes
// (position_fetch.h: the budget, the upstream call and the reading of its reply). The HTTP
// server hands it each request's method, target and client and writes back the Answer.
// /healthz and /metrics are for the machine's own monitoring: never rate-limited (a health
// probe must not be told 429), and, unless allowed from anywhere, shown to loopback clients
// only; others get the 404 of any unknown path. Not thread-safe: the server's one network
// thread drives it.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "wetterdienst/admission/client.h"
#include "wetterdienst/admission/client_share.h"
#include "wetterdienst/admission/rate_limiter.h"
#include "wetterdienst/cache/shared_cache.h"
#include "wetterdienst/cache/temperature_cache.h"
#include "wetterdienst/http/answer.h"
#include "wetterdienst/http/request_handler.h"
#include "wetterdienst/log/failure_log.h"
#include "wetterdienst/log/metrics.h"
#include "wetterdienst/upstream/position_fetch.h"
#include "wetterdienst/upstream/upstream_budget.h"
#include "wetterdienst/upstream/upstream_client.h"
#include "wetterdienst/upstream/upstream_refusal.h"

namespace gw::wetterdienst {

inline constexpr std::string_view kWeatherPath = "/data/2.5/weather";
inline constexpr std::string_view kHealthPath = "/healthz";
inline constexpr std::string_view kMetricsPath = "/metrics";

class Routes final : public RequestHandler {
 public:
  using Clock = std::chrono::steady_clock;

  using Settings = ServiceSettings;

  using UpstreamGet = PositionFetch::UpstreamGet;

  Routes(
      Settings settings, UpstreamGet get, FailureLog log,
      std::function<Clock::time_point()> now = [] { return Clock::now(); },
      std::function<UpstreamBudget::Clock::time_point()> wallClock =
          [] { return UpstreamBudget::Clock::now(); });

  // From now on, shares cache, fetching and budget with the other instances through `shared`
  // (which outlives the service). Before the first request.
  void ShareWith(SharedCache* shared) { fetch_.ShareWith(shared); }

  // Calls `reply` exactly once, at once or when the upstream has answered. The answer it is
  // given lasts only for the call.
  void Handle(Method method, std::string_view target, const Client& client, Reply reply) override;

  // Lookups still waiting are dropped unanswered (the service is going down).
  void Abandon() { cache_.Abandon(); }

  // Positions being fetched from the upstream now, whether anyone still waits for them or not.
  [[nodiscard]] std::size_t Fetching() const { return cache_.Fetching(); }

  [[nodiscard]] Metrics& Counters() { return metrics_; }

 private:
  // Looks the position up for the client; a waiter refused only because the client that started
  // the fetch was refused asks once more for itself (`again`).
  void Look(PositionKey position, const ClientKey& client, Reply reply, bool again);
  [[nodiscard]] Metrics::Gauges Gauges() const;
  [[nodiscard]] Answer ForResult(PositionKey position, const WeatherResult& result);
  // The 200 answer for a fresh value found in the cache, made once per value: a position asked
  // for again is usually asked for again and again while its value is fresh.
  [[nodiscard]] const Answer& ForObservation(PositionKey position, const Observation& observation);

  Settings settings_;
  FailureLog log_;
  std::function<Clock::time_point()> now_;
  Metrics metrics_;
  RateLimiter limiter_;
  ClientKey asking_{};   // the client whose lookup runs now: a fetch it starts is its to pay
  PositionFetch fetch_;  // before the cache, whose lookups start its fetches
  TemperatureCache cache_;
  // The 200 answer kept ready for a position's value (ForObservation).
  struct ReadyAnswer {
    Observation observation;
    Answer answer;
  };
  std::unordered_map<PositionKey, ReadyAnswer, PositionKeyHash>
      readyAnswers_;  // at most as many as cached
  // Reported once until an upstream call ends: the calls ended then (PositionFetch).
  std::optional<std::uint64_t> overloadReportedAt_;
};

}  // namespace gw::wetterdienst
