// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/log/metrics.h"

#include <charconv>

namespace gw::wetterdienst {
namespace {

// Prometheus reads Go's float syntax; the shortest round-trip form is that, whatever the locale.
std::string Number(double value) {
  // The shortest form of a double needs at most 24 characters ("-1.7976931348623157e+308"), so 32
  // always suffice and the result's error code need not be looked at.
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  // to_chars writes no terminating zero; result.ptr marks the end of the text.
  return {buffer.data(), result.ptr};
}

// Writes the two header lines of a metric family, to be followed by that family's samples under
// the same name. The help text goes in unescaped, so it must hold no line break or backslash.
void Family(std::string& out, const char* name, const char* type, const char* help) {
  out += "# HELP ";
  out += name;
  out += ' ';
  out += help;
  out += "\n# TYPE ";
  out += name;
  out += ' ';
  out += type;
  out += '\n';
}

// Appends one sample line. Name, labels and value are taken as finished text: the caller formats
// the number, and a label value that needed escaping would have to arrive escaped.
void Sample(std::string& out, const std::string& nameAndLabels, const std::string& value) {
  out += nameAndLabels;
  out += ' ';
  out += value;
  out += '\n';
}

}  // namespace

// The enumerator's value is the array index, which PrometheusText pairs by position with its label
// list; reordering or adding a source means changing both. at() throws on a value beyond the array
// instead of writing past it.
void Metrics::CountLookup(LookupSource source) {
  ++lookups_.at(static_cast<std::size_t>(source));
}

// Counts the call under its outcome and its duration in the histogram, whatever the outcome. A
// duration goes into the first bucket whose bound it does not exceed, which needs the bounds in
// ascending order; one above the last bound goes into no bucket and shows only in the count and
// the sum.
void Metrics::CountUpstream(Upstream outcome, double seconds) {
  ++upstream_.at(static_cast<std::size_t>(outcome));
  for (std::size_t i = 0; i < kLatencyBuckets.size(); ++i) {
    if (seconds <= kLatencyBuckets[i]) {
      ++latencyBuckets_[i];
      // Each call may raise one bucket only, because PrometheusText adds the buckets up; without
      // the break a fast call would be counted several times over.
      break;
    }
  }
  ++latencyCount_;
  latencySum_ += seconds;
}

// Renders all metrics into one string: running totals come from the members, momentary values from
// the gauges the caller passes in. Nothing is reset by reading, as Prometheus expects counters to
// keep growing.
std::string Metrics::PrometheusText(const Gauges& gauges) const {
  std::string out;
  Family(out, "wetterdienst_http_replies_total", "counter", "HTTP replies sent, by status code.");
  for (const auto& [status, count] : replies_) {
    Sample(out, "wetterdienst_http_replies_total{code=\"" + std::to_string(status) + "\"}",
           std::to_string(count));
  }

  Family(out, "wetterdienst_cache_lookups_total", "counter",
         "Weather lookups, by how they were served: from the cache (hit), by a new upstream "
         "call (fetch), by joining a call already running for the same position (shared), or, "
         "the upstream failing, by the last value fetched for the position (stale).");
  // The order must match the values of LookupSource, since position alone ties a label to its
  // count. All four samples are written even at zero, so each series exists before its first
  // event.
  constexpr std::array kSources{"hit", "fetch", "shared", "stale"};
  for (std::size_t i = 0; i < kSources.size(); ++i) {
    Sample(out, std::string("wetterdienst_cache_lookups_total{source=\"") + kSources.at(i) + "\"}",
           std::to_string(lookups_.at(i)));
  }
  Family(out, "wetterdienst_cache_entries", "gauge", "Positions held in the cache.");
  Sample(out, "wetterdienst_cache_entries", std::to_string(gauges.cacheEntries));
  Family(out, "wetterdienst_upstream_in_flight", "gauge", "Upstream calls running now.");
  Sample(out, "wetterdienst_upstream_in_flight", std::to_string(gauges.fetching));

  Family(out, "wetterdienst_upstream_requests_total", "counter",
         "Upstream calls, by outcome: ok, timeout, failed (network or HTTP status), unusable "
         "(no valid temperature in the reply).");
  // Tied by position to the values of Upstream, in the same way as kSources to LookupSource.
  constexpr std::array kOutcomes{"ok", "timeout", "failed", "unusable"};
  for (std::size_t i = 0; i < kOutcomes.size(); ++i) {
    Sample(out,
           std::string("wetterdienst_upstream_requests_total{outcome=\"") + kOutcomes.at(i) + "\"}",
           std::to_string(upstream_.at(i)));
  }

  Family(out, "wetterdienst_upstream_duration_seconds", "histogram",
         "Time from starting an upstream call to its end, whatever the outcome.");
  // Prometheus wants each bucket to include all the faster ones, while the stored buckets are
  // separate. With bounds of, say, 0.1, 0.5 and 1, stored counts of 2, 3 and 1 are written as 2, 5
  // and 6.
  std::uint64_t cumulative = 0;
  for (std::size_t i = 0; i < kLatencyBuckets.size(); ++i) {
    cumulative += latencyBuckets_.at(i);
    Sample(out,
           "wetterdienst_upstream_duration_seconds_bucket{le=\"" + Number(kLatencyBuckets.at(i)) +
               "\"}",
           std::to_string(cumulative));
  }
  // Taken from the total instead of the running sum, so that calls slower than the last bound are
  // included; it has to equal the _count sample below.
  Sample(out, "wetterdienst_upstream_duration_seconds_bucket{le=\"+Inf\"}",
         std::to_string(latencyCount_));
  Sample(out, "wetterdienst_upstream_duration_seconds_sum", Number(latencySum_));
  Sample(out, "wetterdienst_upstream_duration_seconds_count", std::to_string(latencyCount_));

  Family(out, "wetterdienst_connections_open", "gauge", "Client connections open now.");
  Sample(out, "wetterdienst_connections_open", std::to_string(openConnections_));
  Family(out, "wetterdienst_connections_refused_total", "counter",
         "Client connections closed at once because their client had too many open.");
  Sample(out, "wetterdienst_connections_refused_total", std::to_string(refusedConnections_));
  Family(out, "wetterdienst_connections_evicted_total", "counter",
         "Connections waiting for their client (idle, or a header still arriving) closed to "
         "make room for a new one when all were open.");
  Sample(out, "wetterdienst_connections_evicted_total", std::to_string(evictedConnections_));

  Family(out, "wetterdienst_upstream_budget_left", "gauge",
         "Upstream calls left in the current window of each limit (--upstream-limit), by its "
         "period in seconds: the budget shared by every instance while the shared cache is "
         "reachable, this instance's share otherwise.");
  // The period is the only label that tells these samples apart. Without limits the family has its
  // header and no samples.
  for (const auto& [period, left] : gauges.budget) {
    Sample(out,
           "wetterdienst_upstream_budget_left{period=\"" + std::to_string(period.count()) + "\"}",
           std::to_string(left));
  }
  Family(out, "wetterdienst_upstream_budget_spent_total", "counter",
         "Lookups that found the upstream budget spent, by --upstream-limit or by the upstream's "
         "429 for a window (answered stale, or 503).");
  Sample(out, "wetterdienst_upstream_budget_spent_total", std::to_string(spent_));
  Family(out, "wetterdienst_upstream_refusals_total", "counter",
         "Upstream replies other than 200, by Open-Meteo's status and kind: 429 for the "
         "minute's, hour's or day's calls spent (minutely, hourly, daily) or too many at once "
         "(concurrent), 503 overloaded, 400 bad_request, 401 unauthorized, 403 forbidden, and "
         "any other status.");
  // Turns the index back into the enumerator, so the values of RefusalKind must run from 0 without
  // gaps. The status alone would not do as a label, as several kinds share 429.
  for (std::size_t i = 0; i < kRefusalKinds; ++i) {
    const auto kind = static_cast<RefusalKind>(i);
    Sample(out,
           std::string("wetterdienst_upstream_refusals_total{status=\"") + RefusalKindStatus(kind) +
               "\",kind=\"" + RefusalKindName(kind) + "\"}",
           std::to_string(refusals_.at(i)));
  }
  Family(out, "wetterdienst_upstream_closed_seconds", "gauge",
         "Seconds until this instance asks the upstream again after its refusals (the rest of a "
         "429's window, or of the pause after a 503); 0 while it asks.");
  // Converting to a duration in double keeps fractions of a second: 1500 ms are written as 1.5.
  Sample(out, "wetterdienst_upstream_closed_seconds",
         Number(std::chrono::duration<double>(gauges.upstreamClosed).count()));
  // Without a shared cache both families are left out altogether, so that its absence is not
  // mistaken for an outage, which shows as 0.
  if (gauges.shared != Shared::kNone) {
    Family(out, "wetterdienst_shared_cache_up", "gauge",
           "1 while the shared cache (Redis) answers; 0 while this instance works alone.");
    Sample(out, "wetterdienst_shared_cache_up", gauges.shared == Shared::kReachable ? "1" : "0");
    Family(out, "wetterdienst_shared_cache_instances", "gauge",
           "Instances seen sharing the cache lately, this one among them.");
    Sample(out, "wetterdienst_shared_cache_instances", std::to_string(gauges.instances));
  }
  return out;
}

}  // namespace gw::wetterdienst
