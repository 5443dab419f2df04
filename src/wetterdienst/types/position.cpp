// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/types/position.h"

#include <cstdlib>

namespace gw::wetterdienst {

// Builds the text from integer digits, with the sign taken separately because -5 / 100 is 0 and
// would lose it: -1234 gives "-", "12", ".", "3", "4".
std::string FormatHundredths(std::int32_t hundredths) {
  // Widened first, since the smallest int32 has no positive counterpart in 32 bits.
  const std::int64_t magnitude = std::abs(static_cast<std::int64_t>(hundredths));
  std::string text = hundredths < 0 ? "-" : "";
  text += std::to_string(magnitude / 100);
  text += '.';
  text += static_cast<char>('0' + magnitude % 100 / 10);
  text += static_cast<char>('0' + magnitude % 10);
  return text;
}

}  // namespace gw::wetterdienst
