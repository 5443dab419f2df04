// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The PROXY protocol's header, parsed.
//
// The PROXY protocol's header (HAProxy's protocol, versions 1 and 2), which a load balancer
// sends at the start of each connection it opens to the service: the address of the client it
// stands in for. Read only from the balancers the service is told to trust
// (--proxy-protocol-from); from them it must come first on every connection.
//
// A pure function of the bytes received so far: it says whether they are a whole header (and
// how long, and which client it names), could still become one, or can never be one. Nothing
// but the client's address is kept: the ports, the destination and version 2's TLVs are read
// past. Two kinds of header name no client: version 2's LOCAL command, the balancer's own
// connection (as haproxy's health checks send it), and a client the balancer could not tell
// (version 1's UNKNOWN, version 2's addresses of no internet family). Which client either
// counts as is the intake's to say (proxy_intake.h).
#pragma once

#include <boost/asio/ip/address.hpp>
#include <cstddef>
#include <optional>
#include <string_view>

namespace gw::wetterdienst {

// The longest header taken: version 1's line is at most 107 bytes; version 2 may carry TLVs
// after the addresses, of which no balancer sends more than a few hundred bytes.
inline constexpr std::size_t kProxyHeaderLimit = 4096;

struct ProxyHeader {
  enum class Status {
    kNeedMore,   // a header's beginning so far: read on
    kMalformed,  // never a header, whatever follows: the connection closes
    kComplete,
  } status = Status::kNeedMore;
  std::size_t length = 0;  // kComplete: the header's bytes; what follows is the client's request
  // kComplete: the client's address; nothing when the header names no client.
  std::optional<boost::asio::ip::address> source;
  // kComplete: version 2's LOCAL command, the balancer's own connection (no source then).
  bool local = false;
  const char* reason = "";  // kMalformed: why, in German, for the log
};

ProxyHeader ParseProxyHeader(std::string_view bytes);

}  // namespace gw::wetterdienst
