// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/admission/client.h"

#include <charconv>
#include <cstring>
#include <string>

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

ClientKey AddressKey(const boost::asio::ip::address& address) {
  namespace ip = boost::asio::ip;
  const ip::address plain = Unmapped(address);
  if (plain.is_v4()) return ip::make_address_v6(ip::v4_mapped, plain.to_v4()).to_bytes();
  ClientKey key = plain.to_v6().to_bytes();
  for (std::size_t i = 8; i < key.size(); ++i) key.at(i) = 0;
  return key;
}

Client ClientOf(const boost::asio::ip::address& peer) {
  const boost::asio::ip::address plain = Unmapped(peer);
  Client client;
  client.loopback = plain.is_loopback();
  if (client.loopback) {
    // ::1 as it is: an IPv6 key has its last 64 bits cleared and an IPv4 one is mapped, so no
    // address counted on its own shares the machine's key.
    client.key = boost::asio::ip::address_v6::loopback().to_bytes();
  } else {
    client.key = AddressKey(plain);
  }
  return client;
}

Client UnixSocketPeer() {
  // An IPv4 client's key begins with ten zero bytes, an IPv6 client's ends with eight: this one
  // does neither.
  Client client;
  for (std::size_t i = 8; i < client.key.size(); ++i) client.key.at(i) = 0xff;
  client.loopback = true;
  return client;
}

}  // namespace gw::wetterdienst
