// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/rate_limiter.h"

#include <algorithm>

namespace gw::wetterdienst {

bool RateLimiter::Allow(std::string_view client, Clock::time_point now) {
  if (settings_.perSecond <= 0.0) return true;
  auto found = clients_.find(client);
  if (found == clients_.end()) {
    if (settings_.maxClients == 0) return true;
    while (buckets_.size() >= settings_.maxClients) {
      clients_.erase(buckets_.back().client);
      buckets_.pop_back();
    }
    buckets_.push_front({std::string(client), settings_.burst, now});
    // The key views the bucket's own copy of the address, which lives as long as the entry.
    found = clients_.emplace(buckets_.front().client, buckets_.begin()).first;
  } else {
    buckets_.splice(buckets_.begin(), buckets_, found->second);
  }
  Bucket& bucket = *found->second;
  const double elapsed = std::chrono::duration<double>(now - bucket.updated).count();
  bucket.tokens =
      std::min(settings_.burst, bucket.tokens + std::max(elapsed, 0.0) * settings_.perSecond);
  bucket.updated = std::max(bucket.updated, now);
  if (bucket.tokens < 1.0) return false;
  bucket.tokens -= 1.0;
  return true;
}

}  // namespace gw::wetterdienst
