// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Work that the window's first showing waits for, begun on threads of their own before the
// QApplication exists, so that it runs while Qt connects to the display and loads its plugins
// instead of after:
// - fontconfig's configuration and caches, which the first measured text (a label's size)
//   would otherwise read on the main thread (about 10 ms);
// - the connection to the session's D-Bus. Qt's accessibility bridge opens it on the first
//   accessibility event, which the first label or field raises while the window is built, and
//   the main thread waits for it there. Without a bus address that means running dbus-launch,
//   which finds or starts a bus for the display (tens of milliseconds). The connection made
//   early is the very one Qt's bridge then uses: screen readers are served as before.
// Only what Qt does anyway is done earlier, and only where Qt does it (X11 and Wayland).
#pragma once

#include <string_view>
#include <thread>
#include <vector>

namespace gw::app {

// The environment variables that decide whether the session bus is connected early.
struct BusEnvironment {
  std::string_view qpaPlatform;        // QT_QPA_PLATFORM
  std::string_view atSpiBusAddress;    // AT_SPI_BUS_ADDRESS
  std::string_view sessionBusAddress;  // DBUS_SESSION_BUS_ADDRESS
  std::string_view startupId;          // DESKTOP_STARTUP_ID
};

// Whether to connect to the session bus early: when Qt's accessibility bridge will, that is on
// the desktop platforms (xcb, wayland, or the default that picks one of them) unless
// AT_SPI_BUS_ADDRESS names the accessibility bus itself; and not when dbus-launch would have to
// find the bus while the environment still holds the launcher's startup id, which Qt takes out
// only later and which a bus started then would hand on to every service it starts.
bool ConnectSessionBusEarly(const BusEnvironment& environment);

class StartupWarmUp {
 public:
  // After the program's own changes to the environment: the threads read it.
  StartupWarmUp();
  // Waits for the threads; by then Qt has needed both results anyway.
  ~StartupWarmUp();
  StartupWarmUp(const StartupWarmUp&) = delete;
  StartupWarmUp& operator=(const StartupWarmUp&) = delete;

 private:
  std::vector<std::thread> threads_;
};

}  // namespace gw::app
