// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The text fields as a screen reader meets them, through an accessible interface of our own in
// place of Qt's QAccessibleLineEdit:
//  - a field's text is one run of text attributes, from its start to its end. Qt 6.4 answers
//    every attribute query of a line edit with an empty run at the offset asked (start = end),
//    and Orca builds the line it reads from those runs, so it read a field's value without its
//    last character ("3" for "30"; docs/upstream/qt-accessible-text-attributes.md);
//  - a field with spin arrows is a spin button with a value (its number, in the arrows' range),
//    and every change of its text, typed or stepped, is reported as a change of that value,
//    which Orca speaks: a screen reader ignores the text events of a spin button;
//  - where a screen reader listens, Tab into a field selects its text only after Qt has reported
//    the focus: Qt selects first, and Orca read the selection of a field it had not yet seen,
//    then the field once more;
//  - the selection that entering or leaving a field makes or drops is not reported;
//  - a notice is spoken once the keys rest.
#pragma once

class QLabel;
class QLineEdit;
class QObject;
class QString;

namespace gw::app {

class SpinButtons;

// Gives `field` the window's accessible interface for as long as it lives; `spin`, the field's
// arrows, makes it a spin button.
void MakeAccessible(QLineEdit& field, SpinButtons* spin);

// Makes `label`, which never shows, a notification for screen readers: Qt 6.4 has no
// announcement, and the name and description changes it reports carry no text, so Orca speaks
// neither. A notification it speaks when it shows.
void MakeNotice(QLabel& label);
// Has a screen reader speak `text` through `notice` once the keys rest, the last text asked for;
// the notice shows for no paint.
void Announce(QLabel& notice, const QString& text);

// While it lives, the changes of `field`'s selection are not reported to screen readers: those
// that come with the focus, which no user asked for. Leaving a field, Qt's line edit drops its
// selection while a screen reader still has the field as its focus, and Orca said "Text ist
// nicht mehr ausgewählt." instead of the next field; a Windows edit control keeps it, unseen.
class SelectionUnreported {
 public:
  explicit SelectionUnreported(const QLineEdit& field);
  ~SelectionUnreported();
  SelectionUnreported(const SelectionUnreported&) = delete;
  SelectionUnreported& operator=(const SelectionUnreported&) = delete;

 private:
  const QObject* before_;  // the field of an enclosing one
};

// Selects the whole text of `field`, which has just got the focus: at once, or where a screen
// reader listens right after Qt's report of the focus, so that the reader meets the field before
// its selection.
void SelectAllOnFocus(QLineEdit& field);

}  // namespace gw::app
