// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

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
  struct Settings {
    std::chrono::milliseconds timeout{5'000};  // per call, from start to the last byte
    std::size_t maxBodyBytes = std::size_t{64} * 1024;
    std::size_t perHost = kFreeConcurrency;  // calls running at once per host
  };
  // What Open-Meteo runs at once for one address of its free API, and for a key of its
  // commercial API (at least two; more for larger plans).
  static constexpr std::size_t kFreeConcurrency = 1;
  static constexpr std::size_t kCommercialConcurrency = 2;
  // A site's service (--site-service) is ours: it shares one fetch per position among its
  // desktops and keeps to Open-Meteo's limits itself, so a desktop's few positions at once go on.
  static constexpr std::size_t kSiteConcurrency = 8;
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
