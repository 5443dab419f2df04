// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The calls at once per upstream host: the rest wait their turn without spending their
// time-out, a call never waits for ever, and each host has places of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "fake_http_server.h"
#include "forecast_body.h"
#include "http_exchange.h"
#include "wetterdienst/upstream/upstream_client.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;
using weather::testing::FakeHttpServer;
using weather::testing::Reply;
using namespace testing;

UpstreamClient::Settings OnePlace(std::chrono::milliseconds timeout) {
  UpstreamClient::Settings settings;
  settings.timeout = timeout;
  settings.perHost = 1;
  return settings;
}

// Each call's response, in the order the calls were started.
std::vector<UpstreamResponse> FetchAll(UpstreamClient& client,
                                       const std::vector<std::string>& urls) {
  std::vector<std::promise<UpstreamResponse>> promises(urls.size());
  std::vector<std::future<UpstreamResponse>> futures;
  for (std::size_t i = 0; i < urls.size(); ++i) {
    futures.push_back(promises[i].get_future());
    client.Fetch(urls[i], [&promises, i](const UpstreamResponse& r) { promises[i].set_value(r); });
  }
  std::vector<UpstreamResponse> responses;
  for (auto& future : futures) {
    if (future.wait_for(10s) != std::future_status::ready) {
      ADD_FAILURE() << "a call never ended";
      client.Stop();  // no call ends later, into promises gone
      return {};
    }
    responses.push_back(future.get());
  }
  return responses;
}

// Three calls of 350 ms one after another take longer than the time-out of 1 s; each is on
// time, as its time-out starts when it is sent.
TEST(UpstreamClientPlaces, CallsWaitingForAPlaceDoNotSpendTheirTimeOut) {
  FakeHttpServer upstream({DelayedForecastReply("1", 350ms), DelayedForecastReply("1", 350ms),
                           DelayedForecastReply("1", 350ms)},
                          10s);
  UpstreamClient client(OnePlace(1s));
  const std::string url = "http://" + upstream.HostAndPort() + "/v1/forecast";
  const auto responses = FetchAll(client, {url, url, url});
  ASSERT_EQ(responses.size(), 3U);
  for (const UpstreamResponse& response : responses) {
    EXPECT_EQ(response.outcome, UpstreamResponse::Outcome::kReply) << response.error;
    EXPECT_EQ(response.status, 200);
  }
}

// The first call never answers and holds the one place for its time-out: the last one waits
// as long, and then ends as a time-out without being sent.
TEST(UpstreamClientPlaces, ACallWaitsForItsPlaceAtMostItsTimeOut) {
  FakeHttpServer upstream({Reply::Silent()}, 10s);
  UpstreamClient client(OnePlace(300ms));
  const std::string url = "http://" + upstream.HostAndPort() + "/v1/forecast";
  const auto responses = FetchAll(client, {url, url, url});
  ASSERT_EQ(responses.size(), 3U);
  for (const UpstreamResponse& response : responses) {
    EXPECT_EQ(response.outcome, UpstreamResponse::Outcome::kTimeout);
  }
  EXPECT_NE(responses.back().error.find("nicht gesendet"), std::string::npos)
      << responses.back().error;
  EXPECT_EQ(responses.front().error.find("nicht gesendet"), std::string::npos);
}

// A slow host holds up none of another host's calls.
TEST(UpstreamClientPlaces, EachHostHasPlacesOfItsOwn) {
  FakeHttpServer slow({DelayedForecastReply("1", 500ms)}, 10s);
  FakeHttpServer quick({Reply::Whole(ForecastReply("2"))}, 10s);
  UpstreamClient client(OnePlace(3s));
  std::promise<void> quickDone;
  std::promise<bool> slowAfterQuick;
  auto quickEnded = quickDone.get_future().share();
  client.Fetch("http://" + slow.HostAndPort() + "/v1/forecast",
               [&slowAfterQuick, quickEnded](const UpstreamResponse&) {
                 slowAfterQuick.set_value(quickEnded.wait_for(0s) == std::future_status::ready);
               });
  client.Fetch("http://" + quick.HostAndPort() + "/v1/forecast",
               [&quickDone](const UpstreamResponse&) { quickDone.set_value(); });
  auto order = slowAfterQuick.get_future();
  ASSERT_EQ(order.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(order.get());
}

}  // namespace
}  // namespace gw::wetterdienst
