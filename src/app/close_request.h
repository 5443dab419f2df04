// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window system's request to close a window, recognised in the native event that carries
// it, before Qt turns it into a close event. Qt drops a close request for a window that a modal
// box blocks; a request that comes while a query's error box shows must still close the window
// once the box is gone.
#pragma once

#include <QByteArray>

namespace gw::app {

// Whether `message`, a native event of `eventType` as QWidget::nativeEvent receives it, asks to
// close its window: WM_PROTOCOLS with WM_DELETE_WINDOW on X11, WM_CLOSE on Windows.
bool IsCloseRequest(const QByteArray& eventType, const void* message);

}  // namespace gw::app
