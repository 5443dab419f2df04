// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// gradwandler_screenshot OUTPUT.png [X Y]...
// Grabs the whole screen of $DISPLAY, saves it as PNG and prints the colour (#rrggbb) of each
// given pixel on its own line, so a script can check what the screen shows.
//
// gradwandler_screenshot --compare A.png B.png X Y WIDTH HEIGHT
// Prints how many pixels of the rectangle differ between two saved screenshots (no display
// needed), so a script can tell whether a part of the screen stayed exactly as it was.
//
// gradwandler_screenshot --compare-enlarged A.png X Y B.png X2 Y2 WIDTH HEIGHT FACTOR
// The same for a rectangle of B against A from X, Y enlarged by FACTOR (each pixel of B the pixel
// of A under it, or one beside that, as the enlargement rounds), so a script can tell whether a
// window drawn at a display scale is the plain one enlarged.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <cstdio>
#include <cstring>

namespace {

int Compare(const char* first, const char* second, QRect area) {
  const QImage a(QString::fromLocal8Bit(first));
  const QImage b(QString::fromLocal8Bit(second));
  if (a.isNull() || b.isNull()) {
    std::fprintf(stderr, "cannot read %s or %s\n", first, second);
    return 1;
  }
  if (!a.rect().contains(area) || !b.rect().contains(area)) {
    std::fprintf(stderr, "the rectangle lies outside %s or %s\n", first, second);
    return 1;
  }
  long differing = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) ++differing;
    }
  }
  std::printf("%ld\n", differing);
  return 0;
}

// How many pixels of `area` of `enlarged` differ from `original` enlarged by `factor` with the
// nearest pixel, the rectangle of the original starting at `from`.
int CompareEnlarged(const char* first, QPoint from, const char* second, QRect area, double factor) {
  const QImage original(QString::fromLocal8Bit(first));
  const QImage enlarged(QString::fromLocal8Bit(second));
  if (original.isNull() || enlarged.isNull() || !enlarged.rect().contains(area)) {
    std::fprintf(stderr, "cannot read %s or %s, or the rectangle lies outside\n", first, second);
    return 1;
  }
  // Where the factor is no whole number, the enlargement may round a pixel's place either way:
  // a pixel matches when it is the original's pixel under it or one beside that one.
  const auto matches = [&](QPoint under, QRgb colour) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const QPoint source = under + QPoint(dx, dy);
        if (original.rect().contains(source) && original.pixel(source) == colour) return true;
      }
    }
    return false;
  };
  long differing = 0;
  for (int y = 0; y < area.height(); ++y) {
    for (int x = 0; x < area.width(); ++x) {
      const QPoint under =
          from + QPoint(static_cast<int>(x / factor), static_cast<int>(y / factor));
      if (!matches(under, enlarged.pixel(area.topLeft() + QPoint(x, y)))) ++differing;
    }
  }
  std::printf("%ld\n", differing);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  const auto number = [&](int i) { return QString::fromLocal8Bit(argv[i]).toInt(); };
  if (argc == 8 && std::strcmp(argv[1], "--compare") == 0) {
    return Compare(argv[2], argv[3], QRect(number(4), number(5), number(6), number(7)));
  }
  if (argc == 11 && std::strcmp(argv[1], "--compare-enlarged") == 0) {
    return CompareEnlarged(argv[2], QPoint(number(3), number(4)), argv[5],
                           QRect(number(6), number(7), number(8), number(9)),
                           QString::fromLocal8Bit(argv[10]).toDouble());
  }
  QGuiApplication application(argc, argv);
  if (argc < 2 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [X Y]...\n", argv[0]);
    std::fprintf(stderr, "       %s --compare A.png B.png X Y WIDTH HEIGHT\n", argv[0]);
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
