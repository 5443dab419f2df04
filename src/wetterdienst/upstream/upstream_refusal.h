// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What Open-Meteo's refusals mean for the calls after them.
//
// What Open-Meteo's refusals mean for the calls after them. Open-Meteo answers a refusal with a
// JSON body {"error": true, "reason": "..."} and no Retry-After:
//   429 "Minutely API request limit exceeded. Please try again in one minute." (and "Hourly
//       ...", "Daily ..."): the address's calls in that window of the UTC clock are spent.
//       Open-Meteo counts every call it refuses as well, so asking again before the window ends
//       only makes the next window shorter: no call is made until it ends (UpstreamGate).
//   429 "Too many concurrent requests": more calls from the address at once than it admits
//       (one running, four waiting); it says nothing of the windows, so only a short pause.
//   503 "The service is overloaded": a short pause that grows while it lasts.
//   400, 401, 403: the call itself is refused (a bad parameter, a missing or invalid key); the
//       reason is logged and counted.
// A 429 whose reason is none of the three windows' (another text, no JSON, a proxy's 429) is
// taken for the shortest window, the minute: a guess that costs at most a minute's calls, where
// asking on would cost more of a window that may really be spent.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "wetterdienst/types/refusal_kind.h"

namespace gw::wetterdienst {

// The longest reason kept from a reply, in bytes.
inline constexpr std::size_t kLongestReason = 200;

// The "reason" of Open-Meteo's error body, fit for one log line: only from a JSON object of at
// most a few KiB, control characters left out, `secret` (the API key, which a reason may
// repeat) cut out as "***", and then at most kLongestReason bytes (cut between UTF-8
// characters). Empty when there is none.
[[nodiscard]] std::string RefusalReason(std::string_view body, std::string_view secret = {});

// What a reply of `status` (not 200) with `reason` means.
[[nodiscard]] RefusalKind KindOfRefusal(long status, std::string_view reason);

// The length of the window a 429 of this kind spends: a minute, an hour, a day; nothing for
// the other kinds.
[[nodiscard]] std::optional<std::chrono::seconds> WindowOf(RefusalKind kind);

// Open-Meteo resets its counters by a timer that runs up to a second after the window's turn,
// and its clock and this one may differ a little: the service asks again only this long after
// the window's end.
inline constexpr std::chrono::seconds kWindowMargin{2};

// When the window of `period` that holds `now` ends, as Open-Meteo counts its windows (by the
// UTC clock, from the epoch: minutes, hours, days), with kWindowMargin added.
[[nodiscard]] std::chrono::system_clock::time_point WindowEnd(
    std::chrono::seconds period, std::chrono::system_clock::time_point now);

// When the service may call Open-Meteo again after its refusals: after a 429's window, and
// after a pause that starts at a second for a 503 (or a 429 for too many calls at once),
// doubles with each one up to a minute, and is forgotten with the first call that works.
// Not thread-safe: one thread drives it.
class UpstreamGate {
 public:
  using Wall = std::chrono::system_clock;
  using Steady = std::chrono::steady_clock;

  static constexpr std::chrono::milliseconds kFirstPause{1'000};
  static constexpr std::chrono::milliseconds kLongestPause{60'000};

  // How long no call may be made from now on; nothing when one may.
  [[nodiscard]] std::optional<std::chrono::milliseconds> Closed(Wall::time_point wall,
                                                                Steady::time_point steady) const;
  // Until a 429's window ends (an earlier end than one known already changes nothing).
  void CloseUntil(Wall::time_point end);
  // The window's end known here, if it is still ahead.
  [[nodiscard]] std::optional<Wall::time_point> ClosedUntil(Wall::time_point wall) const;
  // A 503: the pause that starts now, longer than the last one.
  std::chrono::milliseconds Pause(Steady::time_point steady);
  // A call that worked: the next 503 pauses for kFirstPause again.
  void Succeeded() { nextPause_ = kFirstPause; }

 private:
  Wall::time_point closedUntil_{};
  Steady::time_point pausedUntil_{};
  std::chrono::milliseconds nextPause_ = kFirstPause;
};

}  // namespace gw::wetterdienst
