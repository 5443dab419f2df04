// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/error_text.h"

namespace gw::wetterdienst {

std::string ErrorText(const boost::system::error_code& ec) {
  return ec.message();
}

}  // namespace gw::wetterdienst
