// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "message_boxes.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cstdlib>

#include "application.h"
#include "qt_text.h"
#include "window_placement.h"

namespace gw::app {
namespace {

// `text` broken into lines of at most `width` pixels in `font` on `device`: at word
// boundaries, and inside a word only where the word alone is wider. The text's own line
// breaks stay; the blanks at which a line is broken go.
QString WrappedText(const QString& text, const QFont& font, QPaintDevice* device, int width) {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font, device);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList broken;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      broken << paragraph.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    for (qsizetype i = 0; i + 1 < broken.size(); ++i) {
      while (broken[i].endsWith(QLatin1Char(' '))) broken[i].chop(1);
    }
    lines << (broken.isEmpty() ? QStringList{QString()} : broken);
  }
  return lines.join(QLatin1Char('\n'));
}

// Qt centres a dialog over its parent window; the program's boxes stand in the middle of the
// screen, wherever the main window is. Qt also wraps a message box's text at 500 pixels at
// most; the program's boxes wrap it at half the screen's width. Size and place are final before
// the box is mapped: Qt's box would lay itself out anew on any later layout request, resizing
// the mapped window first to its own wrapping and then back, which leaves the window manager
// room to place it anywhere (under load, at the top-left corner). Only if the window manager
// did not put the box where it was asked is it placed once more, once.
class ScreenCentredBox final : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);  // Qt's own layout and size, before the box is mapped
    WrapTextAtHalfTheScreen();
    PlaceCentred(*this, screen()->geometry());
  }
  bool event(QEvent* event) override {
    // Qt's box answers a layout request with a size of its own. Shown, the box keeps its size;
    // its layout still follows the request, which Qt hands it before the box's own handler.
    if (event->type() == QEvent::LayoutRequest && isVisible()) return true;
    return QMessageBox::event(event);
  }
  void paintEvent(QPaintEvent* event) override {
    // The first paint comes once the box is mapped, where the window manager has put it.
    if (!checkedPlace_) {
      checkedPlace_ = true;
      const QPoint offCentre = frameGeometry().center() - screen()->geometry().center();
      if (std::abs(offCentre.x()) > 1 || std::abs(offCentre.y()) > 1) {
        PlaceCentred(*this, screen()->geometry());
      }
    }
    QMessageBox::paintEvent(event);
  }

 private:
  void WrapTextAtHalfTheScreen() {
    // Qt's label of the box's text; if a later Qt named it otherwise, its own wrapping stays.
    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr || layout() == nullptr) return;
    label->setWordWrap(false);
    label->setText(
        WrappedText(label->text(), label->font(), label, screen()->geometry().width() / 2));
    layout()->activate();
    QSize size = layout()->totalMinimumSize();
    // Wide enough for the caption, as Qt makes its boxes.
    const QFontMetrics caption(QApplication::font("QMdiSubWindowTitleBar"));
    size.setWidth(std::max(size.width(), caption.horizontalAdvance(windowTitle()) + 50));
    setFixedSize(size);
  }

  bool checkedPlace_ = false;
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
