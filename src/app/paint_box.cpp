// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "paint_box.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>

namespace gw::app {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
}

void PaintBox::Compose(const gauge::SceneInput& input) {
  // Input, size and text style are kept so that Scene() can redraw the same pixels after a paint
  // has dropped the image, even if the widget's size or palette has changed since.
  composedInput_ = input;
  composedSize_ = size();
  composedText_ = {palette().color(QPalette::WindowText).rgb(), logicalDpiY()};
  gauge::RenderScene(*composedInput_, composedSize_, scene_, composedText_);
}

const QImage& PaintBox::Scene() const {
  if (scene_.isNull() && composedInput_) {
    gauge::RenderScene(*composedInput_, composedSize_, scene_, composedText_);
  }
  return scene_;
}

void PaintBox::Present() {
  // Called from onPaint_, a repaint here would re-enter the paintEvent that is still running.
  if (inPlatformPaint_) return;
  // Makes paintEvent skip onPaint_, so the scene just composed is copied instead of being composed
  // again.
  const QScopedValueRollback presenting(presenting_, true);
  repaint();
}

void PaintBox::paintEvent(QPaintEvent* event) {
  if (!presenting_ && onPaint_) {
    const QScopedValueRollback painting(inPlatformPaint_, true);
    onPaint_();
  }
  QPainter painter(this);
  const QRect area = event->rect();
  const QImage& scene = Scene();
  if (!scene.isNull()) painter.drawImage(area.topLeft(), scene, area);
  // Whatever the scene does not cover (no scene yet) is the client panel's white.
  const QRegion uncovered = QRegion(area).subtracted(QRect(QPoint(0, 0), scene.size()));
  // A null scene measures 0 by 0, so nothing is subtracted and the whole area is filled.
  for (const QRect& r : uncovered) painter.fillRect(r, Qt::white);
  scene_ = QImage();
}

}  // namespace gw::app
