// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/upstream/upstream_budget.h"

#include <algorithm>
#include <utility>

namespace gw::wetterdienst {
namespace {

using std::chrono::milliseconds;

std::int64_t Millis(UpstreamBudget::Clock::time_point now) {
  return std::chrono::duration_cast<milliseconds>(now.time_since_epoch()).count();
}

std::int64_t PeriodMillis(const UpstreamLimit& limit) {
  return std::chrono::duration_cast<milliseconds>(limit.period).count();
}

}  // namespace

// A window whose index is not the current one counts as 0 without being reset, which lets this
// stay const; Take does the reset. The initial index -1 matches no window from the epoch on.
std::uint64_t UpstreamBudget::Used(std::size_t limit, Clock::time_point now) const {
  const Window& window = windows_.at(limit);
  return window.index == Millis(now) / PeriodMillis(limits_.at(limit)) ? window.used : 0;
}

std::optional<milliseconds> UpstreamBudget::Take(Clock::time_point now, std::uint64_t share) {
  const std::int64_t at = Millis(now);
  milliseconds wait{0};
  // Checks every limit before counting in any, so that a call one limit refuses is not charged to
  // the others.
  for (std::size_t i = 0; i < limits_.size(); ++i) {
    if (Used(i, now) >= ShareOf(limits_[i].calls, share)) {
      const std::int64_t period = PeriodMillis(limits_[i]);
      // The longest wait wins, since every full window must turn first. At 61,500 ms a one-minute
      // limit gives 60,000 - 1,500 = 58,500 ms.
      wait = std::max(wait, milliseconds(period - at % period));
    }
  }
  if (wait > milliseconds::zero()) return wait;
  for (std::size_t i = 0; i < limits_.size(); ++i) {
    const std::int64_t index = at / PeriodMillis(limits_[i]);
    Window& window = windows_[i];
    if (window.index != index) window = {index, 0};
    ++window.used;
  }
  return std::nullopt;
}

std::vector<std::uint64_t> UpstreamBudget::Left(Clock::time_point now, std::uint64_t share) const {
  std::vector<std::uint64_t> left;
  for (std::size_t i = 0; i < limits_.size(); ++i) {
    const std::uint64_t allowed = ShareOf(limits_[i].calls, share);
    // The min keeps the unsigned subtraction from wrapping: 200 allowed with 300 used gives 0.
    left.push_back(allowed - std::min(allowed, Used(i, now)));
  }
  return left;
}

}  // namespace gw::wetterdienst
