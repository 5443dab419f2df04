// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/http/answer.h"

namespace gw::wetterdienst {

Answer Refusal(unsigned status, std::string reason) {
  std::string body = reason + "\n";
  return {status, std::move(reason), kPlainText, std::move(body), {}};
}

}  // namespace gw::wetterdienst
