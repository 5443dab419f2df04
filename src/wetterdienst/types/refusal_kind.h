// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The kinds of Open-Meteo's refusals, as /metrics counts them (upstream_refusal.h reads them).
#pragma once

#include <cstddef>

namespace gw::wetterdienst {

enum class RefusalKind {
  kMinutely,      // 429, the minute's calls spent (or a 429 of unknown reason)
  kHourly,        // 429, the hour's
  kDaily,         // 429, the UTC day's
  kConcurrent,    // 429, too many calls at once
  kOverloaded,    // 503
  kBadRequest,    // 400
  kUnauthorized,  // 401
  kForbidden,     // 403
  kOther,         // any other status but 200
};
inline constexpr std::size_t kRefusalKinds = 9;

// The name /metrics gives the kind ("minutely", "bad_request") and the status it stands for.
[[nodiscard]] const char* RefusalKindName(RefusalKind kind);
[[nodiscard]] const char* RefusalKindStatus(RefusalKind kind);

}  // namespace gw::wetterdienst
