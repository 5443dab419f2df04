// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/startup_warmup.h"

#include <gtest/gtest.h>

namespace gw::app {
namespace {

struct BusCase {
  const char* name;
  BusEnvironment environment;
  bool early;
};

// Connecting early where Qt's bridge never connects would start a bus for nothing (a test run
// offscreen without a session bus could leave a dbus-daemon behind); not connecting where it
// does would leave the start-up waiting.
const BusCase kBusCases[] = {
    {"desktop default", {"", "", "unix:path=/run/user/1000/bus", ""}, true},
    {"xcb", {"xcb", "", "unix:path=/run/user/1000/bus", ""}, true},
    {"xcb with options", {"xcb:nograb", "", "", ""}, true},
    {"wayland first", {"wayland;xcb", "", "unix:path=/run/user/1000/bus", ""}, true},
    {"no bus address: dbus-launch finds one", {"", "", "", ""}, true},
    {"launched with a startup id", {"", "", "unix:path=/run/user/1000/bus", "id_TIME1"}, true},
    {"offscreen", {"offscreen", "", "unix:path=/run/user/1000/bus", ""}, false},
    {"minimal", {"minimal", "", "", ""}, false},
    {"accessibility bus given", {"xcb", "unix:path=/tmp/at-spi", "unix:path=/b", ""}, false},
    {"dbus-launch would inherit the startup id", {"xcb", "", "", "id_TIME1"}, false},
};

TEST(StartupWarmUp, ConnectsTheSessionBusEarlyOnlyWhereQtsBridgeWill) {
  for (const BusCase& c : kBusCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConnectSessionBusEarly(c.environment), c.early);
  }
}

}  // namespace
}  // namespace gw::app
