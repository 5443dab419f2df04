// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The one way a control's event reaches a handler: to the current event sink, through the
// handler guard, so that an exception ends its handler and is shown in the error box instead
// of unwinding into Qt's event loop. An error that escapes from inside a paint is shown right
// after the paint, since a modal box must not run its event loop there.
#pragma once

#include <functional>
#include <string_view>

#include "handler_guard.h"
#include "model/window_services.h"

class QWidget;

namespace gw::app {

class EventGate {
 public:
  // `owner` is the error box's parent.
  EventGate(QWidget& owner, WindowEvents* sink) : owner_(owner), sink_(sink) {}

  // From now on events go to `sink`; nullptr drops them.
  void SetSink(WindowEvents* sink) { sink_ = sink; }
  // Tells whether a paint is running, so that a report waits for its end.
  void SetPaintProbe(std::function<bool()> insidePaint) { insidePaint_ = std::move(insidePaint); }

  // Reports `event` to the sink, guarded; nothing when there is no sink.
  template <typename... Args>
  void Raise(void (WindowEvents::*event)(Args...), Args... args) {
    if (sink_ == nullptr) return;
    WindowEvents& sink = *sink_;
    RunGuarded([&] { (sink.*event)(args...); },
               [this](std::string_view message) { Report(message); });
  }

 private:
  void Report(std::string_view message);

  QWidget& owner_;
  WindowEvents* sink_;
  std::function<bool()> insidePaint_;
};

}  // namespace gw::app
