// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// System and library errors as log text.
//
// The text of a system or library error for the log, in UTF-8 as every other line. On Windows
// the system's own text comes in the user's language (German on a German Windows); Boost.System
// 1.74 reads it in the ANSI code page (FormatMessageA), whose umlauts are no UTF-8, so every
// system text that reaches the log goes through here rather than through message() or what().
#pragma once

#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>
#include <exception>
#include <string>

namespace gw::wetterdienst {

std::string ErrorText(const boost::system::error_code& ec);

// What failed ("bind") and why: the exception's text with the system's text written anew.
std::string ErrorText(const boost::system::system_error& error);

// Any exception's text; a boost::system::system_error's as above.
std::string ExceptionText(const std::exception& error);

}  // namespace gw::wetterdienst
