// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Every setting of the service, as plain structs.
//
// Every setting of the service, grouped by the part that reads it; the command line fills them,
// tests shorten their time-outs.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "wetterdienst/types/network.h"
#include "wetterdienst/types/shared_cache_address.h"
#include "wetterdienst/types/upstream_limit.h"

namespace gw::wetterdienst {

// Percent of each upstream limit that one client's new positions may use (client_share.h).
inline constexpr unsigned kDefaultClientBudgetShare = 10;
// What Open-Meteo runs at once for one address of its free API, and for a key of its
// commercial API (at least two; more for larger plans).
inline constexpr std::size_t kFreeUpstreamConcurrency = 1;
inline constexpr std::size_t kCommercialUpstreamConcurrency = 2;
// A site's service (--site-service) is ours: it shares one fetch per position among its
// desktops and keeps to Open-Meteo's limits itself, so a desktop's few positions at once go on.
inline constexpr std::size_t kSiteUpstreamConcurrency = 8;

struct CacheSettings {
  std::chrono::steady_clock::duration lifetime = std::chrono::minutes(10);
  std::size_t maxEntries = 10'000;
  std::size_t maxFetches = 64;  // positions being fetched at once; more get kOverloaded
  // Age up to which a value answers when its position's fetch fails; zero: never.
  std::chrono::steady_clock::duration staleIfError = std::chrono::hours(1);
};

struct RateSettings {
  double perSecond = 5.0;  // 0 or less: no limit
  double burst = 20.0;     // requests a client may make at once after a quiet time
  std::size_t maxClients = 10'000;
};

struct ServiceSettings {
  std::string upstreamBase;  // as UpstreamBase() gives it
  // A site's weather service asked with the program's query in place of Open-Meteo, as
  // SiteServiceBase() gives it; empty: Open-Meteo at upstreamBase.
  std::string siteService;
  CacheSettings cache;
  RateSettings rate;
  bool metricsFromAnywhere = false;  // /healthz and /metrics for every client
  std::vector<UpstreamLimit> upstreamLimits = FreeTierLimits();
  // Percent of each upstream limit that one client's new positions may use (client_share.h);
  // 100: no share.
  unsigned clientBudgetShare = kDefaultClientBudgetShare;
  // Open-Meteo's key for commercial use, sent with every call; empty: free use. A secret:
  // never in the log (upstream errors are written with it cut out) nor in /metrics.
  std::string apiKey;
};

struct UpstreamSettings {
  std::chrono::milliseconds timeout{5'000};  // per call, from start to the last byte
  std::size_t maxBodyBytes = std::size_t{64} * 1024;
  std::size_t perHost = kFreeUpstreamConcurrency;  // calls running at once per host
};

struct LogSettings {
  std::size_t burst = 5;  // lines of one kind written as they come, per period
  std::chrono::steady_clock::duration period = std::chrono::minutes(1);
};

struct SharedCacheSettings {
  std::string url;  // empty: nothing shared (one instance on its own)
  SharedCacheAddress address;
  std::string password;  // secret: never logged, never shown
  std::string caFile;  // rediss://: the CAs its certificate is checked against; empty: the system's
  // Each call to the shared store gets at most this long; a store slower than that counts as
  // unreachable, and answers go on without it.
  std::chrono::milliseconds timeout{200};
};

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
  ServiceSettings service;  // service.upstreamBase as UpstreamBase() gives it
  UpstreamSettings upstream;
  LogSettings log;
  SharedCacheSettings shared;
};

}  // namespace gw::wetterdienst
