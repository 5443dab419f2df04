// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What a session hands each request to: the routes behind the HTTP server (api/), which the
// server knows only by this interface.
#pragma once

#include <functional>
#include <string_view>

#include "wetterdienst/admission/client.h"
#include "wetterdienst/http/answer.h"

namespace gw::wetterdienst {

class RequestHandler {
 public:
  enum class Method { kGet, kHead, kOther };
  // Called exactly once per request, at once or later; the answer lasts only for the call.
  using Reply = std::function<void(const Answer&)>;

  virtual void Handle(Method method, std::string_view target, const Client& client,
                      Reply reply) = 0;

 protected:
  RequestHandler() = default;
  ~RequestHandler() = default;
  RequestHandler(const RequestHandler&) = default;
  RequestHandler& operator=(const RequestHandler&) = default;
  RequestHandler(RequestHandler&&) = default;
  RequestHandler& operator=(RequestHandler&&) = default;
};

}  // namespace gw::wetterdienst
