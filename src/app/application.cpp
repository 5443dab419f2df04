// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "application.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

#include "qt_text.h"

namespace gw::app {

void DisableDpiScaling() {
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

void ConfigureApplication() {
  QApplication::setApplicationName(QStringLiteral("gradwandler"));
  QApplication::setApplicationDisplayName(FromUtf8(kTitle));
  QApplication::setWindowIcon(ProgramIcon());
}

QIcon ProgramIcon() {
  // Decoded once per run and shared by the application and the window. QIcon(":/...png")
  // would ask every image-format plugin whether it can read the file, loading each of them
  // (and libjpeg) at start-up; naming the format lets Qt's built-in PNG reader take it directly.
  static const QImage image = [] {
    QFile file(QStringLiteral(":/gradwandler.png"));
    QImageReader reader(&file, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
  }();
  return {QPixmap::fromImage(image)};
}

}  // namespace gw::app
