// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The frame an X11 window manager will put around a window that is not mapped yet, asked for
// with _NET_REQUEST_FRAME_EXTENTS (EWMH): left, top, right and bottom in pixels. Nothing on
// another platform, or where no window manager runs or it cannot tell in advance; then the
// caller uses what Qt knows.
#pragma once

#include <QMargins>
#include <optional>

class QWidget;

namespace gw::app {

std::optional<QMargins> X11FrameExtents(QWidget& window);

}  // namespace gw::app
