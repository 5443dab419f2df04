// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/admission/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace gw::wetterdienst {
namespace {

constexpr double kSecondsPerDay = 86'400;

}  // namespace

bool RateLimiter::Allow(const ClientKey& client, Clock::time_point now) {
  if (settings_.perSecond <= 0.0 || settings_.maxClients == 0) return true;
  auto found = buckets_.find(client);
  if (found == buckets_.end()) {
    while (buckets_.size() >= settings_.maxClients) {
      buckets_.erase(byFull_.begin()->second);
      byFull_.erase(byFull_.begin());
    }
    found = buckets_.emplace(client, Bucket{settings_.burst, now, now}).first;
  } else {
    byFull_.erase({found->second.full, client});
  }
  Bucket& bucket = found->second;
  const double elapsed = std::chrono::duration<double>(now - bucket.updated).count();
  bucket.tokens =
      std::min(settings_.burst, bucket.tokens + std::max(elapsed, 0.0) * settings_.perSecond);
  bucket.updated = std::max(bucket.updated, now);
  const bool allowed = bucket.tokens >= 1.0;
  if (allowed) bucket.tokens -= 1.0;
  // A day at most, so that the time point cannot overflow whatever the settings.
  const double refill =
      std::min((settings_.burst - bucket.tokens) / settings_.perSecond, kSecondsPerDay);
  bucket.full = bucket.updated +
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(refill));
  byFull_.emplace(bucket.full, client);
  return allowed;
}

std::uint32_t RetryAfterSeconds(double perSecond) {
  const double seconds = perSecond > 0.0 ? std::ceil(1.0 / perSecond) : 1.0;
  // Compared as doubles before the cast: 1/1e-30 does not fit any integer type.
  return static_cast<std::uint32_t>(std::clamp(seconds, 1.0, kSecondsPerDay));
}

}  // namespace gw::wetterdienst
