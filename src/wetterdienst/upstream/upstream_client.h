// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The curl client: upstream GETs on a thread of their own.
//
// HTTP GETs to the upstream with libcurl, many at once on one thread of their own (curl's multi
// interface), so that a slow upstream never holds up the service's network thread. Each call
// is bounded in time and in the size of its body, follows no redirection and speaks only http
// and https. Results are handed to a callback on the client's thread.
//
// Only so many calls run at once per host (scheme, host and port): Open-Meteo's free API runs
// one call per address at a time, holds up to four more waiting, and refuses any beyond with
// 429. The others wait here, in the order they came, and their time-out starts only when they
// are sent. A call waits for its place at most one time-out; one that has waited that long
// ends as a time-out, unsent, so that its answer comes within twice the time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "wetterdienst/types/settings.h"

namespace gw::wetterdienst {

struct UpstreamResponse {
  enum class Outcome {
    kReply,    // a complete reply with a final status arrived (any status)
    kTimeout,  // the time limit ran out first (connecting, sending or receiving)
    kFailed,   // anything else: refused, reset, cut short, unresolvable, too large
  } outcome = Outcome::kFailed;
  long status = 0;
  std::string body;
  std::string error;  // kTimeout and kFailed: libcurl's description
  std::chrono::duration<double> elapsed{0};
  std::string retryAfter;  // kReply: its Retry-After field as sent (at most 64 bytes), or empty
};

class UpstreamClient {
 public:
  using Settings = UpstreamSettings;
  // How many calls run at once per host: settings.h.
  static constexpr std::size_t kFreeConcurrency = kFreeUpstreamConcurrency;
  static constexpr std::size_t kCommercialConcurrency = kCommercialUpstreamConcurrency;
  static constexpr std::size_t kSiteConcurrency = kSiteUpstreamConcurrency;
  using Done = std::function<void(UpstreamResponse)>;

  explicit UpstreamClient(Settings settings);
  ~UpstreamClient();
  UpstreamClient(const UpstreamClient&) = delete;
  UpstreamClient& operator=(const UpstreamClient&) = delete;

  // Starts a GET of `url`; `done` runs on the client's thread when it ends. Thread-safe.
  // After Stop() the call is dropped and `done` never runs.
  void Fetch(std::string url, Done done);

  // Ends every running call without calling its `done` and joins the thread. Idempotent.
  void Stop();

 private:
  struct Job {
    std::string url;
    Done done;
    std::string host;  // where its place is counted
    std::chrono::steady_clock::time_point queued;
  };
  void Run();

  Settings settings_;
  void* multi_ = nullptr;  // CURLM*, kept out of this header
  std::mutex mutex_;
  std::deque<Job> queued_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace gw::wetterdienst
