// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "startup_warmup.h"

#include <system_error>

#if defined(GRADWANDLER_X11)
#include <fontconfig/fontconfig.h>

#include <QByteArray>
#include <QDBusConnection>
#include <QThread>
#include <QtGlobal>
#include <cstdlib>
#endif

namespace gw::app {

bool ConnectSessionBusEarly(const BusEnvironment& environment) {
  if (!environment.atSpiBusAddress.empty()) return false;
  if (environment.sessionBusAddress.empty() && !environment.startupId.empty()) return false;
  const std::string_view platform = environment.qpaPlatform;
  // A list such as "wayland;xcb" names the platforms to try in order; either desktop platform
  // opens the bridge.
  return platform.empty() || platform.starts_with("xcb") || platform.starts_with("wayland");
}

#if defined(GRADWANDLER_X11)
namespace {

std::string_view Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view{} : std::string_view(value);
}

// Qt's X11 connection takes DESKTOP_STARTUP_ID out of the environment while the threads may be
// reading it: glibc's unsetenv moves every later variable up by one place, and a getenv going
// through the list just then could miss one. Set again, the variable comes last, and taking it
// out moves nothing.
void PutStartupIdLast() {
  if (!qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID")) return;
  const QByteArray id = qgetenv("DESKTOP_STARTUP_ID");
  qunsetenv("DESKTOP_STARTUP_ID");
  qputenv("DESKTOP_STARTUP_ID", id);
}

}  // namespace
#endif

StartupWarmUp::StartupWarmUp() {
#if defined(GRADWANDLER_X11)
  // Qt takes the first thread that asks for its thread data for the main thread; asked here
  // first, that is main()'s, not the bus thread's, whose QtDBus calls come before the
  // QApplication.
  QThread::currentThread();
  // Everything the threads decide on is read here, before any of them runs.
  PutStartupIdLast();
  const bool sessionBus = ConnectSessionBusEarly(
      {Variable("QT_QPA_PLATFORM"), Variable("AT_SPI_BUS_ADDRESS"),
       Variable("DBUS_SESSION_BUS_ADDRESS"), Variable("DESKTOP_STARTUP_ID")});
  try {
    // fontconfig is thread-safe: whoever comes first loads the configuration.
    threads_.emplace_back([] { FcInit(); });
    if (sessionBus) {
      // QtDBus keeps its connections on a thread of its own, which may start before the
      // QApplication; the bridge's own call later finds this connection made, or waits for it.
      threads_.emplace_back([] { QDBusConnection::sessionBus(); });
    }
  } catch (const std::system_error&) {
    // No thread to be had: Qt does the same work itself when it comes to it.
  }
#endif
}

StartupWarmUp::~StartupWarmUp() {
  for (std::thread& thread : threads_) thread.join();
}

}  // namespace gw::app
