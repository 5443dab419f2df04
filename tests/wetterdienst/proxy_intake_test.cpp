// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A trusted balancer's connections: whom their header names (a client of its own, never the
// machine; the balancer itself only for LOCAL or its own address), what each may ask, and a
// flood of connections from the balancer's address that never send a header, which must
// neither hold the places nor keep out the connections that do send one.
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

boost::asio::ip::address Address(const std::string& text) {
  return boost::asio::ip::make_address(text);
}

// Whom a header names, for a connection from `peer`.
enum class Named {
  kClient,    // the client `client`, counted by its address
  kBalancer,  // the balancer itself, counted by the balancer's address
  kUnknown,   // nobody the balancer could tell: counted by the balancer's address, no rights
};

struct NamingCase {
  std::string name;
  std::string header;
  std::string peer;
  Named named;
  std::string client;  // kClient
  friend void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.name; }
};

class HeaderClients : public ::testing::TestWithParam<NamingCase> {};

TEST_P(HeaderClients, AreNeverTheMachineAndTheBalancerOnlyForItsOwn) {
  const NamingCase& c = GetParam();
  const ProxyHeader header = ParseProxyHeader(c.header);
  ASSERT_EQ(header.status, ProxyHeader::Status::kComplete) << header.reason;
  const Client client = ClientOfHeader(header, Address(c.peer));
  EXPECT_FALSE(client.loopback);
  EXPECT_EQ(client.balancer, c.named == Named::kBalancer);
  const ClientKey expected = AddressKey(Address(c.named == Named::kClient ? c.client : c.peer));
  EXPECT_TRUE(client.key == expected);
  // Never the key of the machine's own programs, nor the same for two addresses it names.
  EXPECT_FALSE(client.key == ClientOf(Address("127.0.0.1")).key);
  if (c.named == Named::kClient) {
    EXPECT_FALSE(client.key == AddressKey(Address(c.peer)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeaderClients,
    ::testing::Values(
        NamingCase{"Remote", ProxyLine("192.0.2.7"), "127.0.0.10", Named::kClient, "192.0.2.7"},
        NamingCase{"Remote6", ProxyLine("2001:db8::7"), "192.0.2.10", Named::kClient,
                   "2001:db8::7"},
        // The balancer's machine's loopback is not this machine's, and each of its addresses is
        // a client of its own behind the balancer.
        NamingCase{"Loopback", ProxyLine("127.0.0.1"), "127.0.0.10", Named::kClient, "127.0.0.1"},
        NamingCase{"OtherLoopback", ProxyLine("127.0.0.2"), "127.0.0.10", Named::kClient,
                   "127.0.0.2"},
        NamingCase{"Loopback6", ProxyLine("::1"), "192.0.2.10", Named::kClient, "::1"},
        NamingCase{"Unknown", "PROXY UNKNOWN\r\n", "127.0.0.10", Named::kUnknown, ""},
        NamingCase{"Unspecified", ProxyUnspecified(), "127.0.0.10", Named::kUnknown, ""},
        NamingCase{"UnixSocket",
                   std::string{"\r\n\r\n\0\r\nQUIT\n\x21\x31\x00\xd8", 16} + std::string(216, '\0'),
                   "192.0.2.10", Named::kUnknown, ""},
        NamingCase{"Local", ProxyLocal(), "127.0.0.10", Named::kBalancer, ""},
        NamingCase{"BalancersOwnAddress", ProxyLine("192.0.2.10"), "192.0.2.10", Named::kBalancer,
                   ""},
        NamingCase{"BalancersOwnAddressOnADualStackSocket", ProxyLine("192.0.2.10"),
                   "::ffff:192.0.2.10", Named::kBalancer, ""}),
    [](const auto& info) { return info.param.name; });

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
