// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt_window_harness.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "app/qt_text.h"

namespace gw::testing {
namespace {

using app::FromUtf8;

// One editing step: the whole text is selected and the new text pasted over it.
void PasteOver(QLineEdit* edit, std::string_view text) {
  // The clipboard is shared by the whole application and keeps this text afterwards. Pasting over
  // the selection reaches the field as one edit, whereas typed keys make one edit per character.
  QGuiApplication::clipboard()->setText(FromUtf8(text));
  edit->selectAll();
  QTest::keySequence(edit, QKeySequence::Paste);
}

}  // namespace

// The first key replaces the selection and each later key adds to it, so "57" passes through "5"
// on its way. Empty text sends no key and leaves the old text in place, still selected.
void TypeOver(QLineEdit* edit, std::string_view text) {
  edit->setFocus(Qt::TabFocusReason);
  edit->selectAll();
  QTest::keyClicks(edit, FromUtf8(text));
}

QtWindowHarness::QtWindowHarness(Routing routing) : window_(std::make_unique<app::MainWindow>()) {
  // Done before the window is shown, so events raised by showing it already reach nobody. With
  // Routing::Program the sink stays as the window's constructor left it.
  if (routing == Routing::Nobody) window_->SetEventSink(nullptr);
  // Polling works even while the code under test is blocked in a modal box, because the box's
  // nested event loop runs timers too.
  boxCloser_.setInterval(5);
  QObject::connect(&boxCloser_, &QTimer::timeout, &boxCloser_, [this] { CloseShownBox(); });
  boxCloser_.start();
  window_->show();
  static_cast<void>(QTest::qWaitForWindowExposed(window_.get()));
}

QtWindowHarness::~QtWindowHarness() {
  // Members are destroyed after this body, the timer before the window, so whatever the window
  // raises while it is torn down finds no sink.
  window_->SetEventSink(nullptr);
}

void QtWindowHarness::CloseShownBox() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  // A held box is not recorded either; the timer keeps running, so the first tick after the hold
  // ends picks it up.
  if (holdBoxes_ || box == nullptr || !box->isVisible()) return;
  // Everything is copied out while the box is still open, since closing it may end its life.
  ShownBox shown{box->windowTitle().toStdString(),
                 box->text().toStdString(),
                 box->icon(),
                 {},
                 false,
                 box->frameGeometry(),
                 box->screen()->geometry(),
                 QGuiApplication::overrideCursor() != nullptr,
                 {},
                 0};
  // Qt's own object name for the label that holds the text. Without such a label the font stays
  // the default and the width 0.
  if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    shown.textFont = label->font();
    shown.textWidth = label->width();
  }
  // The mnemonic marker is dropped, so "&OK" is recorded as "OK".
  for (const QAbstractButton* button : box->buttons()) {
    shown.buttons.push_back(button->text().remove(QLatin1Char('&')).toStdString());
  }
  QPushButton* ok = box->defaultButton();
  shown.okIsDefaultAndEscape =
      ok != nullptr && ok == box->escapeButton() && box->standardButton(ok) == QMessageBox::Ok;
  // Recorded before the key is sent, so code that resumes when the box closes already finds it in
  // the list.
  boxes_.push_back(std::move(shown));
  // Escape closes the box as its cancel button does.
  QTest::keyClick(box, Qt::Key_Escape);
}

bool QtWindowHarness::WaitForBoxes(std::size_t count) {
  // The count covers all boxes since construction: with one already recorded, waiting for the next
  // takes 2. Waiting runs the event loop, which lets the closing timer fire; after 2000 ms without
  // enough boxes the result is false.
  return QTest::qWaitFor([&] { return boxes_.size() >= count; }, 2000);
}

QLineEdit* QtWindowHarness::FieldWidget(Field f) const {
  return Control<QLineEdit>(form::Row(f).id);
}

QComboBox* QtWindowHarness::ScaleList() const {
  return Control<QComboBox>(form::Control::ScaleList);
}

void QtWindowHarness::Type(Field f, std::string_view text) const {
  TypeOver(FieldWidget(f), text);
}

void QtWindowHarness::UserReplaceText(Field f, std::string_view text) {
  PasteOver(FieldWidget(f), text);
}

void QtWindowHarness::UserSpinClick(Spin s, StepDirection d) {
  auto* spin = Control<app::SpinButtons>(form::Row(s).id);
  QTest::mouseClick(spin->Button(d), Qt::LeftButton);
}

void QtWindowHarness::UserSpinKey(Spin s, StepDirection d) {
  // The key goes to the field the spin is bound to, not to its arrow buttons.
  QTest::keyClick(FieldWidget(BoundField(s)), d == StepDirection::Up ? Qt::Key_Up : Qt::Key_Down);
}

void QtWindowHarness::UserSelectItem(int i) {
  QComboBox* list = ScaleList();
  list->showPopup();
  QAbstractItemView* view = list->view();
  // The popup is a window of its own and has to be up before it is sent keys.
  static_cast<void>(QTest::qWaitForWindowExposed(view->window()));
  // This only moves the highlight; Return then commits it, as a user's pick does.
  view->setCurrentIndex(list->model()->index(i, list->modelColumn()));
  QTest::keyClick(view, Qt::Key_Return);
}

void QtWindowHarness::UserTypeInList(std::string_view text) {
  PasteOver(ScaleList()->lineEdit(), text);
}

void QtWindowHarness::UserToggleCheckBox() {
  QTest::mouseClick(Control<QCheckBox>(form::Control::CustomScaleCheckBox), Qt::LeftButton);
}

std::string QtWindowHarness::ItemText(int i) const {
  return ScaleList()->itemText(i).toStdString();
}

std::string QtWindowHarness::ListText() const {
  return ScaleList()->lineEdit()->text().toStdString();
}

std::vector<std::string> QtWindowHarness::ShownMessages() const {
  std::vector<std::string> texts;
  texts.reserve(boxes_.size());
  for (const ShownBox& box : boxes_) texts.push_back(box.text);
  return texts;
}

}  // namespace gw::testing
