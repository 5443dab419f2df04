// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The PROXY header as balancers send it, and what must never pass for one: each row some
// bytes at a connection's start and the verdict on them. A complete header is also read byte by
// byte, so that every beginning of it asks for more (the server reads what has arrived).
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "wetterdienst/admission/proxy_header.h"

namespace gw::wetterdienst {
namespace {

using Status = ProxyHeader::Status;
using namespace std::string_literals;

const std::string kSignature{"\r\n\r\n\0\r\nQUIT\n", 12};

// A version 2 header: command (0 LOCAL, 1 PROXY), family and transport byte, address block.
std::string V2(unsigned command, unsigned familyTransport, const std::string& block) {
  std::string header = kSignature;
  header += static_cast<char>(0x20U | command);
  header += static_cast<char>(familyTransport);
  header += static_cast<char>(block.size() >> 8U);
  header += static_cast<char>(block.size() & 0xFFU);
  return header + block;
}

std::string Bytes(std::initializer_list<unsigned> values) {
  std::string bytes;
  for (const unsigned value : values) bytes += static_cast<char>(value);
  return bytes;
}

// 192.0.2.7:40000 to 198.51.100.1:80.
const std::string kInetBlock = Bytes({192, 0, 2, 7, 198, 51, 100, 1, 0x9C, 0x40, 0, 80});
// 2001:db8::7 port 40000 to 2001:db8::1 port 80.
const std::string kInet6Block =
    Bytes({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    7,    0x20, 0x01,
           0x0d, 0xb8, 0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x9C, 0x40, 0,    80});
const std::string kRequest = "GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n";

struct HeaderCase {
  std::string name;
  std::string bytes;
  Status status;
  std::size_t length = 0;  // kComplete
  std::string source;      // kComplete: the client's address, empty for the balancer itself
  friend void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
};

HeaderCase Complete(std::string name, std::string bytes, std::size_t length, std::string source) {
  return {std::move(name), std::move(bytes), Status::kComplete, length, std::move(source)};
}
HeaderCase NeedMore(std::string name, std::string bytes) {
  return {std::move(name), std::move(bytes), Status::kNeedMore, 0, ""};
}
HeaderCase Malformed(std::string name, std::string bytes) {
  return {std::move(name), std::move(bytes), Status::kMalformed, 0, ""};
}

class ProxyHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ProxyHeaders, GetTheirVerdict) {
  const HeaderCase& c = GetParam();
  const ProxyHeader header = ParseProxyHeader(c.bytes);
  ASSERT_EQ(header.status, c.status) << header.reason;
  if (c.status == Status::kMalformed) {
    EXPECT_STRNE(header.reason, "");
    return;
  }
  if (c.status != Status::kComplete) return;
  EXPECT_EQ(header.length, c.length);
  EXPECT_EQ(header.source ? header.source->to_string() : "", c.source);
  // Every beginning of a header is one to read on from.
  for (std::size_t n = 0; n < header.length; ++n) {
    EXPECT_EQ(ParseProxyHeader(std::string_view(c.bytes).substr(0, n)).status, Status::kNeedMore)
        << "after " << n << " bytes";
  }
}

const std::string kV1 = "PROXY TCP4 192.0.2.7 198.51.100.1 40000 80\r\n";
const std::string kV1Six = "PROXY TCP6 2001:db8::7 2001:db8::1 40000 80\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ProxyHeaders,
    ::testing::Values(
        // What balancers send.
        Complete("V1Tcp4", kV1 + kRequest, kV1.size(), "192.0.2.7"),
        Complete("V1Tcp6", kV1Six, kV1Six.size(), "2001:db8::7"),
        Complete("V1Unknown", "PROXY UNKNOWN\r\n", 15, ""),
        Complete("V1UnknownWithAddresses", "PROXY UNKNOWN ::1 ::1 1 2\r\n", 27, ""),
        Complete("V1LongestLine",
                 "PROXY TCP6 ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff "
                 "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff 65535 65535\r\n",
                 104, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"),
        Complete("V2Inet", V2(1, 0x11, kInetBlock) + kRequest, 28, "192.0.2.7"),
        Complete("V2Inet6", V2(1, 0x21, kInet6Block), 52, "2001:db8::7"),
        Complete("V2LocalHealthCheck", V2(0, 0x00, ""), 16, ""),
        Complete("V2LocalWithAddresses", V2(0, 0x11, kInetBlock), 28, ""),
        Complete("V2InetWithTlvs", V2(1, 0x11, kInetBlock + Bytes({0x04, 0, 2, 0xAB, 0xCD})), 33,
                 "192.0.2.7"),
        Complete("V2Unspecified", V2(1, 0x00, ""), 16, ""),
        Complete("V2UnixSockets", V2(1, 0x31, std::string(216, '\0')), 232, ""),
        // Beginnings.
        NeedMore("Nothing", ""), NeedMore("V1Begun", "PROXY TCP4 192.0.2.7 "),
        NeedMore("V2SignatureOnly", kSignature),
        NeedMore("V2BlockBegun", V2(1, 0x11, kInetBlock).substr(0, 20)),
        // What never becomes one: an HTTP request where the header belongs, damage of every
        // field, and headers too long.
        Malformed("HttpRequest", kRequest),
        Malformed("LowerCase", "proxy TCP4 192.0.2.7 198.51.100.1 40000 80\r\n"),
        Malformed("V1LineFeedOnly", "PROXY TCP4 192.0.2.7 198.51.100.1 40000 80\n"),
        Malformed("V1UnknownLineFeedInside", "PROXY UNKNOWN a\nb\r\n"),
        Malformed("V1NoEndIn107Bytes", "PROXY UNKNOWN " + std::string(93, 'x')),
        Malformed("V1Udp", "PROXY UDP4 192.0.2.7 198.51.100.1 40000 80\r\n"),
        Malformed("V1Tcp4WithIpv6", "PROXY TCP4 2001:db8::7 2001:db8::1 40000 80\r\n"),
        Malformed("V1Tcp6WithScope", "PROXY TCP6 fe80::1%eth0 fe80::2 40000 80\r\n"),
        Malformed("V1OctetTooLarge", "PROXY TCP4 192.0.2.256 198.51.100.1 40000 80\r\n"),
        Malformed("V1PortTooLarge", "PROXY TCP4 192.0.2.7 198.51.100.1 65536 80\r\n"),
        Malformed("V1PortLeadingZero", "PROXY TCP4 192.0.2.7 198.51.100.1 040000 80\r\n"),
        Malformed("V1DoubleSpace", "PROXY TCP4  192.0.2.7 198.51.100.1 40000 80\r\n"),
        Malformed("V1FieldMissing", "PROXY TCP4 192.0.2.7 198.51.100.1 40000\r\n"),
        Malformed("V1FieldTooMany", "PROXY TCP4 192.0.2.7 198.51.100.1 40000 80 1\r\n"),
        Malformed("V2DamagedSignature", "\r\n\r\n\0\r\nQUIx"s),
        Malformed("V2Version1", V2(1, 0x11, kInetBlock).replace(12, 1, 1, '\x11')),
        Malformed("V2UnknownCommand", V2(2, 0x11, kInetBlock)),
        Malformed("V2UnknownFamily", V2(1, 0x41, kInetBlock)),
        Malformed("V2Datagram", V2(1, 0x12, kInetBlock)),
        Malformed("V2InetBlockTooShort", V2(1, 0x11, kInetBlock.substr(0, 11))),
        Malformed("V2Inet6BlockTooShort", V2(1, 0x21, kInetBlock)),
        Malformed("V2TooLong", V2(1, 0x11, std::string(kProxyHeaderLimit, '\0')))),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gw::wetterdienst
