// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Windows: nothing hands listening sockets over (the service listens on the command line's
// addresses itself), the service control manager chooses its account (LocalService, set by
// the installer) and hears of readiness through RunAsWindowsService, and Winsock raises no
// signal for a client that is gone.
#include "wetterdienst/platform.h"

namespace gw::wetterdienst::platform {

bool AdoptHandedOverListeners(HttpServer& /*server*/) {
  return false;
}

void DropPrivileges(const CommandLine& /*line*/, const LogSink& /*log*/) {}

// Winsock's sockets are handles without a per-process limit of the POSIX kind.
void FitDescriptorLimit(CommandLine& /*line*/, const LogSink& /*log*/) {}

void NotifyReady() {}

void NotifyStopping() {}

void IgnoreBrokenPipes() {}

}  // namespace gw::wetterdienst::platform
