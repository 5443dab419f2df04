// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "form/window_table.h"

#include <algorithm>

namespace gw::form {

// Searches the control table front to back, case-sensitively; a static_assert keeps its names
// unique, so the first match is the only one.
const ControlRow* RowNamed(std::string_view objectName) {
  const auto* row = std::find_if(kControls.begin(), kControls.end(),
                                 [&](const ControlRow& r) { return r.objectName == objectName; });
  // Null also for kWindowObjectName, which no row may carry.
  return row != kControls.end() ? row : nullptr;
}

}  // namespace gw::form
