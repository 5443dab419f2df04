// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the service does differently per operating system.
//
// What the service does differently per operating system: where its listening sockets come
// from, whom it runs as, and whom it tells that it is ready. One implementation per platform
// (platform_posix.cpp, platform_windows.cpp).
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <optional>
#include <string>

#include "wetterdienst/config/command_line.h"
#include "wetterdienst/http/http_server.h"
#include "wetterdienst/log/failure_log.h"

namespace gw::wetterdienst::platform {

// Takes over the listening sockets a service manager hands over (systemd's socket activation)
// and returns true; returns false when none were handed over.
bool AdoptHandedOverListeners(HttpServer& server);

// Once the sockets are bound: a service started as root becomes the command line's --user,
// and says so in `log`. Either way the process is not dumpable from then on (KeepSecrets).
void DropPrivileges(const CommandLine& line, const LogSink& log);

// Once the secrets are read (before any thread runs): the variable `name` is gone from the
// environment, its value's bytes overwritten where the process's first environment holds them
// (what /proc/PID/environ shows), and the process is not dumpable: no core file with the
// secrets, and no other process of the same user reads its memory, environment or descriptors
// through /proc or ptrace.
void KeepSecrets(const char* name);

// Makes room for the connections and the upstream calls among the process's open files: raises
// the soft limit towards the hard one as far as they need, and where even that is too little,
// lowers --max-connections (and the share of one client with it) to what fits, with a warning in
// `log`; otherwise accepting would fail with "Too many open files" while idle connections hold
// every descriptor. Throws std::runtime_error when not even the upstream calls fit.
void FitDescriptorLimit(CommandLine& line, const LogSink& log);

// Tells the service manager that started the service (systemd) that it serves, or stops.
void NotifyReady();
void NotifyStopping();

// The one log line for a listening address whose port another program holds (`ec` from the
// bind), saying what happens next: the service ends with `status`, and when a service manager
// started it (`managed`), what that manager does then. Nothing when `ec` means something else.
std::optional<std::string> PortTakenText(const boost::asio::ip::tcp::endpoint& endpoint,
                                         const boost::system::error_code& ec, int status,
                                         bool managed);

// The site's service an administrator set for this machine once, as the default of
// --site-service (ApplyConfiguredSiteService), and where it was found, for the refusal of a
// bad one. Linux: the variable WETTERDIENST_SITE_SERVICE, which the systemd unit takes from
// /etc/default/gradwandler-wetterdienst; Windows: HKLM\Software\Gradwandler\Wetterdienst,
// value SiteService, which the installer writes and Group Policy preferences may set.
struct ConfiguredValue {
  std::optional<std::string> value;  // nothing when not set
  std::string origin;
};
ConfiguredValue ConfiguredSiteService();

// A client gone in the middle of an answer is an error code for that connection, never a
// signal that ends the process.
void IgnoreBrokenPipes();

}  // namespace gw::wetterdienst::platform
