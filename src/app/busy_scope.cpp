// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "busy_scope.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace gw::app {

// The platforms put an override cursor on the screen at once (X11 flushes the request, Windows
// sets it directly), so the event loop need not run for it.
BusyScope::BusyScope() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyScope::~BusyScope() {
  QGuiApplication::restoreOverrideCursor();
  // The X11 platform keeps the input it was told to leave out in a queue of its own, which it
  // goes back to only when the event loop is woken.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    dispatcher->wakeUp();
  }
}

void BusyScope::KeepAnswering() {
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace gw::app
