// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A position as the service caches and asks for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace gw::wetterdienst {

// A position rounded to hundredths of a degree (about 1 km): the unit of caching and the only
// precision ever sent upstream.
struct PositionKey {
  std::int32_t latitudeHundredths = 0;   // -9000 to 9000
  std::int32_t longitudeHundredths = 0;  // -18000 to 18000
  bool operator==(const PositionKey&) const = default;
};

struct PositionKeyHash {
  std::size_t operator()(const PositionKey& key) const noexcept {
    return std::hash<std::uint64_t>{}(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.latitudeHundredths)) << 32U) |
        static_cast<std::uint32_t>(key.longitudeHundredths));
  }
};

// Hundredths of a degree as a decimal text with two places and "." ("5083" gives "50.83",
// "-5" gives "-0.05"), whatever the process's locale.
std::string FormatHundredths(std::int32_t hundredths);

}  // namespace gw::wetterdienst
