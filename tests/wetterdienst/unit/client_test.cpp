// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Who counts as one client for the limits, and who as the machine itself.
#include <gtest/gtest.h>

#include <string>

#include "wetterdienst/admission/client.h"

namespace gw::wetterdienst {
namespace {

Client Of(const std::string& address) {
  return ClientOf(boost::asio::ip::make_address(address));
}

TEST(Client, IsOneAddressForIpv4AndOneNetworkOf64BitsForIpv6) {
  struct Row {
    const char* a;
    const char* b;
    bool same;
  };
  for (const Row row : {
           Row{"192.0.2.1", "192.0.2.1", true},
           Row{"192.0.2.1", "::ffff:192.0.2.1", true},  // IPv4 on a dual-stack socket
           Row{"192.0.2.1", "192.0.2.2", false},
           Row{"2001:db8:1:2::1", "2001:db8:1:2:ffff:ffff:ffff:ffff", true},
           Row{"2001:db8:1:2::1", "2001:db8:1:3::1", false},
           Row{"2001:db8::1", "::ffff:32.1.13.184", false},  // no IPv6 network poses as IPv4
       }) {
    SCOPED_TRACE(std::string(row.a) + " " + row.b);
    EXPECT_EQ(Of(row.a).key == Of(row.b).key, row.same);
    if (row.same) {
      EXPECT_EQ(ClientKeyHash{}(Of(row.a).key), ClientKeyHash{}(Of(row.b).key));
    }
  }
}

// A program on the machine may bind any of 127/8 (and ::1): each is the one machine, for the
// rate, the share of connections and every other allowance. An address counted on its own (as
// a balancer's header names one) never shares the machine's key, nor do two loopback ones.
TEST(Client, IsOneForAllOfLoopback) {
  const ClientKey machine = Of("127.0.0.1").key;
  for (const char* address : {"127.0.0.2", "127.5.6.7", "127.255.255.254", "::1",
                              "::ffff:127.0.0.1", "::ffff:127.1.2.3"}) {
    SCOPED_TRACE(address);
    EXPECT_EQ(Of(address).key, machine);
    EXPECT_NE(AddressKey(boost::asio::ip::make_address(address)), machine);
  }
  for (const char* address : {"::", "::2", "0.0.0.0", "128.0.0.1", "126.255.255.255"}) {
    SCOPED_TRACE(address);
    EXPECT_NE(Of(address).key, machine);
  }
  const auto own = [](const char* address) {
    return AddressKey(boost::asio::ip::make_address(address));
  };
  EXPECT_NE(own("127.0.0.1"), own("127.0.0.2"));
  EXPECT_EQ(own("::ffff:127.0.0.2"), own("127.0.0.2"));
  EXPECT_EQ(own("192.0.2.1"), Of("192.0.2.1").key);
}

TEST(Client, IsLoopbackOnlyForTheMachineItself) {
  for (const char* address : {"127.0.0.1", "127.5.6.7", "::1", "::ffff:127.0.0.1"}) {
    SCOPED_TRACE(address);
    EXPECT_TRUE(Of(address).loopback);
  }
  for (const char* address :
       {"192.0.2.1", "0.0.0.0", "::", "::2", "fe80::1", "::ffff:10.0.0.1", "128.0.0.1"}) {
    SCOPED_TRACE(address);
    EXPECT_FALSE(Of(address).loopback);
  }
}

// The web server on the unix socket is the machine itself, and no client of an address shares
// its allowance, the extremes of either family included.
TEST(Client, OnTheUnixSocketIsTheMachineAsAClientOfItsOwn) {
  const Client peer = UnixSocketPeer();
  EXPECT_TRUE(peer.loopback);
  EXPECT_FALSE(peer.balancer);
  for (const char* address :
       {"0.0.0.0", "127.0.0.1", "255.255.255.255", "::", "::1", "::ffff:255.255.255.255",
        "0:0:0:0:ffff:ffff:ffff:ffff", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"}) {
    SCOPED_TRACE(address);
    EXPECT_NE(Of(address).key, peer.key);
  }
}

}  // namespace
}  // namespace gw::wetterdienst
