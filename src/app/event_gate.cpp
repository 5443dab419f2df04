// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "event_gate.h"

#include <QMetaObject>
#include <QScopedValueRollback>
#include <QWidget>
#include <string>
#include <utility>

#include "message_boxes.h"

namespace gw::app {

void EventGate::AfterHandlers(std::function<void()> action) {
  if (depth_ == 0 && holds_ == 0) {
    action();
    return;
  }
  try {
    waiting_.push_back(std::move(action));
  } catch (...) {
    // Without memory for one more entry, the event is lost rather than run inside a handler.
  }
}

void EventGate::RunWaiting() {
  if (runningWaiting_) return;  // the loop below goes on with the rest
  const QScopedValueRollback running(runningWaiting_, true);
  while (!waiting_.empty() && depth_ == 0 && holds_ == 0) {
    const std::function<void()> next = std::move(waiting_.front());
    waiting_.pop_front();
    try {
      next();  // a raised event is guarded itself; an error box out of memory has nowhere to go
    } catch (...) {
    }
  }
}

void EventGate::Report(std::string_view message) {
  if (insidePaint_ && insidePaint_()) {
    QMetaObject::invokeMethod(
        &owner_,
        [this, text = std::string(message)] {
          AfterHandlers([owner = &owner_, text] { ShowErrorBox(owner, text); });
        },
        Qt::QueuedConnection);
    return;
  }
  ShowErrorBox(&owner_, message);
}

}  // namespace gw::app
