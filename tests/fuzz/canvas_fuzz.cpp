// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The canvas's primitives on images of 0 to 32 pixels a side, each operation checked against a
// reference written the plain way over an array of pixels:
//   - LineTo: a Bresenham walk (a tie moves towards the end point) without the end point, the
//     dotted pen on the even steps; a line too long to walk by the exact nearest pixel of each
//     column or row of the image. A dotted line is also drawn solid: its pixels are every
//     other one of the solid line's, none touching another.
//   - FloodFill: a breadth-first search over the 4-neighbours that are not exactly black.
//   - Draw: the overlap copied pixel by pixel.
//   - TextOut: glyphs cannot be predicted pixel for pixel, so only the pixels inside the text's
//     ink box from QFontMetrics, with the cell's top-left corner at (x, y), may change, each
//     towards the text colour (no background box), and visible text leaves ink.
// The references are in canvas_reference.h. The image is a window into a larger buffer
// (guarded_image.h): a guard band around it shows any write outside the image.
//
// Speed: the whole scene costs a multi-megabyte image (fresh pages for each one under the
// sanitizers), fills over thousands of pixels and about fifty texts. Here the application and
// the font database are made once per process, every buffer is reused, an input is at most 16
// operations on at most 32 x 32 pixels, and text, the dearest of them, is rare.
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asan_quarantine.h"
#include "canvas_reference.h"
#include "fuzz_bytes.h"
#include "fuzz_check.h"
#include "gauge/canvas.h"
#include "gauge/colours.h"
#include "guarded_image.h"

namespace {

using gw::fuzz::ExactPixelHeight;
using gw::fuzz::FillScratch;
using gw::fuzz::ImageOn;
using gw::fuzz::kOpaque;
using gw::fuzz::Paint;
using gw::fuzz::ReferenceFill;
using gw::fuzz::ReferenceLine;
using gw::fuzz::Surface;
using gw::gauge::Canvas;
using gw::gauge::kBlack;
using gw::gauge::kWhite;
using gw::gauge::PenStyle;
using gw::gauge::TextStyle;

constexpr int kMaxSide = 32;
// Short inputs explore more per second than long ones; 16 operations already draw lines over
// lines and fill the mazes they make.
constexpr int kMaxOperations = 16;
// Text goes through QPainter and font shaping: one text costs about as much as all the other
// operations of an input together. A second text of an input is read but not drawn.
constexpr int kMaxTexts = 1;
// The scene's own colours, and two that are nearly black: a fill must pass them.
constexpr std::array<QRgb, 8> kPalette = {
    kWhite,           kBlack,        gw::gauge::kRed, gw::gauge::kYellow, gw::gauge::kGreen,
    gw::gauge::kBlue, qRgb(1, 0, 0), qRgb(0, 0, 1)};

class Input : public gw::fuzz::FuzzBytes {
 public:
  using FuzzBytes::FuzzBytes;
  QRgb Colour() {
    const std::uint8_t b = Byte();
    if (b < 240) return kPalette.at(b % kPalette.size());
    return qRgb(Byte(), Byte(), Byte());
  }
  // Mostly on the image or just beside it; now and then far off, up to the ends of int.
  int Coordinate(int side) {
    const std::uint8_t b = Byte();
    if (b < 208) return b % (side + 9) - 4;
    switch (b % 8) {
      case 0:
        return INT_MIN;
      case 1:
        return INT_MAX;
      case 2:
        return INT_MIN + 1;
      case 3:
        return INT_MAX - 1;
      case 4:
      case 5:  // far enough to be clipped, near enough to be walked
        return (b % 2 == 0 ? -1 : 1) * (50 + 16 * Byte());
      default:
        return static_cast<int>(Number(4));
    }
  }
  // The gauges' sizes most of the time, then any size up to 48 points, rarely a silly one.
  int Points() {
    const std::uint8_t b = Byte();
    if (b < 128) return std::array{10, 20, 24}.at(b % 3);
    if (b < 248) return 1 + b % 48;
    if (b % 6 == 5) return static_cast<int>(Number(4));
    return std::array{0, -24, 200, INT_MAX, INT_MIN}.at(b % 6);
  }
  // Up to 8 of the characters the gauges write, now and then bytes that are not UTF-8.
  std::string Text() {
    static constexpr std::array<std::string_view, 26> kPieces = {
        "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "-", " ",    "°",
        "C", "K", "F", "R", "é", "D", "ø", "Ø", "A", "Z", "W", "\xC3", "\xFF\xFE"};
    std::string text;
    for (int n = Byte() % 9; n > 0; --n) text += kPieces.at(Byte() % kPieces.size());
    return text;
  }
};

// Buffers made once per process and reused by every input: the sanitizers' allocator then
// sees no fresh memory per input, which would cost more than the drawing.
struct Scratch {
  std::vector<QRgb> guarded;
  std::vector<QRgb> expected;
  std::vector<QRgb> solid;
  std::vector<QRgb> dots;
  FillScratch fill;
};

Scratch& Buffers() {
  static Scratch scratch;
  return scratch;
}

// A small picture in one of the formats an image file may give; it may be null.
QImage Picture(Input& in) {
  static constexpr std::array kFormats = {QImage::Format_RGB32, QImage::Format_RGB888,
                                          QImage::Format_Indexed8, QImage::Format_ARGB32};
  const int width = in.Byte() % 13;
  const int height = in.Byte() % 13;
  QImage picture(width, height, kFormats.at(in.Byte() % kFormats.size()));
  if (picture.format() == QImage::Format_Indexed8) {
    picture.setColorTable(QList<QRgb>(kPalette.begin(), kPalette.end()));
  }
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const std::uint8_t b = in.Byte();
      if (picture.format() == QImage::Format_Indexed8) {
        picture.setPixel(x, y, b % kPalette.size());
      } else {
        picture.setPixel(x, y, kPalette.at(b % kPalette.size()));
      }
    }
  }
  return picture;
}

// A dotted line is every other pixel of the solid one: the same line drawn both ways on blank
// images, the dotted pixels are solid ones and no two of them touch, not even at a corner,
// since they lie two steps apart. The two canvases are kept for the process (making one costs
// about as much as drawing a line); a canvas draws on whatever its image holds at the time.
class DotsAgainstSolid {
 public:
  DotsAgainstSolid() { dotsCanvas_.SetPenStyle(PenStyle::Dot); }

  UNTRACED void Check(int width, int height, int x0, int y0, int x1, int y1) {
    std::vector<QRgb>& solid = Buffers().solid;
    std::vector<QRgb>& dots = Buffers().dots;
    for (std::vector<QRgb>* pixels : {&solid, &dots}) {
      Paint(*pixels, static_cast<std::size_t>(width) * height, kWhite | kOpaque);
    }
    solidImage_ = ImageOn(solid, 0, width, height, width);
    dotsImage_ = ImageOn(dots, 0, width, height, width);
    for (Canvas* canvas : {&solidCanvas_, &dotsCanvas_}) {
      canvas->MoveTo(x0, y0);
      canvas->LineTo(x1, y1);
    }
    const auto dotAt = [&](std::int64_t x, std::int64_t y) UNTRACED {
      return x >= 0 && y >= 0 && x < width && y < height &&
             dots[static_cast<std::size_t>(y * width + x)] != (kWhite | kOpaque);
    };
    // Only the line's bounding box can hold its pixels.
    const std::int64_t left = std::max<std::int64_t>(std::min(x0, x1), 0);
    const std::int64_t right = std::min<std::int64_t>(std::max(x0, x1), width - 1);
    const std::int64_t top = std::max<std::int64_t>(std::min(y0, y1), 0);
    const std::int64_t bottom = std::min<std::int64_t>(std::max(y0, y1), height - 1);
    for (std::int64_t y = top; y <= bottom; ++y) {
      for (std::int64_t x = left; x <= right; ++x) {
        if (!dotAt(x, y)) continue;
        FUZZ_CHECK(solid[static_cast<std::size_t>(y * width + x)] != (kWhite | kOpaque));
        for (std::int64_t ny = y - 1; ny <= y + 1; ++ny) {
          for (std::int64_t nx = x - 1; nx <= x + 1; ++nx) {
            if (nx != x || ny != y) FUZZ_CHECK(!dotAt(nx, ny));
          }
        }
      }
    }
  }

 private:
  QImage solidImage_;
  QImage dotsImage_;
  Canvas solidCanvas_{solidImage_};
  Canvas dotsCanvas_{dotsImage_};
};

enum class Op { Line, Move, Fill, Pen, Style, Draw, Font, Text };

// How many of every 64 operations are of each kind. Text is the dearest by far and runs the
// least of the canvas's own code (the rest is Qt's), so it comes least.
constexpr std::array<std::pair<Op, int>, 8> kShares = {{{Op::Line, 31},
                                                        {Op::Move, 8},
                                                        {Op::Fill, 8},
                                                        {Op::Pen, 4},
                                                        {Op::Style, 4},
                                                        {Op::Draw, 4},
                                                        {Op::Font, 4},
                                                        {Op::Text, 1}}};
// An operation's byte picks its entry.
constexpr std::array<Op, 64> kOperations = [] {
  std::array<Op, 64> table{};
  std::size_t next = 0;
  for (const auto& [op, share] : kShares) {
    for (int i = 0; i < share; ++i) table.at(next++) = op;
  }
  return next == table.size() ? table : throw "the shares must add up to 64";
}();

// One input: the canvas under test on its guarded image, and the pixels it should hold.
class Session {
 public:
  Session(int width, int height, TextStyle style)
      : width_(width),
        height_(height),
        style_(style),
        surface_(width, height, Buffers().guarded),
        canvas_(surface_.Image(), style),
        expected_(Buffers().expected) {
    Paint(expected_, static_cast<std::size_t>(width) * height, kWhite | kOpaque);
  }

  UNTRACED void Fill(Input& in) {
    switch (in.Byte() % 4) {
      case 0:  // white, as a new bitmap
        break;
      case 1:  // one colour
        Paint(expected_, expected_.size(), in.Colour() | kOpaque);
        break;
      case 2:  // four colours, two bits per pixel from the input: mazes for the fill
        for (std::size_t i = 0; i < expected_.size(); i += 4) {
          const std::uint8_t b = in.Byte();
          for (std::size_t k = 0; k < 4 && i + k < expected_.size(); ++k) {
            expected_[i + k] =
                std::array{kWhite, kBlack, qRgb(255, 0, 0), qRgb(1, 0, 0)}.at((b >> (2 * k)) & 3);
          }
        }
        break;
      default: {  // noise of a chosen density of black from a seed
        std::uint32_t state = in.Number(4) | 1U;
        const std::uint8_t density = in.Byte();
        for (QRgb& pixel : expected_) {
          state ^= state << 13;
          state ^= state >> 17;
          state ^= state << 5;
          pixel = (state & 0xFF) < density ? kBlack : kPalette.at((state >> 8) % kPalette.size());
        }
        break;
      }
    }
    surface_.Load(expected_);
  }

  void Operate(Input& in, int index) {
    switch (kOperations.at(in.Byte() % kOperations.size())) {
      case Op::Move:
        x_ = in.Coordinate(width_);
        y_ = in.Coordinate(height_);
        canvas_.MoveTo(x_, y_);
        break;
      case Op::Pen:
        pen_ = in.Colour() | kOpaque;
        canvas_.SetPenColor(pen_);
        break;
      case Op::Style:
        dotted_ = in.Byte() % 2 != 0;
        canvas_.SetPenStyle(dotted_ ? PenStyle::Dot : PenStyle::Solid);
        break;
      case Op::Fill: {
        const int x = in.Coordinate(width_);
        const int y = in.Coordinate(height_);
        const QRgb colour = in.Colour();
        canvas_.FloodFill(x, y, colour);
        ReferenceFill(expected_, width_, height_, x, y, colour, Buffers().fill);
        break;
      }
      case Op::Draw: {
        const int x = in.Coordinate(width_);
        const int y = in.Coordinate(height_);
        const QImage picture = Picture(in);
        canvas_.Draw(x, y, picture);
        for (int py = 0; py < picture.height(); ++py) {
          for (int px = 0; px < picture.width(); ++px) {
            const std::int64_t tx = std::int64_t{x} + px;
            const std::int64_t ty = std::int64_t{y} + py;
            if (tx >= 0 && ty >= 0 && tx < width_ && ty < height_) {
              expected_[static_cast<std::size_t>(ty * width_ + tx)] =
                  picture.pixel(px, py) | kOpaque;
            }
          }
        }
        break;
      }
      case Op::Font: {
        const int points = in.Points();
        canvas_.SetFontSize(points);
        // At least one pixel; a size beyond int has no exact value to keep.
        const int pixels = canvas_.Font().pixelSize();
        FUZZ_CHECK(pixels >= 1);
        if (const auto exact = ExactPixelHeight(points, style_.dpi)) {
          FUZZ_CHECK(pixels == std::max(1, *exact));
        }
        break;
      }
      case Op::Text: {
        const int x = in.Coordinate(width_);
        const int y = in.Coordinate(height_);
        const std::string text = in.Text();
        if (texts_++ < kMaxTexts) TextOut(x, y, text, index);
        break;
      }
      case Op::Line: {
        const int x = in.Coordinate(width_);
        const int y = in.Coordinate(height_);
        canvas_.LineTo(x, y);
        ReferenceLine(x_, y_, x, y, width_, height_,
                      [&](int px, int py, std::int64_t step) UNTRACED {
                        if (!dotted_ || step % 2 == 0)
                          expected_[static_cast<std::size_t>(py) * width_ + px] = pen_;
                      });
        if (dotted_) {
          static DotsAgainstSolid dots;
          dots.Check(width_, height_, x_, y_, x, y);
        }
        x_ = x;
        y_ = y;
        break;
      }
    }
    Compare(index);
  }

  // Checked once at the end: the reference never writes the guard band, so a stray write by
  // any operation is still there.
  void CheckGuard() {
    if (surface_.GuardIntact()) return;
    std::fprintf(stderr, "an operation wrote outside the %d x %d image\n", width_, height_);
    std::abort();
  }

 private:
  UNTRACED void Compare(int index) {
    if (surface_.Matches(expected_)) return;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const QRgb expected = expected_[static_cast<std::size_t>(y) * width_ + x];
        if (surface_.Row(y)[x] != expected) {
          std::fprintf(stderr, "operation %d: pixel (%d, %d) of %d x %d is %08X, expected %08X\n",
                       index, x, y, width_, height_, surface_.Row(y)[x], expected);
          std::abort();
        }
      }
    }
  }

  UNTRACED void TextOut(int x, int y, const std::string& text, int index) {
    canvas_.TextOut(x, y, text);
    const QFontMetrics metrics(canvas_.Font());
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The ink box relative to the baseline's start, which lies one ascent below the cell's top.
    const QRect box = metrics.boundingRect(string);
    const std::int64_t baseline = std::int64_t{y} + metrics.ascent();
    const std::int64_t left = std::int64_t{x} + box.left();
    const std::int64_t right = std::int64_t{x} + box.right();
    const std::int64_t top = baseline + box.top();
    const std::int64_t bottom = baseline + box.bottom();
    // FreeType renders up to 0xFFFF pixels; Qt draws larger fonts with a stand-in whose
    // metrics are not the glyphs' own.
    const bool realFont = canvas_.Font().pixelSize() <= 0xFFFF;

    // Qt's blending rounds its two terms apart, which may land one step beyond either colour.
    const auto between = [](int before, int after, int colour) UNTRACED {
      return after >= std::min(before, colour) - 1 && after <= std::max(before, colour) + 1;
    };
    bool changed = false;
    for (int py = 0; py < height_; ++py) {
      for (int px = 0; px < width_; ++px) {
        const QRgb before = expected_[static_cast<std::size_t>(py) * width_ + px];
        const QRgb after = surface_.Row(py)[px];
        if (after == before) continue;
        changed = true;
        // Smoothing may reach one pixel beyond the glyphs' box.
        if (text.empty() ||
            (realFont && (px < left - 1 || px > right + 1 || py < top - 1 || py > bottom + 1))) {
          std::fprintf(stderr,
                       "operation %d: text \"%s\" at (%d, %d) changed (%d, %d), outside its ink "
                       "box %lld..%lld x %lld..%lld\n",
                       index, text.c_str(), x, y, px, py, static_cast<long long>(left),
                       static_cast<long long>(right), static_cast<long long>(top),
                       static_cast<long long>(bottom));
          std::abort();
        }
        if (!between(qRed(before), qRed(after), qRed(style_.colour)) ||
            !between(qGreen(before), qGreen(after), qGreen(style_.colour)) ||
            !between(qBlue(before), qBlue(after), qBlue(style_.colour))) {
          std::fprintf(stderr,
                       "operation %d: text \"%s\" in %08X turned (%d, %d) from %08X into %08X, "
                       "not a blend of the two\n",
                       index, text.c_str(), style_.colour, px, py, before, after);
          std::abort();
        }
        expected_[static_cast<std::size_t>(py) * width_ + px] = after;
      }
    }
    if (!changed && realFont && VisibleInk(text, left, right, top, bottom)) {
      std::fprintf(stderr, "operation %d: text \"%s\" at (%d, %d) left no ink\n", index,
                   text.c_str(), x, y);
      std::abort();
    }
  }

  // Whether text of a readable size whose ink box lies wholly on a one-coloured part of the
  // image, far from the text colour, must show.
  [[nodiscard]] UNTRACED bool VisibleInk(const std::string& text, std::int64_t left,
                                         std::int64_t right, std::int64_t top,
                                         std::int64_t bottom) const {
    const int pixels = canvas_.Font().pixelSize();
    if (pixels < 8 || pixels > 64) return false;
    if (text.find_first_of("0123456789CKFRDAZW") == std::string::npos) return false;
    if (left < 0 || top < 0 || right >= width_ || bottom >= height_) return false;
    const QRgb background = expected_[static_cast<std::size_t>(top * width_ + left)];
    for (auto y = top; y <= bottom; ++y) {
      for (auto x = left; x <= right; ++x) {
        if (expected_[static_cast<std::size_t>(y * width_ + x)] != background) return false;
      }
    }
    return std::abs(qGray(background) - qGray(style_.colour)) >= 128;
  }

  int width_;
  int height_;
  TextStyle style_;
  Surface surface_;
  Canvas canvas_;
  std::vector<QRgb>& expected_;
  int x_ = 0;
  int y_ = 0;
  QRgb pen_ = kBlack | kOpaque;
  bool dotted_ = false;
  int texts_ = 0;
};

void StartApplication() {
  static int argc = 1;
  static char name[] = "canvas_fuzz";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static const QGuiApplication app(argc, argv);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StartApplication();
  Input in(data, size);
  const int width = in.Byte() % (kMaxSide + 1);
  const int height = in.Byte() % (kMaxSide + 1);
  TextStyle style;
  style.dpi = std::array{96, 120, 144, 72, 192, 0}.at(in.Byte() % 6);
  style.colour = in.Colour() | kOpaque;
  Session session(width, height, style);
  session.Fill(in);
  for (int index = 0; index < kMaxOperations && !in.Done(); ++index) session.Operate(in, index);
  session.CheckGuard();
  return 0;
}
