// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/upstream/upstream_refusal.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

namespace gw::wetterdienst {
namespace {

using std::chrono::milliseconds;

// Open-Meteo's error bodies are a line of JSON; anything much larger is no such body, and is
// not parsed at all.
constexpr std::size_t kLargestErrorBody = 4096;

// True for the bytes 0x80 to 0xBF, which never begin a UTF-8 character.
bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0U) == 0x80U;
}

}  // namespace

std::string RefusalReason(std::string_view body, std::string_view secret) {
  if (body.size() > kLargestErrorBody) return {};
  // The parser checks the text's UTF-8, so that what is kept is valid UTF-8.
  const nlohmann::json reply = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, text that does not parse gives a discarded value, which is no object
  // either, so bad JSON also ends here.
  if (!reply.is_object()) return {};
  const auto reason = reply.find("reason");
  if (reason == reply.end() || !reason->is_string()) return {};
  const auto& text = reason->get_ref<const std::string&>();
  std::string kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20U || byte == 0x7FU) continue;
    // C1 controls (U+0080 to U+009F): 0xC2 0x80..0x9F in UTF-8.
    if (byte == 0xC2U && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9FU &&
        IsContinuation(static_cast<unsigned char>(text[i + 1]))) {
      // Skips the second byte, the loop's own step the first: 0xC2 0x85 goes whole, while 0xC2
      // 0xA0 is kept.
      ++i;
      continue;
    }
    kept += static_cast<char>(byte);
  }
  // An empty secret would be found at every position, and the loop would insert stars without end.
  if (!secret.empty()) {
    // Runs after the control characters are gone, so one inside the secret cannot hide it, and
    // before the cut, which could leave part of it unmatched.
    for (std::size_t at = kept.find(secret); at != std::string::npos; at = kept.find(secret, at)) {
      kept.replace(at, secret.size(), "***");
    }
  }
  if (kept.size() > kLongestReason) {
    // kept[cut] is the first byte to drop. If it continues a character, the cut moves back to that
    // character's lead byte: a two-byte character at 199 and 200 moves it from 200 to 199.
    std::size_t cut = kLongestReason;
    while (cut > 0 && IsContinuation(static_cast<unsigned char>(kept[cut]))) --cut;
    kept.resize(cut);
    kept += "…";
  }
  return kept;
}

// The status decides first; the reason counts only for a 429, by its case-sensitive beginning.
RefusalKind KindOfRefusal(long status, std::string_view reason) {
  switch (status) {
    case 429:
      if (reason.starts_with("Hourly ")) return RefusalKind::kHourly;
      if (reason.starts_with("Daily ")) return RefusalKind::kDaily;
      if (reason.starts_with("Too many concurrent")) return RefusalKind::kConcurrent;
      return RefusalKind::kMinutely;  // "Minutely ...", and every reason not known
    case 503:
      return RefusalKind::kOverloaded;
    case 400:
      return RefusalKind::kBadRequest;
    case 401:
      return RefusalKind::kUnauthorized;
    case 403:
      return RefusalKind::kForbidden;
    default:
      return RefusalKind::kOther;
  }
}

std::optional<std::chrono::seconds> WindowOf(RefusalKind kind) {
  switch (kind) {
    case RefusalKind::kMinutely:
      return std::chrono::minutes(1);
    case RefusalKind::kHourly:
      return std::chrono::hours(1);
    case RefusalKind::kDaily:
      return std::chrono::hours(24);
    default:
      return std::nullopt;
  }
}

// Rounds down to the window's start, then adds its length and the margin. For a minute at 125,000
// ms: start 120,000, end 180,000, result 182,000.
std::chrono::system_clock::time_point WindowEnd(std::chrono::seconds period,
                                                std::chrono::system_clock::time_point now) {
  const auto since = std::chrono::duration_cast<milliseconds>(now.time_since_epoch());
  const milliseconds length = period;
  const milliseconds start = since - since % length;
  return std::chrono::system_clock::time_point(start + length + kWindowMargin);
}

// Takes the longer of two waits, each on its own clock: window ends follow the wall clock, while
// pauses use the steady one, so setting the system's time does not change them. Rounding up keeps
// a last fraction of a millisecond from reading as open.
std::optional<milliseconds> UpstreamGate::Closed(Wall::time_point wall,
                                                 Steady::time_point steady) const {
  milliseconds wait{0};
  if (closedUntil_ > wall) {
    wait = std::chrono::ceil<milliseconds>(closedUntil_ - wall);
  }
  if (pausedUntil_ > steady) {
    wait = std::max(wait, std::chrono::ceil<milliseconds>(pausedUntil_ - steady));
  }
  if (wait <= milliseconds::zero()) return std::nullopt;
  return wait;
}

void UpstreamGate::CloseUntil(Wall::time_point end) {
  closedUntil_ = std::max(closedUntil_, end);
}

// Tells of the 429 window alone; a pause may still keep Closed from opening.
std::optional<UpstreamGate::Wall::time_point> UpstreamGate::ClosedUntil(
    Wall::time_point wall) const {
  if (closedUntil_ <= wall) return std::nullopt;
  return closedUntil_;
}

// Returns the pause begun now and doubles the one kept for next time: 1, 2, 4, 8, 16, 32, then 60
// s each time. Succeeded resets only that next length, not a pause already running.
milliseconds UpstreamGate::Pause(Steady::time_point steady) {
  const milliseconds pause = nextPause_;
  pausedUntil_ = std::max(pausedUntil_, steady + pause);
  nextPause_ = std::min(nextPause_ * 2, kLongestPause);
  return pause;
}

}  // namespace gw::wetterdienst
