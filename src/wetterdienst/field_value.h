// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A header field's value as HTTP reads it: without the blanks (spaces and tabs) around it
// (RFC 9110, 5.5).
#pragma once

#include <string_view>

namespace gw::wetterdienst {

constexpr std::string_view Trimmed(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace gw::wetterdienst
