// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the main window first appears: centred on the virtual desktop (the bounding box of all
// monitors, whose own origin is not added) by its outer size, frame and caption included,
// never with a negative coordinate, so that on a desktop smaller than the window its top-left
// corner stays reachable.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace gw::app {

// X = (desktop width - outer width) / 2 truncated toward zero, then at least 0; Y alike.
QPoint CenteredPosition(QSize desktop, QSize outer);

// The frame and caption the window manager puts around `window`, known before it is first
// shown, so that the window can be placed once and never jump. Creates the native window
// (without showing it).
QMargins FrameMargins(QWidget& window);

// Places the not yet shown `window`, frame included, by CenteredPosition in `area`: the
// centred position is taken from the area's size and added to the area's top-left corner.
void PlaceCentred(QWidget& window, QRect area);

// The main window's area: its screen's virtual desktop, whose own origin is not added.
QRect DesktopArea(const QWidget& window);

}  // namespace gw::app
