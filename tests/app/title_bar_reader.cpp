// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Usage: title_bar_reader SCREENSHOT
//
// Reads the title bar of the one window on a screenshot of a plain background (weston's, in
// wayland_title_bar_test.py) and prints what its buttons are, by their drawn shapes, one word
// each, left to right: "cross" (close), "box" (maximise), "line" (minimise), "other". The window
// is what differs from the background (the screen's corners); its bar is the top 30 rows of the
// frame, its buttons the marks at the bar's right end, each within 24 pixels of the next. Also
// prints the window's frame as "frame X Y WIDTH HEIGHT" first. Exit 1 when no window is seen.
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr int kBar = 30;
constexpr int kInset = 4;       // the bar's borders and rounded corners left out
constexpr int kButtonGap = 24;  // at most this far apart, marks are one group of buttons
constexpr int kInk = 40;        // a channel this far from the bar's colour is drawn

bool Inked(QRgb pixel, QRgb bar) {
  return std::abs(qRed(pixel) - qRed(bar)) > kInk || std::abs(qGreen(pixel) - qGreen(bar)) > kInk ||
         std::abs(qBlue(pixel) - qBlue(bar)) > kInk;
}

std::optional<QRect> Frame(const QImage& image) {
  std::map<QRgb, int> corners;
  for (const QPoint p : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                         QPoint(image.width() - 1, image.height() - 1)}) {
    ++corners[image.pixel(p)];
  }
  const QRgb background =
      std::max_element(corners.begin(), corners.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  QRect frame;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != background) frame |= QRect(x, y, 1, 1);
    }
  }
  if (frame.width() < 3 * kBar || frame.height() < 2 * kBar) return std::nullopt;
  return frame;
}

// The drawn mark in `box` of `image` (ink against `bar`), by shape.
QString Shape(const QImage& image, const QRect& box, QRgb bar) {
  const auto ink = [&](double fx, double fy) {
    // Any drawn pixel within one pixel of the point at fractions fx, fy of the box.
    const int cx = box.left() + static_cast<int>(std::lround(fx * (box.width() - 1)));
    const int cy = box.top() + static_cast<int>(std::lround(fy * (box.height() - 1)));
    for (int y = cy - 1; y <= cy + 1; ++y) {
      for (int x = cx - 1; x <= cx + 1; ++x) {
        if (box.contains(x, y) && Inked(image.pixel(x, y), bar)) return true;
      }
    }
    return false;
  };
  if (box.height() <= 4 && box.width() >= 6) return QStringLiteral("line");
  const bool centre = ink(0.5, 0.5);
  const bool corners = ink(0, 0) && ink(1, 0) && ink(0, 1) && ink(1, 1);
  const bool edges = ink(0.5, 0) && ink(0.5, 1) && ink(0, 0.5) && ink(1, 0.5);
  if (centre && corners && !edges) return QStringLiteral("cross");
  if (!centre && corners && edges) return QStringLiteral("box");
  return QStringLiteral("other");
}

}  // namespace

int main(int argc, char* argv[]) {
  QTextStream out(stdout);
  if (argc != 2) {
    QTextStream(stderr) << "usage: title_bar_reader SCREENSHOT\n";
    return 2;
  }
  const QImage image =
      QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
  const std::optional<QRect> frame = image.isNull() ? std::nullopt : Frame(image);
  if (!frame) {
    QTextStream(stderr) << "title_bar_reader: no window on " << argv[1] << "\n";
    return 1;
  }
  out << "frame " << frame->x() << ' ' << frame->y() << ' ' << frame->width() << ' '
      << frame->height() << '\n';
  const QRect strip(frame->left() + kInset, frame->top() + kInset, frame->width() - 2 * kInset,
                    kBar - 2 * kInset);
  std::map<QRgb, int> colours;
  for (int y = strip.top(); y <= strip.bottom(); ++y) {
    for (int x = strip.left(); x <= strip.right(); ++x) ++colours[image.pixel(x, y)];
  }
  const QRgb bar =
      std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;

  // The marks, right to left: runs of columns with ink, and the rows their ink spans.
  std::vector<QRect> marks;
  for (int x = strip.right(); x >= strip.left(); --x) {
    QRect column;
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
      if (Inked(image.pixel(x, y), bar)) column |= QRect(x, y, 1, 1);
    }
    if (column.isNull()) continue;
    if (!marks.empty() && marks.back().left() - x <= 2) {
      marks.back() |= column;
    } else {
      if (!marks.empty() && marks.back().left() - x > kButtonGap) break;  // the title
      marks.push_back(column);
    }
  }
  std::reverse(marks.begin(), marks.end());
  QStringList shapes;
  for (const QRect& mark : marks) shapes << Shape(image, mark, bar);
  out << shapes.join(QLatin1Char(' ')) << '\n';
  return 0;
}
