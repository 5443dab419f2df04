// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The scale list: an editable combo box that reports the selection the way the
// handlers rely on it, which is not QComboBox's own bookkeeping:
//  - the selected index is kept here: typing into the text makes it -1 (QComboBox keeps its
//    old index), a pick sets it, and setting it by program raises nothing;
//  - the text part shows the selected entry or, with none selected, what the user typed; no
//    change of the entries overwrites typed text;
//  - the entries are exactly those the program put there (Enter appends nothing), and an edit
//    that ends on an entry's exact text is no pick;
//  - the entries change only by a pick, the arrow keys (which move from the selection the
//    handlers see, so from none Down picks the first) and typing; the mouse wheel over the
//    list does nothing, as over the value fields, and does not take the focus either;
//  - as a Windows combo box does, the text is selected when the list first gets the focus
//    and whenever an entry is selected while it has the focus, so that typing replaces it.
#pragma once

#include <QComboBox>

namespace gw::app {

class ScaleList final : public QComboBox {
  Q_OBJECT

 public:
  explicit ScaleList(QWidget* parent);

  // The selected entry as the handlers see it, -1 for none.
  [[nodiscard]] int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int i);
  void AppendItem(const QString& text);
  void SetItemText(int i, const QString& text);
  void DeleteItem(int i);

 signals:
  // The user picked an entry or edited the text; ItemIndex() is already the new selection.
  void changedByUser();
  // The selected entry, or the text of the selected entry, may have changed, by the user or by
  // the program.
  void selectionShown();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void PickByKey(int index);
  void ShowText(const QString& typed);
  // An entry's text just shown is selected while the list has the focus.
  void SelectEntryText();

  int itemIndex_ = -1;
  bool finishingEdit_ = false;  // Qt is concluding an edit of the text
  bool beenFocused_ = false;
};

}  // namespace gw::app
