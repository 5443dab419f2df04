// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Any bytes at the start of a connection from a trusted balancer: the PROXY header's parser
// must never crash nor read past them, and its verdicts must not depend on how the bytes
// arrived. A complete header stays complete with whatever follows, and is the same header when
// cut off at its end; one beginning shorter asks for more; a malformed start stays malformed
// with more bytes after it. A client's address, written again as version 1's line, is read as
// the same address.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "wetterdienst/admission/proxy_header.h"

namespace {

using gw::wetterdienst::ParseProxyHeader;
using gw::wetterdienst::ProxyHeader;
using Status = ProxyHeader::Status;

bool Same(const ProxyHeader& a, const ProxyHeader& b) {
  return a.status == b.status && a.length == b.length && a.source == b.source && a.local == b.local;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ProxyHeader header = ParseProxyHeader(bytes);
  const std::string more = std::string(bytes) + "GET / HTTP/1.1\r\n\r\n";
  switch (header.status) {
    case Status::kMalformed:
      FUZZ_CHECK(header.reason != nullptr && header.reason[0] != '\0');
      FUZZ_CHECK(ParseProxyHeader(more).status == Status::kMalformed);
      break;
    case Status::kNeedMore:
      FUZZ_CHECK(size < gw::wetterdienst::kProxyHeaderLimit);
      break;
    case Status::kComplete: {
      FUZZ_CHECK(header.length > 0 && header.length <= size);
      FUZZ_CHECK(header.length <= gw::wetterdienst::kProxyHeaderLimit);
      FUZZ_CHECK(!header.local || !header.source);
      FUZZ_CHECK(Same(ParseProxyHeader(bytes.substr(0, header.length)), header));
      FUZZ_CHECK(Same(ParseProxyHeader(more), header));
      FUZZ_CHECK(ParseProxyHeader(bytes.substr(0, header.length - 1)).status == Status::kNeedMore);
      if (header.source) {
        const bool v6 = header.source->is_v6();
        const std::string line = std::string("PROXY ") + (v6 ? "TCP6 " : "TCP4 ") +
                                 header.source->to_string() + " " + header.source->to_string() +
                                 " 1 2\r\n";
        const ProxyHeader again = ParseProxyHeader(line);
        FUZZ_CHECK(again.status == Status::kComplete && again.source == header.source);
      }
      break;
    }
  }
  return 0;
}
