// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The command line, read into the settings.
//
// The service's settings from its command line (Boost.Program_options), with --help and
// --version.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "wetterdienst/types/settings.h"

namespace gw::wetterdienst {

struct CommandLine {
  bool help = false;
  bool version = false;  // --version: the service's name and version, nothing else
  Settings settings;
  std::vector<std::string> listenAddresses{"127.0.0.1"};  // each one --listen
  std::uint16_t port = 8080;
  std::string user = "nobody";    // taken on when started as root, after binding the port
  bool clientShareGiven = false;  // --max-connections-per-client, rather than its default
  std::optional<std::chrono::milliseconds> idleExit;  // --idle-exit, when given
  // --systemd-sockets: serve only the sockets systemd hands over, never listen itself.
  bool onlyHandedSockets = false;
  // Files with secrets, read by ReadSecrets (never the secrets themselves on a command line).
  std::string apiKeyFile;
  std::string sharedCachePasswordFile;
  // --shared-cache-unauthenticated: a Redis over TCP without a password, knowingly.
  bool sharedCacheUnauthenticated = false;
  bool upstreamGiven = false;             // --upstream, rather than its default
  bool upstreamLimitGiven = false;        // --upstream-limit, rather than the free tier's
  bool upstreamConcurrencyGiven = false;  // --upstream-concurrency, rather than the host's
  bool siteServiceGiven = false;  // --site-service (even empty), which wins over the configured
};

// The environment variable that may hold the shared cache's password instead of a file.
inline constexpr char kSharedCachePasswordVariable[] = "WETTERDIENST_REDIS_PASSWORD";

// Where a desktop's administrator sets the site's service once, as the default of
// --site-service: a line of /etc/default/gradwandler-wetterdienst, which the systemd unit reads
// (on Windows: the registry value that the installer's /SITESERVICE= writes).
inline constexpr char kSiteServiceVariable[] = "WETTERDIENST_SITE_SERVICE";

// How long the service stays without a connection before it ends, under socket activation
// (the socket's owner starts it again on the next connection).
inline constexpr std::chrono::seconds kSocketActivatedIdleExit{300};

// --idle-exit if given; otherwise kSocketActivatedIdleExit when systemd passed the sockets,
// and never (zero) when the service listens itself, as nobody would start it again.
std::chrono::milliseconds IdleExitAfter(const CommandLine& line, bool socketActivated);

// Throws std::invalid_argument with a German message naming the flag for an unknown or
// ambiguous flag, a missing, surplus or bad value, a value outside its range, or a word without
// a flag. With --help or --version, the other flags' values are not checked.
CommandLine ParseCommandLine(int argc, const char* const argv[]);

// Reads the API key and the shared cache's password into the settings (a commercial key sends
// every call to Open-Meteo's customer host, the only --upstream ParseCommandLine admits with a
// key). Throws
// std::invalid_argument with a German message for a file that cannot be read, is empty or holds
// no key, and for a password that would go where a stranger could read or take it: a Redis over
// TCP needs a password (unless --shared-cache-unauthenticated says it has none on purpose), and
// a password goes over plain redis:// only to this machine's loopback, elsewhere over rediss://.
// `environment` looks a variable up (getenv; tests pass their own).
void ReadSecrets(CommandLine& line,
                 const std::function<std::optional<std::string>(const char*)>& environment);

// The site's service configured outside the command line (`value`, from `origin`, which the
// German refusal names), unless the command line gave --site-service. Empty or blank: none.
// Throws std::invalid_argument for a URL SiteServiceBase() refuses, or beside --upstream,
// --api-key-file or --shared-cache, which it contradicts.
void ApplyConfiguredSiteService(CommandLine& line, const std::optional<std::string>& value,
                                const std::string& origin);

std::string HelpText();

// "gradwandler-wetterdienst VERSION", VERSION the project's.
std::string VersionText();

}  // namespace gw::wetterdienst
