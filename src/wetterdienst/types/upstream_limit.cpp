// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/types/upstream_limit.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>

namespace gw::wetterdienst {
namespace {

using std::chrono::seconds;

// Reads and writes limits such as "600/min" and divides a limit's calls among instances. Parsing
// takes the count, then an optional multiple, then the unit. A parsed limit has 1 to 1,000,000,000
// calls and a period of one second to 31 days; formatting picks the largest unit that divides the
// period, so "60/120s" comes back as "60/2min".
constexpr std::uint64_t kMostCalls = 1'000'000'000;
constexpr seconds kLongestPeriod{31 * 86'400};

}  // namespace

std::vector<UpstreamLimit> FreeTierLimits() {
  return {{600, std::chrono::minutes(1)},
          {5000, std::chrono::hours(1)},
          {10000, std::chrono::hours(24)}};
}

UpstreamLimit ParseUpstreamLimit(std::string_view text) {
  // Always throws; the return type only lets callers write "return refuse()" wherever a limit is
  // due.
  const auto refuse = [&text]() -> UpstreamLimit {
    throw std::invalid_argument(
        "--upstream-limit muss ANZAHL/ZEITRAUM sein (etwa 600/min, 5000/h, "
        "10000/d), nicht: " +
        std::string(text));
  };
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return refuse();
  const std::string_view count = text.substr(0, slash);
  std::string_view period = text.substr(slash + 1);
  UpstreamLimit limit;
  const auto read = std::from_chars(count.data(), count.data() + count.size(), limit.calls);
  if (count.empty() || read.ec != std::errc{} || read.ptr != count.data() + count.size() ||
      limit.calls < 1 || limit.calls > kMostCalls) {
    return refuse();
  }
  // A multiple before the unit: "10s", "15min"; none is one.
  std::uint64_t multiple = 1;
  const auto* const digits =
      std::find_if(period.begin(), period.end(), [](char c) { return c < '0' || c > '9'; });
  if (digits != period.begin()) {
    const auto multipleRead = std::from_chars(period.data(), &*digits, multiple);
    if (multipleRead.ec != std::errc{} || multiple < 1) return refuse();
    period.remove_prefix(static_cast<std::size_t>(digits - period.begin()));
  }
  constexpr std::array<std::pair<std::string_view, std::int64_t>, 4> kUnits{
      {{"s", 1}, {"min", 60}, {"h", 3600}, {"d", 86'400}}};
  const auto* const unit = std::find_if(kUnits.begin(), kUnits.end(),
                                        [period](const auto& u) { return u.first == period; });
  // The multiple is bounded before it is multiplied, so the product cannot overflow: at most
  // 2,678,400 * 86,400 = 231,413,760,000 seconds.
  if (unit == kUnits.end() || multiple > static_cast<std::uint64_t>(kLongestPeriod.count())) {
    return refuse();
  }
  limit.period = seconds(static_cast<std::int64_t>(multiple) * unit->second);
  // The bound above ignores the unit: "40d" passes it with 40, but its 3,456,000 seconds exceed
  // the 2,678,400 of 31 days.
  if (limit.period > kLongestPeriod) return refuse();
  return limit;
}

std::string FormatUpstreamLimit(const UpstreamLimit& limit) {
  const std::int64_t s = limit.period.count();
  std::string period;
  // Largest unit first, whole multiples only: 86,400 gives "d", 5400 is no whole number of hours
  // and gives "90min".
  if (s % 86'400 == 0) {
    period = s == 86'400 ? "d" : std::to_string(s / 86'400) + "d";
  } else if (s % 3600 == 0) {
    period = s == 3600 ? "h" : std::to_string(s / 3600) + "h";
  } else if (s % 60 == 0) {
    period = s == 60 ? "min" : std::to_string(s / 60) + "min";
  } else {
    period = s == 1 ? "s" : std::to_string(s) + "s";
  }
  return std::to_string(limit.calls) + "/" + period;
}

std::uint64_t ShareOf(std::uint64_t calls, std::uint64_t share) {
  // Rounds down: 600 calls among 7 give 85 each. 3 among 8 would give 0 and are raised to 1, so
  // the shares can then add up to more than the limit. A share of 0 counts as 1, which avoids
  // dividing by zero.
  return std::max<std::uint64_t>(1, calls / std::max<std::uint64_t>(1, share));
}

}  // namespace gw::wetterdienst
