// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Any request-target, Host and browser marks a client sends: the screen refuses with 400, 403
// or 421 and a short ASCII reason, or passes a target that is the request's own (or the path of
// its absolute form), never crashes; a request it passes names a loopback host or none at all,
// and carries no mark of a web page.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "wetterdienst/http/field_value.h"
#include "wetterdienst/http/request_screen.h"

namespace {

// The input's texts, split at newlines: target, Host, Sec-Fetch-Site.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (lines.size() < 3) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    lines.push_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gw::wetterdienst;
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::vector<std::string_view> lines =
      Lines({reinterpret_cast<const char*>(data + 1), size - 1});
  BrowserMarks marks;
  marks.hostFields = flags & 3U;
  marks.host = lines[1];
  marks.origin = (flags & 4U) != 0;
  marks.secFetchSite = (flags & 8U) != 0;
  marks.secFetchSiteValue = lines[2];
  const int version = (flags & 16U) != 0 ? 10 : 11;
  const std::string_view target = lines[0];

  const ScreenedRequest screened = ScreenRequest(target, version, marks, {});
  if (screened.refusal) {
    const unsigned status = screened.refusal->status;
    FUZZ_CHECK(status == 400 || status == 403 || status == 421);
    FUZZ_CHECK(!screened.refusal->reason.empty() && screened.refusal->reason.size() < 64);
    for (const char c : screened.refusal->reason) FUZZ_CHECK(c >= 0x20 && c < 0x7F);
    return 0;
  }
  FUZZ_CHECK(!marks.origin);
  FUZZ_CHECK(marks.hostFields <= 1);
  FUZZ_CHECK(screened.target == "/" ||
             (target.size() >= screened.target.size() &&
              target.substr(target.size() - screened.target.size()) == screened.target));
  if (marks.hostFields == 1 && !target.empty() && target.front() == '/') {
    FUZZ_CHECK(IsServedAuthority(Trimmed(marks.host), {}));
  }
  return 0;
}
