// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A trusted balancer's connections to the service: what each may ask with its header, and a
// flood of connections from the balancer's address that never send a header, which must
// neither hold the places nor keep out the connections that do send one. Whom a header names:
// unit/proxy_intake_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fake_http_server.h"
#include "http_exchange.h"
#include "running_service.h"
#include "wetterdienst/admission/proxy_intake.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using weather::testing::FakeHttpServer;

// What a connection from the balancer may ask with each header: /healthz and /metrics only the
// balancer itself, whatever address a header names. The machine's own programs still may.
TEST(ProxyIntake, ShowsHealthAndMetricsToTheBalancerItselfOnly) {
  FakeHttpServer upstream({}, 3s);
  const RunningService service(BehindTheBalancer(upstream.HostAndPort()));
  struct Row {
    const char* what;
    std::string header;
    std::string from;
    unsigned status;
  };
  const Row rows[] = {
      {"a client named 127.0.0.1", ProxyLine("127.0.0.1"), kTestBalancer, 404},
      {"a client named ::1", ProxyLine("::1"), kTestBalancer, 404},
      {"a client named elsewhere", ProxyLine("192.0.2.7"), kTestBalancer, 404},
      {"UNKNOWN", "PROXY UNKNOWN\r\n", kTestBalancer, 404},
      {"AF_UNSPEC", ProxyUnspecified(), kTestBalancer, 404},
      {"LOCAL", ProxyLocal(), kTestBalancer, 200},
      {"the balancer's own address", ProxyLine(kTestBalancer), kTestBalancer, 200},
      {"the machine without a header", "", "127.0.0.1", 200},
  };
  for (const Row& row : rows) {
    for (const char* path : {"/metrics", "/healthz"}) {
      SCOPED_TRACE(std::string(row.what) + " " + path);
      const auto reply = Exchange(service.Port(), row.header + Get(path), row.from);
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->status, row.status);
    }
  }
}

// 300 connections from the balancer's address that never send a header, with connections that
// do send one among them, each sent at once as a balancer sends it: those are answered, the
// machine's own client too, and every headerless one is closed, to make room or after the
// header's time-out (a second; the request's time-out is far longer here).
TEST(ProxyIntake, AFloodWithoutHeadersHoldsNoPlaceAndKeepsNobodyOut) {
  FakeHttpServer upstream({}, 3s);
  struct Limits {
    const char* what;
    std::size_t total;
    std::size_t perClient;
  };
  for (const Limits limits : {Limits{"the defaults: the balancer's share bounds them", 256, 8},
                              Limits{"a share as large as the total", 32, 32}}) {
    SCOPED_TRACE(limits.what);
    Settings settings = BehindTheBalancer(upstream.HostAndPort());
    settings.server.maxConnections = limits.total;
    settings.server.maxConnectionsPerClient = limits.perClient;
    settings.server.requestTimeout = 30s;
    settings.server.idleTimeout = 30s;
    LogLines log;
    const RunningService service(settings, log.Log());
    std::vector<std::unique_ptr<Connection>> flood;
    int answered = 0;
    for (int i = 1; i <= 300; ++i) {
      flood.push_back(std::make_unique<Connection>(service.Port(), kTestBalancer));
      if (i % 50 != 0) continue;
      // A client named by the balancer: a query out of range, answered without the upstream.
      Connection client(service.Port(), kTestBalancer);
      client.Send(ProxyLine("192.0.2." + std::to_string(i / 50)) +
                  ProgramRequest("localhost", "lat=100&lon=0"));
      const auto reply = client.Read();
      answered += reply && reply->status == 400 ? 1 : 0;
    }
    EXPECT_EQ(answered, 6) << "clients behind the balancer kept out";
    const auto check = Exchange(service.Port(), ProxyLocal() + Get("/healthz"), kTestBalancer);
    ASSERT_TRUE(check) << "the balancer's health check kept out";
    EXPECT_EQ(check->status, 200U);
    const auto machine = Exchange(service.Port(), Get("/healthz"));
    ASSERT_TRUE(machine) << "the machine's own client kept out";
    EXPECT_EQ(machine->status, 200U);

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    const auto open = std::count_if(flood.begin(), flood.end(), [&](const auto& connection) {
      const auto left = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     deadline - std::chrono::steady_clock::now()),
                                 0ms);
      return !connection->ClosedWithin(left);
    });
    EXPECT_EQ(open, 0) << "headerless connections left open";
  }
}

}  // namespace
}  // namespace gw::wetterdienst
