// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the cache shared by instances is, as --shared-cache names it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gw::wetterdienst {

// Where the shared store is: redis://HOST[:PORT][/DB], redis://USER@HOST..., the same over TLS
// as rediss://..., or a Unix socket, unix:///PATH[?db=DB]. A password never comes with it (it
// would stand on a command line): it is read from a file or the environment.
struct SharedCacheAddress {
  std::string host;  // empty for a Unix socket
  bool tls = false;  // rediss://: the server's certificate and name are checked before AUTH
  std::uint16_t port = 6379;
  std::string socketPath;
  std::string user;  // Redis 6's ACL user; empty: the default user
  int database = 0;
};

// Throws std::invalid_argument with a German reason.
SharedCacheAddress ParseSharedCacheAddress(std::string_view url);

// Whether a host of an address is this machine's loopback: "localhost", 127/8 or ::1.
bool IsLoopbackHost(std::string_view host);

}  // namespace gw::wetterdienst
