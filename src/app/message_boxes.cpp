// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "message_boxes.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "application.h"
#include "qt_text.h"
#include "window_placement.h"

namespace gw::app {
namespace {

// Qt centres a dialog over its parent window; the program's boxes stand in the middle of the
// screen, wherever the main window is.
class ScreenCentredBox final : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);  // gives the box its final size
    PlaceCentred(*this, screen()->geometry());
  }
};

void RunBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  ScreenCentredBox box(icon, FromUtf8(kTitle), text, QMessageBox::NoButton, parent);
  box.setObjectName(icon == QMessageBox::NoIcon ? QStringLiteral("Message")
                                                : QStringLiteral("ErrorBox"));
  // Plain text: a message that happens to contain "<" must not be read as markup.
  box.setTextFormat(Qt::PlainText);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

}  // namespace

std::string WithFinalPeriod(std::string_view message) {
  std::string shown(message);
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown += '.';
  return shown;
}

void ShowMessageBox(QWidget* parent, const QString& text) {
  RunBox(parent, QMessageBox::NoIcon, text);
}

void ShowErrorBox(QWidget* parent, std::string_view message) {
  RunBox(parent, QMessageBox::Critical, QString::fromStdString(WithFinalPeriod(message)));
}

}  // namespace gw::app
