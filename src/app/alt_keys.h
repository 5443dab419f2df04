// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Alt with a letter, a digit or a sign types nothing into a field, as in Windows' edit
// controls and GTK's entries. Qt's line edits take a key's text whatever Alt says, so on X11
// Alt+E over a selected "30" would put "e" there, and the window would show 0 °C. The key
// is dropped there (a shortcut or mnemonic it stands for has been handled before it reached
// the field). AltGr's characters still go in: X11 reports AltGr as a level shift, not as Alt, and
// Windows as Ctrl+Alt, which is left alone; so are Alt's keys without text (Alt+Down opens the
// list).
#pragma once

class QKeyEvent;
class QWidget;

namespace gw::app {

// Alt (without Ctrl) with a key that has printable text.
bool AltWouldType(const QKeyEvent& key);

// From now on, Alt with a printable key types nothing into `field`.
void KeepAltFromTyping(QWidget& field);

}  // namespace gw::app
