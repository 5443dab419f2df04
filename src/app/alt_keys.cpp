// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "alt_keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace gw::app {
namespace {

// Each guarded field owns one filter object, which sees key presses before the field does and
// swallows those AltWouldType picks out.
class AltTypesNothing final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && AltWouldType(*static_cast<QKeyEvent*>(event))) {
      // Left ignored, the key can still travel on to the parent widget, though returning true
      // keeps it from the field.
      event->ignore();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

bool AltWouldType(const QKeyEvent& key) {
  const Qt::KeyboardModifiers modifiers = key.modifiers();
  const QString text = key.text();
  // front() needs a non-empty text, so that check comes first; control characters such as
  // Backspace's are not printable and pass.
  return modifiers.testFlag(Qt::AltModifier) && !modifiers.testFlag(Qt::ControlModifier) &&
         !text.isEmpty() && text.front().isPrint();
}

void KeepAltFromTyping(QWidget& field) {
  // The field is the filter's parent and deletes it.
  field.installEventFilter(new AltTypesNothing(&field));
}

}  // namespace gw::app
