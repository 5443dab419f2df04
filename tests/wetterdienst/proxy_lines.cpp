// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "proxy_lines.h"

#include <string>

namespace gw::wetterdienst::testing {

std::string ProxyLine(std::string_view client) {
  const bool v6 = client.find(':') != std::string_view::npos;
  const std::string to = v6 ? "::1" : "127.0.0.1";
  return std::string(v6 ? "PROXY TCP6 " : "PROXY TCP4 ") + std::string(client) + " " + to +
         " 40000 80\r\n";
}

namespace {

// Version 2's signature, then its version and `command`, the family and transport byte, and an
// empty address block.
std::string ProxyV2(unsigned command, unsigned familyTransport) {
  std::string header{"\r\n\r\n\0\r\nQUIT\n", 12};
  header += static_cast<char>(0x20U | command);
  header += static_cast<char>(familyTransport);
  return header + std::string(2, '\0');
}

}  // namespace

std::string ProxyLocal() {
  return ProxyV2(0, 0x00);
}

std::string ProxyUnspecified() {
  return ProxyV2(1, 0x00);
}

}  // namespace gw::wetterdienst::testing
