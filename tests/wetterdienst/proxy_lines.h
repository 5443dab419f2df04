// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The PROXY headers a trusted balancer sends, as bytes: for the tests that read them, and those
// that send them to the service.
#pragma once

#include <string>
#include <string_view>

namespace gw::wetterdienst::testing {

// The PROXY header a balancer sends for a client, version 1 (TCP4, or TCP6 for an address with a
// colon), so that a test can play clients behind a trusted balancer: on one machine every
// loopback address is the same client.
std::string ProxyLine(std::string_view client);
// Version 2's header for the balancer's own connection (the LOCAL command, as haproxy's health
// checks send it).
std::string ProxyLocal();
// Version 2's header of a client the balancer cannot tell (AF_UNSPEC).
std::string ProxyUnspecified();

}  // namespace gw::wetterdienst::testing
