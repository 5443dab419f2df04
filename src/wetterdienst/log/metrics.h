// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The service's counters for /metrics.
//
// The service's counters, written in Prometheus' text exposition format (version 0.0.4) for
// GET /metrics. No Prometheus client library is packaged in Debian; the format is a few lines
// of text. Not thread-safe: one thread drives it.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "wetterdienst/types/refusal_kind.h"
#include "wetterdienst/types/weather_result.h"

namespace gw::wetterdienst {

class Metrics {
 public:
  enum class Upstream { kOk, kTimeout, kFailed, kUnusable };

  // Upper bounds of the upstream latency histogram's buckets, in seconds.
  static constexpr std::array<double, 10> kLatencyBuckets{0.01, 0.025, 0.05, 0.1, 0.25,
                                                          0.5,  1.0,   2.5,  5.0, 10.0};

  void CountReply(unsigned status) { ++replies_[status]; }
  void CountLookup(LookupSource source);
  void CountUpstream(Upstream outcome, double seconds);
  void ConnectionOpened() { ++openConnections_; }
  void ConnectionClosed() { --openConnections_; }
  void CountRefusedConnection() { ++refusedConnections_; }
  void CountEvictedConnection() { ++evictedConnections_; }
  void CountSpent() { ++spent_; }
  void CountRefusal(RefusalKind kind) { ++refusals_.at(static_cast<std::size_t>(kind)); }

  enum class Shared { kNone, kReachable, kUnreachable };
  struct Gauges {
    std::size_t cacheEntries = 0;
    std::size_t fetching = 0;
    Shared shared = Shared::kNone;  // the shared cache (--shared-cache)
    std::uint64_t instances = 1;    // seen sharing it lately
    // Upstream calls left in each limit's window (the shared budget while Redis answers).
    std::vector<std::pair<std::chrono::seconds, std::uint64_t>> budget{};
    // Until Open-Meteo is asked again after its refusals (a 429's window, a 503's pause).
    std::chrono::milliseconds upstreamClosed{0};
  };
  [[nodiscard]] std::string PrometheusText(const Gauges& gauges) const;

 private:
  std::map<unsigned, std::uint64_t> replies_;
  std::array<std::uint64_t, 4> lookups_{};                              // by LookupSource
  std::array<std::uint64_t, 4> upstream_{};                             // by Upstream
  std::array<std::uint64_t, kLatencyBuckets.size()> latencyBuckets_{};  // not cumulative
  std::uint64_t latencyCount_ = 0;
  double latencySum_ = 0.0;
  std::int64_t openConnections_ = 0;
  std::uint64_t refusedConnections_ = 0;
  std::uint64_t evictedConnections_ = 0;
  std::uint64_t spent_ = 0;
  std::array<std::uint64_t, kRefusalKinds> refusals_{};  // by RefusalKind
};

}  // namespace gw::wetterdienst
