// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Linux: systemd passes the listening sockets on socket activation and hears of readiness;
// started as root by hand (for port 80 without systemd), the service binds and then becomes an
// unprivileged user for good.
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/error.hpp>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

#include "wetterdienst/log/error_text.h"
#include "wetterdienst/platform/platform.h"

namespace gw::wetterdienst::platform {

ConfiguredValue ConfiguredSiteService() {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read once at start, before any thread runs
  const char* value = std::getenv(kSiteServiceVariable);
  return {value == nullptr ? std::nullopt : std::optional<std::string>(value),
          std::string(kSiteServiceVariable) + " (/etc/default/gradwandler-wetterdienst)"};
}

namespace {

std::runtime_error SystemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

void ForbidDumps() {
  if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) throw SystemError("prctl(PR_SET_DUMPABLE)");
}

}  // namespace

// The value's bytes are the process's own (its first environment on the stack, or a copy made
// by setenv): overwriting them within the value's length, before unsetenv drops the pointer to
// them, changes nothing else, and no thread reads the environment meanwhile.
void KeepSecrets(const char* name) {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): at start, before any thread runs
  if (char* value = std::getenv(name); value != nullptr) {
    ::explicit_bzero(value, std::strlen(value));
  }
  // NOLINTNEXTLINE(concurrency-mt-unsafe): as above
  ::unsetenv(name);
  ForbidDumps();
}

bool AdoptHandedOverListeners(HttpServer& server) {
  const int passed = sd_listen_fds(1);
  if (passed < 0) throw std::runtime_error("sd_listen_fds: " + std::string(std::strerror(-passed)));
  if (passed == 0) return false;
  for (int fd = SD_LISTEN_FDS_START; fd < SD_LISTEN_FDS_START + passed; ++fd) {
    if (sd_is_socket(fd, AF_UNSPEC, SOCK_STREAM, 1) <= 0) {
      throw std::runtime_error("von systemd übergebener Socket " + std::to_string(fd) +
                               " ist kein lauschender Stream-Socket");
    }
    server.Adopt(fd);
  }
  return true;
}

// Supplementary groups included, and checked: a process that could become root again has
// dropped nothing.
void DropPrivileges(const CommandLine& line, const LogSink& log) {
  if (::geteuid() != 0) {
    ForbidDumps();
    return;
  }
  const passwd* account = ::getpwnam(line.user.c_str());
  if (account == nullptr) throw std::runtime_error("Benutzer " + line.user + " gibt es nicht");
  if (account->pw_uid == 0) throw std::runtime_error("--user darf nicht root sein");
  if (::setgroups(0, nullptr) != 0) throw SystemError("setgroups");
  if (::setgid(account->pw_gid) != 0) throw SystemError("setgid");
  if (::setuid(account->pw_uid) != 0) throw SystemError("setuid");
  if (::setuid(0) == 0) throw std::runtime_error("root-Rechte ließen sich nicht ablegen");
  // The change of user made the process dumpable as the system's fs.suid_dumpable says.
  ForbidDumps();
  log(Severity::kInfo, "läuft als Benutzer " + line.user);
}

void FitDescriptorLimit(CommandLine& line, const LogSink& log) {
  ServerSettings& server = line.settings.server;
  // Besides the connections: standard streams, the event loop's own descriptors, the listening
  // sockets, libcurl's wake-up pair and leeway; per upstream call its socket and its resolver's
  // pair, and one more for a resolver left behind by a time-out.
  constexpr rlim_t kFixed = 32;
  constexpr rlim_t kPerFetch = 4;
  const rlim_t room =
      kFixed + kPerFetch * static_cast<rlim_t>(line.settings.service.cache.maxFetches);
  const rlim_t needed = room + static_cast<rlim_t>(server.maxConnections);
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) throw SystemError("getrlimit");
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? needed : std::min(needed, limit.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= needed) return;
  if (limit.rlim_cur <= room) {
    throw std::runtime_error("die Grenze offener Dateien (" + std::to_string(limit.rlim_cur) +
                             ") reicht nicht einmal für --max-fetches " +
                             std::to_string(line.settings.service.cache.maxFetches) +
                             "; nötig sind mehr als " + std::to_string(room));
  }
  const auto fits = static_cast<std::size_t>(limit.rlim_cur - room);
  log(Severity::kWarning, "--max-connections " + std::to_string(server.maxConnections) +
                              " übersteigt, was die Grenze offener Dateien (" +
                              std::to_string(limit.rlim_cur) + ") neben " +
                              std::to_string(line.settings.service.cache.maxFetches) +
                              " Abrufen zulässt; es gelten " + std::to_string(fits));
  server.maxConnections = fits;
  server.maxConnectionsPerClient =
      line.clientShareGiven ? std::min(server.maxConnectionsPerClient, fits)
                            : std::max<std::size_t>(1, fits / ServerSettings::kClientShare);
}

void NotifyReady() {
  sd_notify(0, "READY=1");
}

void NotifyStopping() {
  sd_notify(0, "STOPPING=1");
}

// EACCES here is a port below 1024 without root, not a port taken: that one keeps the system's
// text.
std::optional<std::string> PortTakenText(const boost::asio::ip::tcp::endpoint& endpoint,
                                         const boost::system::error_code& ec, int status,
                                         bool /*managed*/) {
  if (ec != boost::asio::error::address_in_use) return std::nullopt;
  std::ostringstream text;
  text << endpoint << " ist belegt: ein anderes Programm lauscht dort schon, vielleicht ein "
       << "Webserver (" << ErrorText(ec) << "). Der Dienst beendet sich mit Status " << status
       << "; wer den Port hält, zeigt ss -ltnp.";
  return text.str();
}

void IgnoreBrokenPipes() {
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace gw::wetterdienst::platform
