// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the window's own key handling (spin fields, scale list, push button) counts as a plain
// key press.
#pragma once

#include <QKeyEvent>

namespace gw::app {

// No Shift, Ctrl, Alt or Meta; keypad keys count as plain keys, so Up on the number pad steps
// like Up and the keypad's Enter clicks like Return.
inline bool Unmodified(const QKeyEvent& key) {
  return (key.modifiers() | Qt::KeypadModifier) == Qt::KeypadModifier;
}

}  // namespace gw::app
