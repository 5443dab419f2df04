// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/admission/proxy_header.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace gw::wetterdienst {
namespace {

namespace ip = boost::asio::ip;

constexpr std::string_view kV1Prefix = "PROXY ";
constexpr std::size_t kV1Limit = 107;  // the longest line version 1 allows, CRLF included
constexpr std::string_view kV2Signature{"\r\n\r\n\0\r\nQUIT\n", 12};
constexpr std::size_t kV2Fixed = 16;  // signature, version and command, family, length

ProxyHeader NeedMore() {
  return {};
}

ProxyHeader Malformed(const char* reason) {
  ProxyHeader header;
  header.status = ProxyHeader::Status::kMalformed;
  header.reason = reason;
  return header;
}

ProxyHeader Complete(std::size_t length, std::optional<ip::address> source) {
  ProxyHeader header;
  header.status = ProxyHeader::Status::kComplete;
  header.length = length;
  header.source = std::move(source);
  return header;
}

// Whether the bytes so far agree with the beginning of `expected`.
bool Begins(std::string_view bytes, std::string_view expected) {
  const std::size_t n = std::min(bytes.size(), expected.size());
  return bytes.substr(0, n) == expected.substr(0, n);
}

// The next field of version 1's line, up to a single space (or the end); consumed from `line`.
std::string_view NextField(std::string_view& line) {
  const std::size_t space = std::min(line.find(' '), line.size());
  const std::string_view field = line.substr(0, space);
  line.remove_prefix(std::min(space + 1, line.size()));
  return field;
}

// A port as version 1 writes it: decimal, no sign, no leading zero, at most 65535.
bool IsPort(std::string_view field) {
  if (field.empty() || field.size() > 5 || (field.size() > 1 && field.front() == '0')) {
    return false;
  }
  unsigned value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535;
}

// An address of the line's family, in the characters that family writes only: the system's
// parser would take a scope ("%eth0") or surrounding blanks too.
std::optional<ip::address> AddressOf(std::string_view field, bool v6) {
  const bool plain =
      !field.empty() && field.size() <= 45 && std::all_of(field.begin(), field.end(), [v6](char c) {
        const bool digit = c >= '0' && c <= '9';
        const bool hex = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        return digit || c == '.' || (v6 && (hex || c == ':'));
      });
  if (!plain) return std::nullopt;
  boost::system::error_code ec;
  const std::string text(field);
  if (v6) {
    const ip::address_v6 address = ip::make_address_v6(text, ec);
    if (ec) return std::nullopt;
    return ip::address(address);
  }
  const ip::address_v4 address = ip::make_address_v4(text, ec);
  if (ec) return std::nullopt;
  return ip::address(address);
}

ProxyHeader ParseV1(std::string_view bytes) {
  // The first line feed decides: a line of version 1's ends with CRLF, and a lone line feed
  // can only make it malformed, whatever follows.
  const std::string_view window = bytes.substr(0, kV1Limit);
  const std::size_t feed = window.find('\n');
  if (feed == std::string_view::npos) {
    return bytes.size() >= kV1Limit ? Malformed("PROXY-Zeile länger als 107 Bytes") : NeedMore();
  }
  if (window[feed - 1] != '\r') return Malformed("PROXY-Zeile endet nicht mit CRLF");
  const std::size_t end = feed - 1;
  const std::size_t length = end + 2;
  std::string_view line = bytes.substr(kV1Prefix.size(), end - kV1Prefix.size());
  const std::string_view family = NextField(line);
  // UNKNOWN: the balancer could not tell whom it stands in for; the rest of the line is void.
  if (family == "UNKNOWN") return Complete(length, std::nullopt);
  if (family != "TCP4" && family != "TCP6") return Malformed("PROXY-Zeile: unbekannte Familie");
  const bool v6 = family == "TCP6";
  const std::string_view sourceText = NextField(line);
  const std::string_view destinationText = NextField(line);
  const std::string_view sourcePort = NextField(line);
  const std::string_view destinationPort = line;
  const auto source = AddressOf(sourceText, v6);
  if (!source || !AddressOf(destinationText, v6)) {
    return Malformed("PROXY-Zeile: Adresse passt nicht zur Familie");
  }
  if (!IsPort(sourcePort) || !IsPort(destinationPort)) return Malformed("PROXY-Zeile: kein Port");
  return Complete(length, source);
}

std::uint8_t Byte(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]);
}

ProxyHeader ParseV2(std::string_view bytes) {
  if (bytes.size() < kV2Fixed) return NeedMore();
  const std::uint8_t versionCommand = Byte(bytes, 12);
  const std::uint8_t familyTransport = Byte(bytes, 13);
  const std::size_t addressLength =
      (static_cast<std::size_t>(Byte(bytes, 14)) << 8U) | Byte(bytes, 15);
  if ((versionCommand >> 4U) != 2) return Malformed("PROXY-Kopf: unbekannte Version");
  const unsigned command = versionCommand & 0x0FU;
  if (command > 1) return Malformed("PROXY-Kopf: unbekannter Befehl");
  const unsigned family = familyTransport >> 4U;
  const unsigned transport = familyTransport & 0x0FU;
  if (family > 3 || transport > 2) return Malformed("PROXY-Kopf: unbekannte Familie");
  if (kV2Fixed + addressLength > kProxyHeaderLimit) return Malformed("PROXY-Kopf zu lang");
  const std::size_t length = kV2Fixed + addressLength;
  // Checked before all of it has arrived: a block too short for its family is void at once.
  constexpr std::size_t kInet = 12;   // two IPv4 addresses and two ports
  constexpr std::size_t kInet6 = 36;  // two IPv6 addresses and two ports
  constexpr std::size_t kUnix = 216;  // two socket paths
  const std::array<std::size_t, 4> least{0, kInet, kInet6, kUnix};
  if (command == 1 && addressLength < least.at(family)) {
    return Malformed("PROXY-Kopf: Adressblock zu kurz");
  }
  if (bytes.size() < length) return NeedMore();
  // LOCAL: the balancer's own connection (a health check); its addresses are void.
  if (command == 0) {
    ProxyHeader local = Complete(length, std::nullopt);
    local.local = true;
    return local;
  }
  if (family == 1 || family == 2) {
    if (transport != 1) return Malformed("PROXY-Kopf: keine TCP-Verbindung");
    const std::string_view block = bytes.substr(kV2Fixed);
    if (family == 1) {
      ip::address_v4::bytes_type raw{};
      std::copy_n(block.begin(), raw.size(), raw.begin());
      return Complete(length, ip::address(ip::make_address_v4(raw)));
    }
    ip::address_v6::bytes_type raw{};
    std::copy_n(block.begin(), raw.size(), raw.begin());
    return Complete(length, ip::address(ip::make_address_v6(raw)));
  }
  // No family, or a socket path on the balancer's machine: a client the balancer cannot name.
  return Complete(length, std::nullopt);
}

}  // namespace

ProxyHeader ParseProxyHeader(std::string_view bytes) {
  if (bytes.empty()) return NeedMore();
  if (bytes.front() == kV2Signature.front()) {
    if (!Begins(bytes, kV2Signature)) return Malformed("kein PROXY-Kopf am Verbindungsanfang");
    return ParseV2(bytes);
  }
  if (!Begins(bytes, kV1Prefix)) return Malformed("kein PROXY-Kopf am Verbindungsanfang");
  if (bytes.size() <= kV1Prefix.size()) return NeedMore();
  return ParseV1(bytes);
}

}  // namespace gw::wetterdienst
