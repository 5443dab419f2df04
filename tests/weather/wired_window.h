// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A window wired to the model the way the program wires them, the query button answered by the real
// weather query, activated, with a clean log; and a click on the weather button that reports
// the message of a QueryError leaving it.
#pragma once

#include <optional>
#include <string>

#include "in_memory_window.h"
#include "model/handler_routing.h"
#include "model/temperature_model.h"
#include "weather/current_temperature.h"

namespace gw::weather::testing {

// A reply body shaped like the service's own, with `value` as the temperature.
inline std::string ServiceBody(const std::string& value) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<current><city id=\"2939951\" "
         "name=\"Chemnitz\"/><temperature value=\"" +
         value + "\" min=\"11\" max=\"14\" unit=\"metric\"/></current>";
}

inline std::string OkReply(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

class WiredWindow {
 public:
  WiredWindow() {
    window.SetEventSink(&router);
    model.SetStartState();
    window.ClearLog();
  }

  // Clicks the query button with the query pointed by `options`; returns the message of the
  // QueryError that left the handler, if any.
  std::optional<std::string> Click(const QueryOptions& options) {
    options_ = options;
    try {
      router.ButtonClicked();
    } catch (const QueryError& e) {
      return e.what();
    }
    return std::nullopt;
  }

  gw::testing::InMemoryWindow window;
  TemperatureModel model{window};
  HandlerRouting router{model, [this](std::string_view latitude, std::string_view longitude) {
                          return CurrentTemperatureText(latitude, longitude, options_);
                        }};

 private:
  QueryOptions options_;  // read by the query at each click
};

}  // namespace gw::weather::testing
