// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// gradwandler-wetterdienst: the weather service that answers Gradwandler's weather button.
// Listens itself, or takes the sockets systemd passes on socket activation and then ends after
// a while without connections (systemd keeps the socket and starts it again on the next one);
// never serves as root; ends cleanly on SIGTERM or SIGINT.
#include <grp.h>
#include <pwd.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

#include "wetterdienst/command_line.h"
#include "wetterdienst/wetterdienst.h"

namespace {

namespace asio = boost::asio;
using gw::wetterdienst::CommandLine;

constexpr char kName[] = "gradwandler-wetterdienst";

std::runtime_error SystemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// Started as root (for a port below 1024 without systemd), the service binds first and then
// becomes `user` for good, supplementary groups included.
void DropRoot(const std::string& user) {
  if (::geteuid() != 0) return;
  const passwd* account = ::getpwnam(user.c_str());
  if (account == nullptr) throw std::runtime_error("Benutzer " + user + " gibt es nicht");
  if (account->pw_uid == 0) throw std::runtime_error("--user darf nicht root sein");
  if (::setgroups(0, nullptr) != 0) throw SystemError("setgroups");
  if (::setgid(account->pw_gid) != 0) throw SystemError("setgid");
  if (::setuid(account->pw_uid) != 0) throw SystemError("setuid");
  if (::setuid(0) == 0) throw std::runtime_error("root-Rechte ließen sich nicht ablegen");
  std::clog << kName << ": läuft als Benutzer " << user << std::endl;
}

// The listening sockets: those systemd passes (true), or one of our own (false).
bool OpenListeners(gw::wetterdienst::HttpServer& server, const CommandLine& line) {
  const int passed = sd_listen_fds(1);
  if (passed < 0) throw std::runtime_error("sd_listen_fds: " + std::string(std::strerror(-passed)));
  if (passed == 0) {
    server.Listen({asio::ip::make_address(line.listenAddress), line.port});
    return false;
  }
  for (int fd = SD_LISTEN_FDS_START; fd < SD_LISTEN_FDS_START + passed; ++fd) {
    if (sd_is_socket(fd, AF_UNSPEC, SOCK_STREAM, 1) <= 0) {
      throw std::runtime_error("von systemd übergebener Socket " + std::to_string(fd) +
                               " ist kein lauschender Stream-Socket");
    }
    server.Adopt(fd);
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  CommandLine line;
  try {
    line = gw::wetterdienst::ParseCommandLine(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << kName << ": " << e.what() << "\nHilfe: " << kName << " --help\n";
    return 2;
  }
  if (line.help) {
    std::cout << gw::wetterdienst::HelpText();
    return 0;
  }

  try {
    asio::io_context io(1);
    gw::wetterdienst::Wetterdienst service(io, line.settings);
    const bool socketActivated = OpenListeners(service.Server(), line);
    service.ExitWhenIdle(gw::wetterdienst::IdleExitAfter(line, socketActivated));
    DropRoot(line.user);

    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&service](const boost::system::error_code& ec, int) {
      if (!ec) service.Stop();
    });
    service.WhenStopped([&signals] { signals.cancel(); });
    std::signal(SIGPIPE, SIG_IGN);  // a client gone mid-answer is an error code, not an end

    service.Start();
    for (const auto& endpoint : service.Server().Endpoints()) {
      std::clog << kName << ": lauscht auf " << endpoint << ", Open-Meteo unter "
                << line.settings.service.upstreamBase << std::endl;
    }
    sd_notify(0, "READY=1");
    io.run();
    sd_notify(0, "STOPPING=1");
  } catch (const std::exception& e) {
    std::cerr << kName << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
