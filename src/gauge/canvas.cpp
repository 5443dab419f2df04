// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gauge/canvas.h"

#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gw::gauge {
namespace {

constexpr QRgb kRgbMask = 0x00FFFFFFU;

// Only exactly black bounds a fill; RGB32 keeps 0xFF in the unused top byte.
bool IsBorder(QRgb pixel) {
  return (pixel & kRgbMask) == 0;
}

// One bit per pixel: which pixels a fill has already painted. Needed because the fill colour
// may already occur inside the area, so a painted pixel cannot be told apart by its colour.
class PixelSet {
 public:
  PixelSet(int width, int height)
      : width_(static_cast<std::size_t>(width)),
        bits_((width_ * static_cast<std::size_t>(height) + 63) / 64, 0) {}

  [[nodiscard]] bool Has(int x, int y) const {
    const std::size_t i = Index(x, y);
    return ((bits_[i / 64] >> (i % 64)) & 1U) != 0;
  }
  void Add(int x, int y) {
    const std::size_t i = Index(x, y);
    bits_[i / 64] |= std::uint64_t{1} << (i % 64);
  }

 private:
  [[nodiscard]] std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x);
  }
  std::size_t width_;
  std::vector<std::uint64_t> bits_;
};

}  // namespace

int FontPixelHeight(int points, int dpi) {
  return static_cast<int>(std::lround(points * static_cast<double>(dpi) / 72.0));
}

Canvas::Canvas(QImage& image, TextStyle text)
    : image_(image), text_(text), font_(QString::fromUtf8(kFontFamily)) {
  if (!image_.isNull() && image_.format() != QImage::Format_RGB32) {
    image_.convertTo(QImage::Format_RGB32);
  }
  SetFontSize(10);
}

void Canvas::MoveTo(int x, int y) {
  x_ = x;
  y_ = y;
}

void Canvas::LineTo(int x, int y) {
  if (y == y_) {
    HorizontalLine(x_, x, y);
  } else if (x == x_) {
    VerticalLine(x, y_, y);
  } else {
    SlantedLine(x_, y_, x, y);
  }
  x_ = x;
  y_ = y;
}

void Canvas::HorizontalLine(int x0, int x1, int y) {
  if (x0 == x1 || y < 0 || y >= image_.height()) return;
  // The covered columns, end point excluded; 64-bit so that no extreme coordinate overflows.
  const std::int64_t first = x1 > x0 ? x0 : std::int64_t{x1} + 1;
  const std::int64_t last = x1 > x0 ? std::int64_t{x1} - 1 : x0;
  const std::int64_t from = std::max<std::int64_t>(first, 0);
  const std::int64_t to = std::min<std::int64_t>(last, image_.width() - 1);
  QRgb* row = Row(y);
  for (std::int64_t cx = from; cx <= to; ++cx) {
    // The dot pattern counts from the line's first pixel, whichever way it runs.
    if (penStyle_ == PenStyle::Dot && std::llabs(cx - x0) % 2 != 0) continue;
    row[cx] = penColour_;
  }
}

void Canvas::VerticalLine(int x, int y0, int y1) {
  if (y0 == y1 || x < 0 || x >= image_.width()) return;
  const std::int64_t first = y1 > y0 ? y0 : std::int64_t{y1} + 1;
  const std::int64_t last = y1 > y0 ? std::int64_t{y1} - 1 : y0;
  const std::int64_t from = std::max<std::int64_t>(first, 0);
  const std::int64_t to = std::min<std::int64_t>(last, image_.height() - 1);
  for (std::int64_t cy = from; cy <= to; ++cy) {
    if (penStyle_ == PenStyle::Dot && std::llabs(cy - y0) % 2 != 0) continue;
    Row(static_cast<int>(cy))[x] = penColour_;
  }
}

// The pixels nearest to the ideal line, one per step along the longer axis; the steps are
// limited to those whose major coordinate lies on the image, so that no far-off end point
// makes the loop long.
void Canvas::SlantedLine(int x0, int y0, int x1, int y1) {
  const std::int64_t dx = std::int64_t{x1} - x0;
  const std::int64_t dy = std::int64_t{y1} - y0;
  const bool alongX = std::llabs(dx) >= std::llabs(dy);
  const std::int64_t major0 = alongX ? x0 : y0;
  const std::int64_t minor0 = alongX ? y0 : x0;
  const std::int64_t majorStep = (alongX ? dx : dy) > 0 ? 1 : -1;
  const std::int64_t minorStep = (alongX ? dy : dx) > 0 ? 1 : -1;
  const auto steps = static_cast<std::uint64_t>(std::llabs(alongX ? dx : dy));
  const auto minorSpan = static_cast<std::uint64_t>(std::llabs(alongX ? dy : dx));
  const std::int64_t majorLimit = alongX ? image_.width() : image_.height();
  const std::int64_t minorLimit = alongX ? image_.height() : image_.width();

  // Steps i in [0, steps) whose major coordinate major0 + majorStep * i lies in [0, limit).
  std::int64_t iFrom = 0;
  std::int64_t iTo = static_cast<std::int64_t>(steps) - 1;
  if (majorStep > 0) {
    iFrom = std::max(iFrom, -major0);
    iTo = std::min(iTo, majorLimit - 1 - major0);
  } else {
    iFrom = std::max(iFrom, major0 - (majorLimit - 1));
    iTo = std::min(iTo, major0);
  }
  for (std::int64_t i = iFrom; i <= iTo; ++i) {
    if (penStyle_ == PenStyle::Dot && i % 2 != 0) continue;
    // i < steps and minorSpan <= steps, both below 2^32: the product fits in 64 bits.
    const auto offset = (static_cast<std::uint64_t>(i) * minorSpan + steps / 2) / steps;
    const std::int64_t minor = minor0 + minorStep * static_cast<std::int64_t>(offset);
    if (minor < 0 || minor >= minorLimit) continue;
    const std::int64_t major = major0 + majorStep * i;
    const int px = static_cast<int>(alongX ? major : minor);
    const int py = static_cast<int>(alongX ? minor : major);
    Row(py)[px] = penColour_;
  }
}

void Canvas::FloodFill(int x, int y, QRgb fillColour) {
  if (!Contains(x, y) || IsBorder(Row(y)[x])) return;
  const QRgb fill = fillColour | 0xFF000000U;
  const int width = image_.width();
  const int height = image_.height();
  PixelSet painted(width, height);

  struct Seed {
    int x;
    int y;
  };
  std::vector<Seed> pending{{x, y}};
  auto open = [&](const QRgb* row, int cx, int cy) {
    return !IsBorder(row[cx]) && !painted.Has(cx, cy);
  };

  while (!pending.empty()) {
    const Seed seed = pending.back();
    pending.pop_back();
    QRgb* row = Row(seed.y);
    if (!open(row, seed.x, seed.y)) continue;

    // Widen the seed to the whole run of open pixels on its row, paint it, then queue one
    // seed per open run directly above and below it.
    int left = seed.x;
    while (left > 0 && open(row, left - 1, seed.y)) --left;
    int right = seed.x;
    while (right + 1 < width && open(row, right + 1, seed.y)) ++right;
    for (int cx = left; cx <= right; ++cx) {
      row[cx] = fill;
      painted.Add(cx, seed.y);
    }
    for (const int ny : {seed.y - 1, seed.y + 1}) {
      if (ny < 0 || ny >= height) continue;
      const QRgb* next = Row(ny);
      bool inRun = false;
      for (int cx = left; cx <= right; ++cx) {
        const bool isOpen = open(next, cx, ny);
        if (isOpen && !inRun) pending.push_back({cx, ny});
        inRun = isOpen;
      }
    }
  }
}

void Canvas::Draw(int x, int y, const QImage& picture) {
  if (picture.isNull() || image_.isNull()) return;
  const QImage source = picture.format() == QImage::Format_RGB32
                            ? picture
                            : picture.convertToFormat(QImage::Format_RGB32);
  // Overlap of the picture placed at (x, y) with the image, in image coordinates.
  const std::int64_t left = std::max<std::int64_t>(x, 0);
  const std::int64_t top = std::max<std::int64_t>(y, 0);
  const std::int64_t right =
      std::min<std::int64_t>(std::int64_t{x} + source.width(), image_.width());
  const std::int64_t bottom =
      std::min<std::int64_t>(std::int64_t{y} + source.height(), image_.height());
  if (left >= right || top >= bottom) return;
  const auto bytes = static_cast<std::size_t>(right - left) * sizeof(QRgb);
  for (std::int64_t cy = top; cy < bottom; ++cy) {
    const auto* from =
        reinterpret_cast<const QRgb*>(source.constScanLine(static_cast<int>(cy - y)));
    std::memcpy(Row(static_cast<int>(cy)) + left, from + (left - x), bytes);
  }
}

void Canvas::SetFontSize(int points) {
  font_.setPixelSize(std::max(1, FontPixelHeight(points, text_.dpi)));
}

void Canvas::TextOut(int x, int y, std::string_view text) {
  // Nothing of a cell whose top lies below the image can show. Leaving it out also keeps the
  // baseline, one ascent below the top, within int.
  if (image_.isNull() || text.empty() || y >= image_.height()) return;
  QPainter painter(&image_);
  painter.setFont(font_);
  painter.setPen(QColor(text_.colour));
  // drawText places the baseline; the cell's top lies one ascent above it.
  painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()),
                   QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace gw::gauge
