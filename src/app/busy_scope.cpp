// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "busy_scope.h"

#include <QCursor>
#include <QGuiApplication>

namespace gw::app {

// The platforms put an override cursor on the screen at once (X11 flushes the request, Windows
// sets it directly), so the event loop need not run for it; running it here would let a due
// repaint or a queued call run inside the handler that is about to block.
BusyScope::BusyScope() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyScope::~BusyScope() {
  QGuiApplication::restoreOverrideCursor();
}

}  // namespace gw::app
