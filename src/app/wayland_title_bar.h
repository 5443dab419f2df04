// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// On a Wayland compositor that leaves the frame to the program (weston, GNOME's mutter), Qt
// draws the title bar itself, with a plugin of its Wayland platform; its own one ("bradient")
// shows a maximise button on every window, which does nothing on a window of one fixed size.
// The program brings a plugin of its own, "gradwandler" (src/waylanddecoration), whose bar has
// the buttons the window's flags ask for, and a maximise button only on a window that can
// change its size. A compositor that draws the frame itself (xdg-decoration, as KDE's) is asked
// to, by Qt, before any plugin is used.
#pragma once

namespace gw::app {

// After the QApplication exists, before the first window: Qt's Wayland platform is pointed at
// the program's plugin folder and told to take its title bar, unless QT_WAYLAND_DECORATION
// names another. The plugin is built on private classes of Qt's Wayland client, which change
// between Qt versions: it is used only under the Qt the program was built with. Elsewhere
// (other platforms, no plugin built) nothing changes.
void UseOwnWaylandTitleBar();

}  // namespace gw::app
