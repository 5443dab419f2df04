// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The one way a control's event reaches a handler: to the current event sink, through the
// handler guard, so that an exception ends its handler and is shown in the error box instead
// of unwinding into Qt's event loop. An error that escapes from inside a paint is shown right
// after the paint, since a modal box must not run its event loop there.
//
// While a Hold lasts (a query waiting for the network with the event loop running for the
// desktop's sake, busy_scope.h), no handler runs: an event raised meanwhile (a repaint the
// desktop asked for) and an error box that was due wait, and come in the order they arose once
// the handler that started the query has returned, just as they would have come from the event
// loop had it not run in between. The handlers see what they saw when the query blocked.
#pragma once

#include <deque>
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

  class Hold {
   public:
    explicit Hold(EventGate& gate) : gate_(gate) { ++gate_.holds_; }
    ~Hold() {
      --gate_.holds_;
      gate_.RunWaiting();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    EventGate& gate_;
  };

  // Whether a handler is running (also one that waits in a message box or a query).
  [[nodiscard]] bool HandlerRunning() const { return depth_ > 0; }

  // Runs `action` once no handler runs and nothing is held: now, or after the outermost handler
  // has returned, behind what waits already.
  void AfterHandlers(std::function<void()> action);

  // Reports `event` to the sink, guarded; nothing when there is no sink.
  template <typename... Args>
  void Raise(void (WindowEvents::*event)(Args...), Args... args) {
    if (holds_ > 0) {
      AfterHandlers([this, event, args...] { Raise(event, args...); });
      return;
    }
    if (sink_ == nullptr) return;
    WindowEvents& sink = *sink_;
    ++depth_;
    RunGuarded([&] { (sink.*event)(args...); },
               [this](std::string_view message) { Report(message); });
    --depth_;
    RunWaiting();
  }

 private:
  void Report(std::string_view message);
  // Runs what waits, in order, unless a handler runs or something is held.
  void RunWaiting();

  QWidget& owner_;
  WindowEvents* sink_;
  std::function<bool()> insidePaint_;
  int depth_ = 0;  // handlers running, one inside another
  int holds_ = 0;
  bool runningWaiting_ = false;
  std::deque<std::function<void()>> waiting_;
};

}  // namespace gw::app
