// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A network of addresses, such as a load balancer's, as the command line names it.
#pragma once

#include <boost/asio/ip/address.hpp>
#include <optional>
#include <string_view>

namespace gw::wetterdienst {

// An address with a prefix length, such as a load balancer's (--proxy-protocol-from): an IPv4
// network matches IPv4 peers on dual-stack sockets too (::ffff:a.b.c.d).
struct Network {
  boost::asio::ip::address address;
  unsigned prefix = 0;
  [[nodiscard]] bool Contains(const boost::asio::ip::address& peer) const;
};

// "192.0.2.10", "192.0.2.0/24", "2001:db8::/64"; nothing for anything else.
std::optional<Network> ParseNetwork(std::string_view text);

// The same address, an IPv4-mapped IPv6 one as the IPv4 address it stands for.
boost::asio::ip::address Unmapped(const boost::asio::ip::address& address);

}  // namespace gw::wetterdienst
