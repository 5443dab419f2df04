// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Windows: the service listens on the command line's addresses itself (nothing hands sockets
// over), the service control manager chooses its account (LocalService, set by the installer)
// and hears of readiness through RunAsWindowsService, and Winsock raises no signal for a
// client that is gone.
#include <boost/asio/ip/address.hpp>
#include <string>

#include "wetterdienst/platform.h"

namespace gw::wetterdienst::platform {

bool OpenListeners(HttpServer& server, const CommandLine& line) {
  for (const std::string& address : line.listenAddresses) {
    server.Listen({boost::asio::ip::make_address(address), line.port});
  }
  return false;
}

void DropPrivileges(const CommandLine& /*line*/) {}

void NotifyReady() {}

void NotifyStopping() {}

void IgnoreBrokenPipes() {}

}  // namespace gw::wetterdienst::platform
