// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/types/network.h"

#include <charconv>
#include <string>

namespace gw::wetterdienst {

boost::asio::ip::address Unmapped(const boost::asio::ip::address& address) {
  namespace ip = boost::asio::ip;
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return ip::make_address_v4(ip::v4_mapped, address.to_v6());
  }
  return address;
}

bool Network::Contains(const boost::asio::ip::address& peer) const {
  const boost::asio::ip::address candidate = Unmapped(peer);
  if (candidate.is_v4() != address.is_v4()) return false;
  const auto compare = [this](const auto& mine, const auto& theirs) {
    for (unsigned bit = 0; bit < prefix; ++bit) {
      // Bits count from the top of each byte: with prefix 20, bytes 0 and 1 are compared whole and
      // byte 2 under 0x80 to 0x10. Prefix 0 compares nothing and matches the whole address family.
      const unsigned mask = 0x80U >> (bit % 8);
      if ((mine.at(bit / 8) & mask) != (theirs.at(bit / 8) & mask)) return false;
    }
    return true;
  };
  return address.is_v4() ? compare(address.to_v4().to_bytes(), candidate.to_v4().to_bytes())
                         : compare(address.to_v6().to_bytes(), candidate.to_v6().to_bytes());
}

std::optional<Network> ParseNetwork(std::string_view text) {
  const std::size_t slash = text.find('/');
  boost::system::error_code ec;
  const boost::asio::ip::address address =
      boost::asio::ip::make_address(std::string(text.substr(0, slash)), ec);
  if (ec || (address.is_v6() && address.to_v6().scope_id() != 0)) return std::nullopt;
  Network network{Unmapped(address), 0};
  network.prefix = network.address.is_v4() ? 32U : 128U;
  if (slash != std::string_view::npos) {
    const std::string_view digits = text.substr(slash + 1);
    unsigned prefix = 0;
    const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
    if (digits.empty() || read.ec != std::errc{} || read.ptr != digits.data() + digits.size() ||
        prefix > network.prefix) {
      return std::nullopt;
    }
    network.prefix = prefix;
  }
  return network;
}

}  // namespace gw::wetterdienst
