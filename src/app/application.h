// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Program-wide settings of the Qt application, shared by the program and its window tests so
// both see the same window.
#pragma once

#include <memory>
#include <string_view>

class QIcon;
class QTranslator;
class QPalette;

namespace gw::app {

// The program's name: the caption of the window and of every message box.
inline constexpr std::string_view kTitle = "Gradwandler";

// The name of its desktop entry (de.gradwandler.Gradwandler.desktop), by which docks, task bars
// and the desktop's window list match its windows to the entry: Wayland's app id, and X11's
// WM_CLASS (instance and class), which the entry's StartupWMClass names.
inline constexpr char kDesktopFileName[] = "de.gradwandler.Gradwandler";

// Before the QApplication exists, on Linux: where an X11 display is at hand (also Xwayland's on
// a Wayland desktop), the program takes it, falling back to Wayland only when X11 cannot be
// reached. Its placement, frame and fixed size are those of X11's window managers; on Wayland,
// Qt draws a frame of its own. QT_QPA_PLATFORM, when set, decides as always.
void PreferX11();

// Before the QApplication exists: every position, size and font height of the window is in
// pixels at 96 dots per inch, and none of Qt's scaling variables, which the program does not
// read, may change them. On X11, which has no enlargement of its own, nothing is scaled: the
// gauges' text alone follows the screen's setting (Xft.dpi). On Windows the whole window is
// enlarged by the display's scale (125 to 200 % on most laptops), as Windows enlarges a program
// that leaves the scaling to it: crisply, the gauges exactly their 96-dpi picture enlarged,
// their text sized as at 96 dots per inch.
void ConfigureDpiScaling();

// Once the QApplication exists, before the first window: the program's name and desktop-file
// name, the title of the window and of every message box, and its icon.
void ConfigureApplication();

// Qt's own texts in German while it lives, as every text of the program is: the fields' and the
// list's context menus, the message boxes' buttons. Qt's German translation comes from Debian's
// Qt 6 translations on Linux and is built into the Windows executable; where it is missing
// (a Linux system without qt6-translations-l10n), Qt's English texts stay.
class GermanQtTexts {
 public:
  GermanQtTexts();
  ~GermanQtTexts();
  GermanQtTexts(const GermanQtTexts&) = delete;
  GermanQtTexts& operator=(const GermanQtTexts&) = delete;

 private:
  std::unique_ptr<QTranslator> translator_;
};

// The program's icon (64 x 64), decoded from the compiled-in PNG on the first call.
QIcon ProgramIcon();

// The window's colours, whatever colour scheme the desktop hands to every program: the window
// fixes its backgrounds (a white client panel, a grey bottom panel, light-green gauges), so its
// texts and fields must keep the light scheme they are drawn for, with black text. On X11 that
// is the style's own palette, which a desktop's dark scheme (KDE's kdeglobals, for one) would
// replace; on Windows the system's colours, which its dark mode leaves alone as it does for
// every plain Win32 window. Message boxes keep the desktop's.
QPalette WindowPalette();

}  // namespace gw::app
