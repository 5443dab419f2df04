// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's texts are UTF-8 std::strings on the model's side and QStrings on Qt's.
#pragma once

#include <QString>
#include <string_view>

namespace gw::app {

inline QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace gw::app
