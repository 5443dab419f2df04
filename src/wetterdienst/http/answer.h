// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The answer to one request, as the HTTP server writes it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace gw::wetterdienst {

inline constexpr char kPlainText[] = "text/plain; charset=utf-8";

struct Answer {
  unsigned status = 200;
  // German, in UTF-8; the status line carries it in Windows-1252, as the program reads it and
  // shows it to its user.
  std::string reason;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // beyond the usual ones
};

// The answer for a request the server refuses by itself, with this status.
Answer Refusal(unsigned status, std::string reason);

}  // namespace gw::wetterdienst
