// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "scale_list.h"

#include <QLineEdit>
#include <QWheelEvent>

#include "alt_keys.h"
#include "field_accessible.h"
#include "key_events.h"

namespace gw::app {

ScaleList::ScaleList(QWidget* parent) : QComboBox(parent) {
  // Our own line edit, so that our reaction to the end of an edit is connected before the
  // combo box's own: Qt selects an entry whose text was typed exactly when the edit ends
  // (Enter, focus leaving), and that is no pick by the user.
  auto* edit = new QLineEdit(this);
  KeepAltFromTyping(*edit);
  // The text as the fields' is, read whole by a screen reader.
  MakeAccessible(*edit, nullptr);
  connect(edit, &QLineEdit::editingFinished, this, [this] { finishingEdit_ = true; });
  setLineEdit(edit);
  connect(edit, &QLineEdit::editingFinished, this, [this] { finishingEdit_ = false; });

  setCompleter(nullptr);
  setInsertPolicy(QComboBox::NoInsert);
  // Focus by Tab and click only. Qt gives a combo box the wheel focus as well, so a real wheel
  // turn over the list would take the keyboard focus from the field being typed in, and the
  // next keys would edit the list's text.
  setFocusPolicy(Qt::StrongFocus);
  setMaxVisibleItems(8);

  connect(edit, &QLineEdit::textEdited, this, [this] {
    itemIndex_ = -1;
    emit selectionShown();
    emit changedByUser();
  });
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (finishingEdit_) return;
    itemIndex_ = index;
    emit selectionShown();
    emit changedByUser();
  });
}

void ScaleList::focusInEvent(QFocusEvent* event) {
  QComboBox::focusInEvent(event);
  // A click into the text puts the cursor there right after, as it does on Windows.
  if (!beenFocused_) SelectAllOnFocus(*lineEdit());
  beenFocused_ = true;
}

void ScaleList::focusOutEvent(QFocusEvent* event) {
  // The list hands the focus-out on to its text, which drops its selection: no change a screen
  // reader should speak while the user moves on.
  const SelectionUnreported unreported(*lineEdit());
  QComboBox::focusOutEvent(event);
}

void ScaleList::keyPressEvent(QKeyEvent* event) {
  // The list hands keys on to its text by calling the text's handler itself, past any filter.
  if (AltWouldType(*event)) {
    event->ignore();
    return;
  }
  // Up and Down (and the page keys, which Qt treats alike) without Alt or Ctrl, which open the
  // list or complete the text.
  const bool plain = Unmodified(*event);
  int step = 0;
  if (plain && (event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp)) step = -1;
  if (plain && (event->key() == Qt::Key_Down || event->key() == Qt::Key_PageDown)) step = 1;
  if (step == 0) {
    QComboBox::keyPressEvent(event);
    return;
  }
  event->accept();
  // From no entry, Down picks the first and Up picks nothing.
  PickByKey(itemIndex_ < 0 ? (step > 0 ? 0 : -1) : itemIndex_ + step);
}

void ScaleList::PickByKey(int index) {
  if (index < 0 || index >= count() || index == itemIndex_) return;
  itemIndex_ = index;
  setCurrentIndex(index);
  ShowText({});
  SelectEntryText();
  emit selectionShown();
  emit changedByUser();
}

void ScaleList::wheelEvent(QWheelEvent* event) {
  event->ignore();
}

void ScaleList::ShowText(const QString& typed) {
  // QComboBox rewrites its text whenever the entry under its own current index changes; the
  // list shows the selected entry, or with none selected what the user typed.
  const QString shown = itemIndex_ >= 0 ? itemText(itemIndex_) : typed;
  if (lineEdit()->text() != shown) lineEdit()->setText(shown);
}

void ScaleList::SelectEntryText() {
  if (itemIndex_ >= 0 && hasFocus()) lineEdit()->selectAll();
}

void ScaleList::SetItemIndex(int i) {
  if (i == itemIndex_) return;
  const QString typed = lineEdit()->text();
  if (i >= 0 && i < count()) {
    itemIndex_ = i;
    setCurrentIndex(i);
  } else {
    itemIndex_ = -1;
  }
  ShowText(typed);
  SelectEntryText();
  emit selectionShown();
}

void ScaleList::AppendItem(const QString& text) {
  const QString typed = lineEdit()->text();
  addItem(text);
  ShowText(typed);
}

void ScaleList::SetItemText(int i, const QString& text) {
  const QString typed = lineEdit()->text();
  setItemText(i, text);
  ShowText(typed);
  if (i == itemIndex_) emit selectionShown();
}

void ScaleList::DeleteItem(int i) {
  if (i < 0 || i >= count()) return;
  const QString typed = lineEdit()->text();
  removeItem(i);
  if (i == itemIndex_) {
    itemIndex_ = -1;
  } else if (i < itemIndex_) {
    --itemIndex_;
  }
  ShowText(typed);
  emit selectionShown();
}

}  // namespace gw::app
