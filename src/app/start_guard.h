// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's start where there is nothing to show a window on: no X11 display and no
// Wayland compositor reachable, or QT_QPA_PLATFORM naming a platform that is not there. Qt then
// ends the process with its own English advice and a core dump (QGuiApplication's constructor
// calls qFatal); the program says in one German line what it needs and ends with status 1.
#pragma once

#include <QtGlobal>

namespace gw::app {

// The one line the program prints when Qt finds no platform to show windows on.
inline constexpr char kNoDisplayText[] =
    "gradwandler: Gradwandler braucht eine grafische Oberfläche (X11 oder Wayland) und hat "
    "keine gefunden; bitte in einer Desktop-Sitzung starten.";

// Lives around the construction of the QApplication. Qt decides there which platform it
// takes, by QT_QPA_PLATFORM, XDG_SESSION_TYPE, DISPLAY and WAYLAND_DISPLAY, trying each in
// turn: rather than guessing that choice beforehand, the guard holds back every message Qt
// gives meanwhile, and a fatal one (the only kind that ends Qt's start) ends the process with
// kNoDisplayText and status 1 instead of an abort. Once the application stands, the held
// messages go out as they would have. With QT_DEBUG_PLUGINS set, Qt's own account of the
// platforms it tried comes before the German line.
class StartGuard {
 public:
  StartGuard();
  ~StartGuard();
  StartGuard(const StartGuard&) = delete;
  StartGuard& operator=(const StartGuard&) = delete;

 private:
  QtMessageHandler previous_;
};

}  // namespace gw::app
