// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The client a request counts against: its key from its address.
//
// Who a request comes from, as the service's limits count it. An IPv4 address counts on its
// own; an IPv6 address counts by its /64, the one network a subscriber is given, inside which
// a host picks new addresses at will (privacy addresses, or simply any of 2^64): counted by
// address, one host would be a crowd of clients, each with its own allowance. For the same
// reason the machine itself is one client, whichever of its loopback addresses a program binds
// (127.0.0.0/8 has 2^24 of them, and ::1 is one more).
//
// A client a trusted balancer's PROXY header names (proxy_intake.h) is someone on another
// machine, or on the balancer's: never this machine, whatever address the header names, and
// each address it names counts on its own, 127/8 ones too, so that the clients behind one
// balancer stay apart.
#pragma once

#include <array>
#include <boost/asio/ip/address.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "wetterdienst/types/network.h"

namespace gw::wetterdienst {

// 16 bytes: an IPv4 address in its IPv4-mapped IPv6 form, an IPv6 address with its last 64 bits
// cleared; the machine itself (a peer on loopback) as ::1, which neither form can take. Never
// written out anywhere (an address is personal data).
using ClientKey = std::array<std::uint8_t, 16>;

struct ClientKeyHash {
  std::size_t operator()(const ClientKey& key) const noexcept;
};

struct Client {
  ClientKey key{};
  // The machine itself: a peer on 127.0.0.0/8 or ::1, never a client a PROXY header names.
  bool loopback = false;
  // A trusted load balancer's own connection (its health checks: the PROXY header's LOCAL
  // command, or a header naming the balancer's own address), which may ask /healthz and
  // /metrics as the machine itself may.
  bool balancer = false;
};

// The client behind a peer address; an IPv4 client reaching a dual-stack socket (::ffff:a.b.c.d)
// is that IPv4 client, and every loopback peer (::ffff:127.x.y.z too) is the one machine.
Client ClientOf(const boost::asio::ip::address& peer);

// An address counted on its own, loopback ones as any other: the key of a client a PROXY header
// names, and of a balancer's own connections.
ClientKey AddressKey(const boost::asio::ip::address& address);

// The peer on a unix socket (the backend socket beside a web server): only the machine's own
// web server reaches it (the socket's group), which passes on the requests of this machine's
// clients alone, as it did over loopback. So it is the machine itself, one client with a key
// that no address gives.
Client UnixSocketPeer();

}  // namespace gw::wetterdienst
