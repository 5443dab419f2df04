// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The routes: what the service answers, and one position's fetch.
//
// What the service answers, apart from the network: the routes (/data/2.5/weather, /healthz,
// /metrics), the per-client rate, the cache and the reading of the upstream's replies and
// refusals (upstream_refusal.h: what a 429 or a 503 holds back). The HTTP server hands it each
// request's method, target and client and writes back the Answer.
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
#include "wetterdienst/upstream/upstream_budget.h"
#include "wetterdienst/upstream/upstream_client.h"
#include "wetterdienst/upstream/upstream_refusal.h"

namespace gw::wetterdienst {

inline constexpr std::string_view kWeatherPath = "/data/2.5/weather";
inline constexpr std::string_view kHealthPath = "/healthz";
inline constexpr std::string_view kMetricsPath = "/metrics";

class WeatherService final : public RequestHandler {
 public:
  using Clock = std::chrono::steady_clock;

  using Settings = ServiceSettings;

  // Starts one upstream GET; `done` must run on the service's thread.
  using UpstreamGet =
      std::function<void(std::string url, std::function<void(UpstreamResponse)> done)>;

  WeatherService(
      Settings settings, UpstreamGet get, FailureLog log,
      std::function<Clock::time_point()> now = [] { return Clock::now(); },
      std::function<UpstreamBudget::Clock::time_point()> wallClock =
          [] { return UpstreamBudget::Clock::now(); });

  // From now on, shares cache, fetching and budget with the other instances through `shared`
  // (which outlives the service). Before the first request.
  void ShareWith(SharedCache* shared) { shared_ = shared; }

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
  // Fetches for `payer`, the client whose lookup started the fetch: its share pays the call.
  void Fetch(PositionKey position, const ClientKey& payer, std::function<void(WeatherResult)> done);
  // Fetches without the other instances: with this process's budget (its share of it while the
  // shared one cannot be reached), and the client's share counted here.
  void FetchAlone(PositionKey position, const ClientKey& payer,
                  std::function<void(WeatherResult)> done);
  // The upstream call itself, its budget taken.
  void Call(PositionKey position, std::function<void(WeatherResult)> done);
  [[nodiscard]] Fault Spent(std::chrono::milliseconds retryAfter);
  // While Open-Meteo's refusals hold calls back (UpstreamGate), the answer instead of a call.
  [[nodiscard]] std::optional<Fault> Gated();
  // A lookup that found calls held back by Open-Meteo's 429, told by another instance.
  [[nodiscard]] Fault RefusedElsewhere(std::chrono::milliseconds retryAfter);
  // A reply other than 200: its reason read, counted, and what it means for later calls.
  [[nodiscard]] Fault Refused(const UpstreamResponse& response);
  [[nodiscard]] std::string Redacted(std::string text) const;
  [[nodiscard]] Metrics::Gauges Gauges() const;
  [[nodiscard]] WeatherResult Interpret(const UpstreamResponse& response, PositionKey position);
  [[nodiscard]] Answer ForResult(PositionKey position, const WeatherResult& result);
  // The 200 answer for a fresh value found in the cache, made once per value: a position asked
  // for again is usually asked for again and again while its value is fresh.
  [[nodiscard]] const Answer& ForObservation(PositionKey position, const Observation& observation);

  Settings settings_;
  UpstreamGet get_;
  FailureLog log_;
  std::function<Clock::time_point()> now_;
  std::function<UpstreamBudget::Clock::time_point()> wallClock_;
  SharedCache* shared_ = nullptr;
  UpstreamBudget budget_;
  UpstreamGate gate_;
  Metrics metrics_;
  RateLimiter limiter_;
  ClientShare shares_;
  ClientKey asking_{};  // the client whose lookup runs now: a fetch it starts is its to pay
  TemperatureCache cache_;
  // The 200 answer kept ready for a position's value (ForObservation).
  struct ReadyAnswer {
    Observation observation;
    Answer answer;
  };
  std::unordered_map<PositionKey, ReadyAnswer, PositionKeyHash>
      readyAnswers_;               // at most as many as cached
  bool overloadReported_ = false;  // reported once until a fetch ends
  bool spentReported_ = false;     // reported once until a call is allowed again
  bool refusedReported_ = false;   // another instance's 429, reported once until a call is made
};

}  // namespace gw::wetterdienst
