// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "application.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QTranslator>

#include "qt_text.h"
#include "wayland_title_bar.h"

namespace gw::app {

void ConfigureDpiScaling() {
  // Qt reads these when the application starts; some desktops set them for every program.
  // Each would enlarge the window, its controls or their fonts, or draw the window scaled up
  // from a smaller image: QT_SCALE_FACTOR and QT_SCREEN_SCALE_FACTORS scale everything even
  // with high-DPI scaling off, QT_FONT_DPI replaces the screen's own setting, the others pick
  // how a scale factor is found or rounded (QT_AUTO_SCREEN_SCALE_FACTOR and
  // QT_DEVICE_PIXEL_RATIO are Qt 5's names, still set by desktops for older programs).
  for (const char* name :
       {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI",
        "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_DPI_ADJUSTMENT_POLICY", "QT_USE_PHYSICAL_DPI",
        "QT_WIDGETS_HIGHDPI_DOWNSCALE", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_DEVICE_PIXEL_RATIO"}) {
    qunsetenv(name);
  }
#ifdef Q_OS_WIN
  // By the display's factor as it is (1.25, 1.5, …), not rounded to a whole one. Kept at 96
  // dots per inch as below, the gauges' text is sized as at 96 and enlarged with the rest.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "1");
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
      Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
#else
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
#endif
  // On X11 the screen's own setting (Xft.dpi) still reaches Qt as the screen's logical dots per
  // inch: the gauges' text sizes follow it (the paint box's logicalDpiY), but the style's
  // metrics (check box, arrows, frames) would grow with it as well and push the controls'
  // contents out of their fixed sizes. The style is told 96. On Windows the enlargement takes
  // the display's setting, and the logical dots per inch stay 96.
  QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
}

void PreferX11() {
#if defined(Q_OS_LINUX)
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "xcb;wayland");
  }
#endif
}

void ConfigureApplication() {
  // Qt's X11 windows take their WM_CLASS class from the application's name, when the first of
  // them is made; the instance part is the first word of the command line (main.cpp).
  QApplication::setApplicationName(QString::fromLatin1(kDesktopFileName));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
  QApplication::setApplicationDisplayName(FromUtf8(kTitle));
  QApplication::setWindowIcon(ProgramIcon());
  UseOwnWaylandTitleBar();
}

GermanQtTexts::GermanQtTexts() : translator_(std::make_unique<QTranslator>()) {
#ifdef Q_OS_WIN
  const QString folder = QStringLiteral(":/translations");
#else
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
  if (translator_->load(QStringLiteral("qtbase_de"), folder)) {
    QCoreApplication::installTranslator(translator_.get());
  }
}

GermanQtTexts::~GermanQtTexts() {
  QCoreApplication::removeTranslator(translator_.get());
}

QPalette WindowPalette() {
#ifdef Q_OS_WIN
  return QGuiApplication::palette();
#else
  return QApplication::style()->standardPalette();
#endif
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
