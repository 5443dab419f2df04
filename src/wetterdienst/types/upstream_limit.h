// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// One limit on the calls to Open-Meteo (calls per period), as the command line names it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gw::wetterdienst {

struct UpstreamLimit {
  std::uint64_t calls = 0;
  std::chrono::seconds period{0};
  bool operator==(const UpstreamLimit&) const = default;
};

// Open-Meteo's limits for free use.
std::vector<UpstreamLimit> FreeTierLimits();

// "600/min", "5000/h", "10000/d" (also "s" and "/30min" style multiples: "100/10s"). Throws
// std::invalid_argument with a German reason.
UpstreamLimit ParseUpstreamLimit(std::string_view text);

// "600/min" again, for the log and the help.
std::string FormatUpstreamLimit(const UpstreamLimit& limit);

// A limit's share for one of `share` instances: at least one call, so that none stands still.
std::uint64_t ShareOf(std::uint64_t calls, std::uint64_t share);

}  // namespace gw::wetterdienst
