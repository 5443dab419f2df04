// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The whole service on one io_context: the upstream client on its own thread, the weather
// logic and the HTTP server on the io_context's thread. The io_context's run() returns once
// Stop() has ended everything.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "wetterdienst/failure_log.h"
#include "wetterdienst/http_server.h"
#include "wetterdienst/settings.h"
#include "wetterdienst/upstream_client.h"
#include "wetterdienst/weather_service.h"

namespace gw::wetterdienst {

class Wetterdienst {
 public:
  Wetterdienst(boost::asio::io_context& io, Settings settings, FailureLog log = StandardErrorLog());
  ~Wetterdienst();
  Wetterdienst(const Wetterdienst&) = delete;
  Wetterdienst& operator=(const Wetterdienst&) = delete;

  // Listen or Adopt first, then Start.
  [[nodiscard]] HttpServer& Server() { return server_; }
  void Start() { server_.Start(); }

  // Ends listening, every connection and every upstream call. From any thread.
  void Stop();

 private:
  boost::asio::io_context& io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  FailureLog log_;
  UpstreamClient upstream_;
  WeatherService service_;
  HttpServer server_;
};

}  // namespace gw::wetterdienst
