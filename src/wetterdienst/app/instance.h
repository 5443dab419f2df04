// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// One instance of the whole service, its parts wired together.
//
// One instance of the service, whole, on one io_context: the upstream client on its own thread, the
// weather logic and the HTTP server on the io_context's thread. The io_context's run() returns once
// Stop() has ended everything, or once the service has been idle for as long as it was told
// to wait (ExitWhenIdle): no connection open and no upstream call running.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "wetterdienst/api/routes.h"
#include "wetterdienst/cache/shared_cache.h"
#include "wetterdienst/http/http_server.h"
#include "wetterdienst/log/bounded_log.h"
#include "wetterdienst/log/failure_log.h"
#include "wetterdienst/types/settings.h"
#include "wetterdienst/upstream/upstream_client.h"

namespace gw::wetterdienst {

// The clocks an instance counts by: the steady one for its cache's lifetimes, the clients' rates
// and the pauses after Open-Meteo's refusals; the wall clock for the upstream budget's windows
// and the shared values' fetch times. A test gives its own, to move time on without waiting.
struct InstanceClocks {
  std::function<std::chrono::steady_clock::time_point()> now = [] {
    return std::chrono::steady_clock::now();
  };
  std::function<std::chrono::system_clock::time_point()> wall = [] {
    return std::chrono::system_clock::now();
  };
};

class Instance {
 public:
  // Every part reports to `sink` through one BoundedLog.
  Instance(boost::asio::io_context& io, Settings settings, LogSink sink = StandardErrorLog(),
           const InstanceClocks& clocks = {});
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Listen or Adopt first, then Start.
  [[nodiscard]] HttpServer& Server() { return server_; }
  void Start();

  // Ends the service once it has been idle for `after` (zero: never, the default). Meant for
  // socket activation, where the socket's owner starts the service again on the next
  // connection. Before Start.
  void ExitWhenIdle(std::chrono::milliseconds after) { idleExit_ = after; }

  // Ends listening, every connection, every upstream call and the link to the shared cache.
  // From any thread.
  void Stop();

  // Called on the io_context's thread once Stop() has ended everything, whoever asked for it:
  // what else keeps the io_context busy (a wait for signals) ends there.
  void WhenStopped(std::function<void()> stopped) { stopped_ = std::move(stopped); }

 private:
  [[nodiscard]] bool Idle() const { return server_.Connections() == 0 && routes_.Fetching() == 0; }
  // Called whenever a connection or an upstream call ends or a connection opens.
  void WatchIdleness();
  void OnIdleTimer();
  // The log the instance's parts write to: through the BoundedLog, which holds back a kind's
  // lines beyond its burst, with a timer for the lines that tell of what it held back.
  [[nodiscard]] FailureLog BoundedFailureLog();
  void FlushLogAt(boost::asio::steady_timer::time_point due);
  // The service's upstream GET: on the upstream client's thread, its reply handed back to the
  // io_context's thread.
  void GetUpstream(std::string url, std::function<void(UpstreamResponse)> done);

  boost::asio::io_context& io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  BoundedLog log_;
  boost::asio::steady_timer logTimer_;
  bool logTimerSet_ = false;
  UpstreamClient upstream_;
  std::unique_ptr<SharedCache> shared_;  // --shared-cache; before the service that uses it
  Routes routes_;
  HttpServer server_;
  std::chrono::milliseconds idleExit_{0};
  boost::asio::steady_timer idleTimer_;
  bool idleTimerRunning_ = false;
  std::uint64_t idleGeneration_ = 0;  // a wait that was called off may still complete
  bool leaving_ = false;              // idle long enough: no longer accepting, ends when idle again
  bool stopping_ = false;
  std::function<void()> stopped_;
};

}  // namespace gw::wetterdienst
