// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/client.h"

#include <cstring>

namespace gw::wetterdienst {
namespace {

// SplitMix64's finaliser: every input bit reaches every output bit, so keys that differ in a
// few bits only (neighbouring addresses) still spread over the table.
std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 30U;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27U;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31U);
}

}  // namespace

std::size_t ClientKeyHash::operator()(const ClientKey& key) const noexcept {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  std::memcpy(&high, key.data(), sizeof high);
  std::memcpy(&low, key.data() + sizeof high, sizeof low);
  return static_cast<std::size_t>(Mix(high ^ Mix(low)));
}

Client ClientOf(const boost::asio::ip::address& peer) {
  namespace ip = boost::asio::ip;
  Client client;
  if (peer.is_v4() || peer.to_v6().is_v4_mapped()) {
    const ip::address_v4 v4 =
        peer.is_v4() ? peer.to_v4() : ip::make_address_v4(ip::v4_mapped, peer.to_v6());
    client.key = ip::make_address_v6(ip::v4_mapped, v4).to_bytes();
    client.loopback = v4.is_loopback();
    return client;
  }
  const ip::address_v6 v6 = peer.to_v6();
  client.key = v6.to_bytes();
  for (std::size_t i = 8; i < client.key.size(); ++i) client.key.at(i) = 0;
  client.loopback = v6.is_loopback();
  return client;
}

}  // namespace gw::wetterdienst
