// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's two dialog boxes: the plain message of ShowMessage and the error box that
// reports an exception which ended a handler. Both are modal, titled with the program's name,
// centred on the screen, their text wrapped at word boundaries to at most half the screen's
// width, and closed with their single OK button, by Enter or by Escape.
#pragma once

#include <QString>
#include <string>
#include <string_view>

class QWidget;

namespace gw::app {

// An error message as the error box shows it: a "." is appended when the last byte sorts
// after "." (a letter, a digit, the last byte of a non-ASCII character), so messages ending
// in ".", "!", ")" or a blank stay as they are, and so does an empty one.
std::string WithFinalPeriod(std::string_view message);

// Both return once the user has closed the box.
void ShowMessageBox(QWidget* parent, const QString& text);
void ShowErrorBox(QWidget* parent, std::string_view message);

}  // namespace gw::app
