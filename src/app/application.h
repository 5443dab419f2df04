// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Program-wide settings of the Qt application, shared by the program and its window tests so
// both see the same window.
#pragma once

#include <string_view>

class QIcon;

namespace gw::app {

// The program's name: the caption of the window and of every message box.
inline constexpr std::string_view kTitle = "Gradwandler";
// The window's client area, in pixels at any dots-per-inch setting; it cannot be resized.
inline constexpr int kClientWidth = 1018;
inline constexpr int kClientHeight = 761;

// Before the QApplication exists: every position, size and font height of the window is in
// pixels at any dots-per-inch setting, so Qt must not scale them: not by the screen's setting
// (the gauges' text alone follows it) and not by any of Qt's scaling variables, which the
// program does not read.
void DisableDpiScaling();

// Once the QApplication exists: the program's name, the title of the window and of every
// message box, and its icon.
void ConfigureApplication();

// The program's icon (64 x 64), decoded from the compiled-in PNG on the first call.
QIcon ProgramIcon();

}  // namespace gw::app
