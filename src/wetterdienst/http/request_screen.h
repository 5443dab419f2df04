// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What a request may not ask (hosts, origins), screened first.
//
// Who may talk to the service, read from a request's header before anything else sees it: the
// rate limiter, the cache or the upstream. The service runs on every desktop, and every web page
// the user opens can make the browser ask http://localhost/ (an image, a no-cors fetch) and time
// the answers, or, through DNS rebinding, read them under a name of its own. Browsers mark such
// requests, and the program's own request carries none of the marks:
// - an Origin field (cross-origin fetches and forms, every preflight);
// - Sec-Fetch-Site other than "none" (cross-site, same-site, same-origin: every request a page
//   makes; "none" is a user typing the address);
// - a Host that is not a loopback name (a rebinding page's own name).
// So those get 403 or 421 and cost nothing. A site that serves its network names its host names
// (--allow-host). The same screen holds RFC 9112's rules on Host: exactly one in HTTP/1.1, and an
// absolute-form target answered as its origin form, its authority standing for the Host.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw::wetterdienst {

// What the screen needs of a request's header fields.
struct BrowserMarks {
  std::size_t hostFields = 0;
  std::string host;  // the first Host field's value
  bool origin = false;
  bool secFetchSite = false;
  std::string secFetchSiteValue;  // the first Sec-Fetch-Site field's value
};

struct ScreenRefusal {
  unsigned status = 0;
  std::string reason;  // the status line's reason phrase (ASCII)
  std::string detail;  // for the log: what the request did, never what it said
};

struct ScreenedRequest {
  std::string_view target;  // in origin form: the path and the query
  std::optional<ScreenRefusal> refusal;
};

// `target` is the request-target as received; `version` 10 or 11. `allowedHosts`: host names
// beyond the loopback ones (compared without the port, ignoring case). The result's target
// points into `target`.
ScreenedRequest ScreenRequest(std::string_view target, int version, const BrowserMarks& marks,
                              const std::vector<std::string>& allowedHosts);

// Whether `authority` ("localhost", "127.0.0.1:80", "[::1]", …) names a host this service
// answers for: a loopback name, or one of `allowedHosts`, each with or without a port.
bool IsServedAuthority(std::string_view authority, const std::vector<std::string>& allowedHosts);

}  // namespace gw::wetterdienst
