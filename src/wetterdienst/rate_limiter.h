// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A request rate per client: a token bucket per client address that refills at a steady rate up
// to a burst. The table of clients is bounded; the client not seen for longest is forgotten
// first. Not thread-safe: one thread drives it.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace gw::wetterdienst {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  struct Settings {
    double perSecond = 5.0;  // 0 or less: no limit
    double burst = 20.0;     // requests a client may make at once after a quiet time
    std::size_t maxClients = 10'000;
  };

  explicit RateLimiter(Settings settings) : settings_(settings) {}

  // Takes one request from the client's allowance; false when none is left.
  bool Allow(std::string_view client, Clock::time_point now);

  [[nodiscard]] std::size_t Clients() const { return clients_.size(); }

 private:
  struct Bucket {
    std::string client;
    double tokens;
    Clock::time_point updated;
  };

  Settings settings_;
  std::list<Bucket> buckets_;  // most recently seen first
  std::unordered_map<std::string_view, std::list<Bucket>::iterator> clients_;
};

}  // namespace gw::wetterdienst
