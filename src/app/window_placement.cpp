// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "window_frame_x11.h"

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace gw::app {

#if defined(Q_OS_WIN)
namespace {

// Windows' own rectangles of the created window. Before a window is first shown, Qt's idea of
// its frame can differ from the frame Windows gives it by a few pixels, and so does the place
// Qt derives for the frame from the client area's place.
HWND NativeWindow(QWidget& window) {
  return reinterpret_cast<HWND>(window.winId());
}

QMargins NativeFrameMargins(HWND hwnd) {
  RECT frame{};
  GetWindowRect(hwnd, &frame);
  RECT client{};
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  return {static_cast<int>(origin.x - frame.left), static_cast<int>(origin.y - frame.top),
          static_cast<int>(frame.right - (origin.x + client.right)),
          static_cast<int>(frame.bottom - (origin.y + client.bottom))};
}

}  // namespace
#endif

QPoint CenteredPosition(QSize desktop, QSize outer) {
  return {std::max(0, (desktop.width() - outer.width()) / 2),
          std::max(0, (desktop.height() - outer.height()) / 2)};
}

QMargins FrameMargins(QWidget& window) {
  window.winId();
  // An X11 window manager adds its frame only when the window is mapped; asked in advance, it
  // tells how large the frame will be. On Windows the frame is known once the native window
  // exists.
#if defined(Q_OS_WIN)
  return NativeFrameMargins(NativeWindow(window));
#else
  if (const auto extents = X11FrameExtents(window)) return *extents;
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
#endif
}

QRect DesktopArea(const QWidget& window) {
  return {QPoint(0, 0), window.screen()->virtualSize()};
}

void PlaceCentred(QWidget& window, QRect area) {
  const QMargins frame = FrameMargins(window);
  const QPoint outer = area.topLeft() + CenteredPosition(area.size(), window.size().grownBy(frame));
  // The client area's place, so that the window manager puts the frame exactly around it.
  window.setGeometry(QRect(outer + QPoint(frame.left(), frame.top()), window.size()));
#if defined(Q_OS_WIN)
  // Qt moves the frame by its own idea of it; the frame itself goes where it belongs.
  SetWindowPos(NativeWindow(window), nullptr, outer.x(), outer.y(), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
#endif
}

}  // namespace gw::app
