// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Every setting of the service, grouped by the part that reads it; the command line fills them,
// tests shorten their time-outs.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "wetterdienst/bounded_log.h"
#include "wetterdienst/client.h"
#include "wetterdienst/shared_cache.h"
#include "wetterdienst/upstream_client.h"
#include "wetterdienst/weather_service.h"

namespace gw::wetterdienst {

// Limits of the HTTP server against abuse.
struct ServerSettings {
  static constexpr std::size_t kClientShare = 32;

  std::size_t headerLimit = std::size_t{8} * 1024;  // bytes of request line and header fields
  std::size_t maxConnections = 256;
  // A share of the total (kClientShare), so that a handful of clients can never hold them all.
  std::size_t maxConnectionsPerClient = maxConnections / kClientShare;
  std::chrono::milliseconds idleTimeout{30'000};     // waiting for a request to begin
  std::chrono::milliseconds requestTimeout{10'000};  // from its first byte to its header's end
  std::chrono::milliseconds writeTimeout{10'000};    // writing one answer
  // Host names answered beyond the loopback ones (request_screen.h): a site's own, where the
  // service serves a network.
  std::vector<std::string> allowedHosts;
  // Load balancers whose connections begin with a PROXY header (proxy_header.h): the client it
  // names is the one the limits count. From anyone else such a header closes the connection.
  std::vector<Network> proxyFrom;
  // From a balancer's connection to its header's end (proxy_intake.h): a balancer sends it as
  // soon as the connection is up, so a second is plenty across any network.
  std::chrono::milliseconds proxyHeaderTimeout{1'000};
};

struct Settings {
  ServerSettings server;
  WeatherService::Settings service;  // service.upstreamBase as UpstreamBase() gives it
  UpstreamClient::Settings upstream;
  BoundedLog::Settings log;
  SharedCacheSettings shared;
};

}  // namespace gw::wetterdienst
