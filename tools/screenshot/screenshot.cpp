// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// gradwandler_screenshot OUTPUT.png [X Y]...
// Grabs the whole screen of $DISPLAY, saves it as PNG and prints the colour (#rrggbb) of each
// given pixel on its own line, so a script can check what the screen shows.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char* argv[]) {
  QGuiApplication application(argc, argv);
  if (argc < 2 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [X Y]...\n", argv[0]);
    return 2;
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    std::fprintf(stderr, "%s: no screen\n", argv[0]);
    return 1;
  }
  const QImage shot = screen->grabWindow(0).toImage();
  if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "%s: cannot grab the screen into %s\n", argv[0], argv[1]);
    return 1;
  }
  for (int i = 2; i + 1 < argc; i += 2) {
    const QPoint at(QString::fromLocal8Bit(argv[i]).toInt(),
                    QString::fromLocal8Bit(argv[i + 1]).toInt());
    if (!shot.rect().contains(at)) {
      std::fprintf(stderr, "%s: pixel %d,%d lies outside the screen\n", argv[0], at.x(), at.y());
      return 1;
    }
    std::printf("%s\n", qPrintable(shot.pixelColor(at).name()));
  }
  return 0;
}
