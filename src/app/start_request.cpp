// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "start_request.h"

#include <QWidget>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace gw::app {

ShowRequest StartShowRequest() {
#if defined(Q_OS_WIN)
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  GetStartupInfoW(&startup);
  if ((startup.dwFlags & STARTF_USESHOWWINDOW) == 0) return ShowRequest::Normal;
  switch (startup.wShowWindow) {
    case SW_SHOWMAXIMIZED:
      return ShowRequest::Maximised;
    // A shortcut set to "Minimised" and the console's `start /min` ask for SW_SHOWMINNOACTIVE;
    // Wine's `start /min` asks for SW_SHOWMINIMIZED, and Windows itself would minimise a
    // window on that request at its first showing anyway.
    case SW_SHOWMINNOACTIVE:
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
      return ShowRequest::Minimised;
    default:
      return ShowRequest::Normal;
  }
#else
  return ShowRequest::Normal;
#endif
}

void ShowAsRequested(QWidget& window, ShowRequest request) {
  switch (request) {
    case ShowRequest::Maximised:
      window.showMaximized();
      return;
    case ShowRequest::Minimised:
      // Minimised before it was ever shown: Qt shows it so without activating it (on Windows
      // SW_SHOWMINNOACTIVE, on X11 as an icon).
      window.setWindowState(Qt::WindowMinimized);
      window.show();
      return;
    case ShowRequest::Normal:
      window.show();
      return;
  }
}

}  // namespace gw::app
