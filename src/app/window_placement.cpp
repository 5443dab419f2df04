// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "window_frame_x11.h"

namespace gw::app {

QPoint CenteredPosition(QSize desktop, QSize outer) {
  return {std::max(0, (desktop.width() - outer.width()) / 2),
          std::max(0, (desktop.height() - outer.height()) / 2)};
}

QMargins FrameMargins(QWidget& window) {
  window.winId();
  // An X11 window manager adds its frame only when the window is mapped; asked in advance, it
  // tells how large the frame will be. Elsewhere (Windows) the frame is known once the
  // native window exists.
  if (const auto extents = X11FrameExtents(window)) return *extents;
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

QRect DesktopArea(const QWidget& window) {
  return {QPoint(0, 0), window.screen()->virtualSize()};
}

void PlaceCentred(QWidget& window, QRect area) {
  const QMargins frame = FrameMargins(window);
  const QPoint outer = area.topLeft() + CenteredPosition(area.size(), window.size().grownBy(frame));
  // The client area's place, so that the window manager puts the frame exactly around it.
  window.setGeometry(QRect(outer + QPoint(frame.left(), frame.top()), window.size()));
}

}  // namespace gw::app
