// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Who counts as one client for the limits, and who as the machine itself.
#include <gtest/gtest.h>

#include <string>

#include "wetterdienst/client.h"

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
