// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/http/request_screen.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "wetterdienst/http/ascii_case.h"
#include "wetterdienst/http/field_value.h"

namespace gw::wetterdienst {
namespace {

// The host of an authority without its port: "[::1]:80" → "[::1]", "localhost:" → "localhost";
// nullopt for a port that is not all digits (or too long to be one).
std::optional<std::string_view> HostOf(std::string_view authority) {
  std::size_t hostEnd = authority.size();
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    hostEnd = close + 1;
    if (hostEnd < authority.size() && authority[hostEnd] != ':') return std::nullopt;
  } else {
    hostEnd = std::min(authority.find(':'), authority.size());
  }
  const std::string_view port = authority.substr(std::min(hostEnd + 1, authority.size()));
  if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
      })) {
    return std::nullopt;
  }
  return authority.substr(0, hostEnd);
}

// An absolute-form target split into its authority and its origin form; nullopt for one that is
// not "http://" or "https://" with an authority and no userinfo.
struct AbsoluteTarget {
  std::string_view authority;
  std::string_view originForm;  // empty when the path is empty: that is "/"
};
std::optional<AbsoluteTarget> SplitAbsolute(std::string_view target) {
  constexpr std::array<std::string_view, 2> kSchemes{"http://", "https://"};
  for (const std::string_view scheme : kSchemes) {
    if (target.size() < scheme.size() ||
        !EqualIgnoringCase(target.substr(0, scheme.size()), scheme)) {
      continue;
    }
    const std::string_view rest = target.substr(scheme.size());
    const std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
    const std::string_view authority = rest.substr(0, end);
    // Userinfo in an http URI is deprecated and a known way to mislead (RFC 9110, 4.2.4).
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
    return AbsoluteTarget{authority, rest.substr(end)};
  }
  return std::nullopt;
}

constexpr std::array<std::string_view, 3> kLoopbackHosts{"localhost", "127.0.0.1", "[::1]"};

}  // namespace

bool IsServedAuthority(std::string_view authority, const std::vector<std::string>& allowedHosts) {
  const auto host = HostOf(authority);
  if (!host || host->empty()) return false;
  const auto names = [&](std::string_view name) { return EqualIgnoringCase(*host, name); };
  return std::any_of(kLoopbackHosts.begin(), kLoopbackHosts.end(), names) ||
         std::any_of(allowedHosts.begin(), allowedHosts.end(), names);
}

ScreenedRequest ScreenRequest(std::string_view target, int version, const BrowserMarks& marks,
                              const std::vector<std::string>& allowedHosts) {
  ScreenedRequest screened{target, std::nullopt};
  const auto refuse = [&](unsigned status, std::string reason, std::string detail) {
    screened.refusal = ScreenRefusal{status, std::move(reason), std::move(detail)};
    return screened;
  };
  // RFC 9112, 3.2: a server responds 400 to an HTTP/1.1 request without a Host field, and to
  // any request with more than one.
  if (marks.hostFields > 1 || (marks.hostFields == 0 && version >= 11)) {
    return refuse(400, "Host-Feld fehlt oder steht mehrfach",
                  std::to_string(marks.hostFields) + " Host-Felder");
  }
  std::optional<std::string_view> authority;
  if (marks.hostFields == 1) authority = Trimmed(marks.host);
  // "*" (OPTIONS) goes on as it is, to be refused as any unknown path.
  if (!target.empty() && target.front() != '/' && target != "*") {
    // RFC 9112, 3.2.2: the authority of an absolute-form target stands for the Host field.
    const auto absolute = SplitAbsolute(target);
    if (!absolute) return refuse(400, "Fehlerhafte HTTP-Anfrage", "Ziel in unbekannter Form");
    authority = absolute->authority;
    screened.target = absolute->originForm.empty() ? std::string_view("/") : absolute->originForm;
  }
  // A request without a Host field (HTTP/1.0) names no host at all: no browser sends one.
  if (authority && !HostOf(*authority)) {
    return refuse(400, "Fehlerhafte HTTP-Anfrage", "Host mit fehlerhaftem Port");
  }
  if (authority && !IsServedAuthority(*authority, allowedHosts)) {
    return refuse(421, "Host wird hier nicht bedient", "Host ist kein Name dieses Rechners");
  }
  if (marks.origin) {
    return refuse(403, "Anfragen von Webseiten sind nicht erlaubt", "Origin-Feld einer Webseite");
  }
  if (marks.secFetchSite && !EqualIgnoringCase(Trimmed(marks.secFetchSiteValue), "none")) {
    return refuse(403, "Anfragen von Webseiten sind nicht erlaubt",
                  "Sec-Fetch-Site einer Webseite");
  }
  return screened;
}

}  // namespace gw::wetterdienst
