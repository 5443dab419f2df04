// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The text of a system or library error for the log, in UTF-8 as every other line.
#pragma once

#include <boost/system/error_code.hpp>
#include <string>

namespace gw::wetterdienst {

std::string ErrorText(const boost::system::error_code& ec);

}  // namespace gw::wetterdienst
