// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A header field's value, trimmed, and the tokens of a list in it.
//
// A header field's value as HTTP reads it: without the blanks (spaces and tabs) around it
// (RFC 9110, 5.5), and a list of tokens in it (RFC 9110, 5.6.1).
#pragma once

#include <cstddef>
#include <string_view>

#include "wetterdienst/http/ascii_case.h"

namespace gw::wetterdienst {

constexpr std::string_view Trimmed(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// tchar of RFC 9110, 5.6.2.
constexpr bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Whether the comma-separated list of tokens `list` (a Connection field's value, say) names
// `token`, ignoring case. Empty elements and the blanks around elements do not count; the list
// is read up to its first element that is no token and no further, so "keep-alive x, close"
// names keep-alive only.
constexpr bool ListHasToken(std::string_view list, std::string_view token) {
  bool needComma = false;
  std::size_t i = 0;
  for (;;) {
    while (i < list.size() && (list[i] == ' ' || list[i] == '\t')) ++i;
    if (i == list.size()) return false;
    if (IsTokenChar(list[i])) {
      if (needComma) return false;
      const std::size_t start = i;
      while (i < list.size() && IsTokenChar(list[i])) ++i;
      if (EqualIgnoringCase(list.substr(start, i - start), token)) return true;
      needComma = true;
    } else if (list[i] == ',') {
      needComma = false;
      ++i;
    } else {
      return false;
    }
  }
}

}  // namespace gw::wetterdienst
