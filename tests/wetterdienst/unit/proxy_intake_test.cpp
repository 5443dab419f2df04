// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Whom a trusted balancer's header names: a client of its own, never the machine; the balancer
// itself only for LOCAL or its own address. What each may ask, over loopback:
// socket/proxy_intake_test.cpp.
#include <gtest/gtest.h>

#include <boost/asio/ip/address.hpp>
#include <ostream>
#include <string>

#include "proxy_lines.h"
#include "wetterdienst/admission/proxy_header.h"
#include "wetterdienst/admission/proxy_intake.h"

namespace gw::wetterdienst {
namespace {

using namespace testing;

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

}  // namespace
}  // namespace gw::wetterdienst
