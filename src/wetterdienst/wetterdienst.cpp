// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/wetterdienst.h"

#include <boost/asio/post.hpp>
#include <utility>

namespace gw::wetterdienst {

Wetterdienst::Wetterdienst(boost::asio::io_context& io, Settings settings, FailureLog log)
    : io_(io),
      work_(io.get_executor()),
      log_(std::move(log)),
      upstream_(settings.upstream),
      service_(
          std::move(settings.service),
          [this](std::string url, std::function<void(UpstreamResponse)> done) {
            // The reply comes on the upstream's thread; the service reads it on its own.
            upstream_.Fetch(
                std::move(url), [this, done = std::move(done)](UpstreamResponse response) mutable {
                  boost::asio::post(
                      io_, [done = std::move(done), response = std::move(response)]() mutable {
                        done(std::move(response));
                      });
                });
          },
          log_),
      server_(io, settings.server, service_, log_) {}

Wetterdienst::~Wetterdienst() {
  // Joined before any member is destroyed, because its callbacks use `this` and post to `io_`.
  upstream_.Stop();
}

void Wetterdienst::Stop() {
  boost::asio::post(io_, [this] {
    server_.Stop();
    service_.Abandon();
    upstream_.Stop();
    work_.reset();
  });
}

}  // namespace gw::wetterdienst
