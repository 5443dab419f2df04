// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "event_gate.h"

#include <QMetaObject>
#include <QWidget>
#include <string>

#include "message_boxes.h"

namespace gw::app {

void EventGate::Report(std::string_view message) {
  if (insidePaint_ && insidePaint_()) {
    // The queued call runs after RunGuarded's catch block has ended, when the exception that
    // `message` points into may be gone, so the lambda carries its own copy.
    QMetaObject::invokeMethod(
        &owner_, [owner = &owner_, text = std::string(message)] { ShowErrorBox(owner, text); },
        Qt::QueuedConnection);
    return;
  }
  ShowErrorBox(&owner_, message);
}

}  // namespace gw::app
