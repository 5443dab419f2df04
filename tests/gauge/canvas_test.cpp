// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The canvas's pixel rules: end points left out, the dot pattern, fills bounded by exactly
// black, opaque clipped copies and the text cell's position.
#include "gauge/canvas.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gauge/colours.h"
#include "pixels.h"

namespace gw::gauge {
namespace {

using testing::kCard;
using testing::Pixel;

QImage Blank(int width, int height, QRgb colour = kWhite) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// The pixels of `image` that are not `background`.
std::set<std::pair<int, int>> Painted(const QImage& image, QRgb background = kWhite) {
  std::set<std::pair<int, int>> painted;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (Pixel(image, x, y) != background) painted.insert({x, y});
    }
  }
  return painted;
}

struct LineCase {
  const char* name;
  QPoint from;
  QPoint to;
  std::set<std::pair<int, int>> covered;
};

// Test names show the row's name, not its bytes.
void PrintTo(const LineCase& row, std::ostream* out) {
  *out << row.name;
}

const LineCase kLineCases[] = {
    {"Rightward", {2, 3}, {6, 3}, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
    {"Leftward", {6, 3}, {2, 3}, {{6, 3}, {5, 3}, {4, 3}, {3, 3}}},
    {"Downward", {4, 1}, {4, 4}, {{4, 1}, {4, 2}, {4, 3}}},
    {"Upward", {4, 4}, {4, 1}, {{4, 4}, {4, 3}, {4, 2}}},
    {"Diagonal", {1, 1}, {4, 4}, {{1, 1}, {2, 2}, {3, 3}}},
    {"Shallow", {0, 0}, {6, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}},
    {"ToItsStart", {3, 3}, {3, 3}, {}},
    {"ClippedAtBothEnds",
     {-5, 2},
     {12, 2},
     {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}}},
};

class LineToTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineToTest, CoversTheLineWithoutItsEndPoint) {
  QImage image = Blank(8, 6);
  Canvas canvas(image);
  canvas.MoveTo(GetParam().from.x(), GetParam().from.y());
  canvas.LineTo(GetParam().to.x(), GetParam().to.y());
  EXPECT_EQ(Painted(image), GetParam().covered);
  for (const auto& [x, y] : Painted(image)) EXPECT_EQ(Pixel(image, x, y), kBlack);
}

INSTANTIATE_TEST_SUITE_P(Canvas, LineToTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasTest, LineToContinuesFromTheEndOfTheLastLine) {
  QImage image = Blank(8, 8);
  Canvas canvas(image);
  canvas.MoveTo(1, 1);
  canvas.LineTo(4, 1);
  canvas.LineTo(4, 3);
  const std::set<std::pair<int, int>> expected{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}};
  EXPECT_EQ(Painted(image), expected);
}

TEST(CanvasTest, FarOffEndPointsNeitherCrashNorMissTheImage) {
  QImage image = Blank(8, 8);
  Canvas canvas(image);
  canvas.MoveTo(INT_MIN, 3);
  canvas.LineTo(INT_MAX, 3);
  canvas.MoveTo(INT_MIN, INT_MIN);
  canvas.LineTo(INT_MAX, INT_MAX);
  canvas.MoveTo(2, INT_MAX);
  canvas.LineTo(2, INT_MIN);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(image, x, 3), kBlack) << x;
  for (int y = 0; y < 8; ++y) EXPECT_EQ(Pixel(image, 2, y), kBlack) << y;
}

// Dotted: every other pixel, counted from the line's first pixel, in its colour.
TEST(CanvasTest, DottedPenSetsEveryOtherPixelFromTheStart) {
  QImage image = Blank(20, 3);
  Canvas canvas(image);
  canvas.SetPenColor(kBlue);
  canvas.SetPenStyle(PenStyle::Dot);
  canvas.MoveTo(1, 0);
  canvas.LineTo(19, 0);  // rightward from an odd column
  canvas.MoveTo(18, 2);
  canvas.LineTo(0, 2);  // leftward
  for (int x = 0; x < 20; ++x) {
    const bool onTop = x >= 1 && x <= 18 && (x - 1) % 2 == 0;
    const bool onBottom = x >= 1 && (18 - x) % 2 == 0;
    EXPECT_EQ(Pixel(image, x, 0), onTop ? kBlue : kWhite) << "top row, column " << x;
    EXPECT_EQ(Pixel(image, x, 2), onBottom ? kBlue : kWhite) << "bottom row, column " << x;
  }
  canvas.SetPenStyle(PenStyle::Solid);
  canvas.MoveTo(0, 1);
  canvas.LineTo(20, 1);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(Pixel(image, x, 1), kBlue) << x;
}

// A 12 x 10 image with a black frame around the columns 2..9 and rows 2..7.
class FloodFillTest : public ::testing::Test {
 protected:
  FloodFillTest() : image_(Blank(12, 10)) {
    Canvas canvas(image_);
    for (const auto& [a, b] : {std::pair{QPoint(2, 2), QPoint(9, 2)},
                               {QPoint(9, 2), QPoint(9, 7)},
                               {QPoint(9, 7), QPoint(2, 7)},
                               {QPoint(2, 7), QPoint(2, 2)}}) {
      canvas.MoveTo(a.x(), a.y());
      canvas.LineTo(b.x(), b.y());
    }
  }
  [[nodiscard]] static bool Inside(int x, int y) { return x > 2 && x < 9 && y > 2 && y < 7; }
  [[nodiscard]] static bool OnFrame(int x, int y) {
    return !Inside(x, y) && x >= 2 && x <= 9 && y >= 2 && y <= 7;
  }

  QImage image_;
};

TEST_F(FloodFillTest, PaintsTheAreaInsideTheBlackFrameOnly) {
  Canvas(image_).FloodFill(5, 4, kRed);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 12; ++x) {
      const QRgb expected = Inside(x, y) ? kRed : OnFrame(x, y) ? kBlack : kWhite;
      EXPECT_EQ(Pixel(image_, x, y), expected) << "(" << x << ", " << y << ")";
    }
  }
}

// Only exactly black bounds: almost-black pixels, other colours and pixels that already have
// the fill colour (even a whole stripe of them, cutting the area in two) are all painted.
TEST_F(FloodFillTest, PaintsEveryColourButBlack) {
  image_.setPixel(3, 3, qRgb(1, 0, 0));
  image_.setPixel(4, 5, qRgb(0, 0, 1));
  image_.setPixel(8, 6, qRgb(0, 128, 0));
  for (int y = 3; y <= 6; ++y) image_.setPixel(6, y, kRed);
  image_.setPixel(7, 4, qRgb(255, 255, 0));
  Canvas(image_).FloodFill(3, 6, kRed);
  for (int y = 3; y <= 6; ++y) {
    for (int x = 3; x <= 8; ++x)
      EXPECT_EQ(Pixel(image_, x, y), kRed) << "(" << x << ", " << y << ")";
  }
  EXPECT_EQ(Pixel(image_, 0, 0), kWhite);
}

TEST_F(FloodFillTest, SpreadsToDirectNeighboursOnly) {
  // A black diagonal from (3, 6) to (6, 3) would not stop a fill that steps diagonally, but it
  // stops this one: the upper-left corner inside the frame stays unpainted.
  Canvas canvas(image_);
  canvas.MoveTo(3, 6);
  canvas.LineTo(7, 2);
  canvas.FloodFill(8, 6, kRed);
  EXPECT_EQ(Pixel(image_, 3, 3), kWhite);
  EXPECT_EQ(Pixel(image_, 8, 3), kRed);
}

TEST_F(FloodFillTest, SeedOnBlackOrOffTheImagePaintsNothing) {
  const QImage before = image_;
  Canvas canvas(image_);
  for (const QPoint seed : {QPoint(2, 4), QPoint(-1, 4), QPoint(4, -1), QPoint(12, 4),
                            QPoint(4, 10), QPoint(INT_MIN, INT_MAX)}) {
    canvas.FloodFill(seed.x(), seed.y(), kRed);
    EXPECT_EQ(image_, before) << "seed (" << seed.x() << ", " << seed.y() << ")";
  }
}

// A serpentine corridor a million pixels long: a recursive fill would need that deep a call
// stack; the scanline fill must paint all of it.
TEST(CanvasTest, FloodFillsAHugeWindingArea) {
  constexpr int kSize = 1000;
  QImage image = Blank(kSize, kSize);
  Canvas canvas(image);
  for (int x = 1; x < kSize; x += 2) {
    // Walls on every odd column, open alternately at the bottom and at the top.
    const int gapRow = (x / 2) % 2 == 0 ? kSize - 1 : 0;
    canvas.MoveTo(x, gapRow == 0 ? 1 : 0);
    canvas.LineTo(x, gapRow == 0 ? kSize : kSize - 1);
  }
  canvas.FloodFill(0, 0, kRed);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const QRgb p = Pixel(image, x, y);
      ASSERT_TRUE(p == kRed || p == kBlack) << "(" << x << ", " << y << ") left unpainted";
    }
  }
}

TEST(CanvasTest, DrawCopiesOpaquelyAndClips) {
  QImage picture = Blank(3, 2, kBlack);
  picture.setPixel(0, 0, kWhite);  // a white pixel covers what lies below it
  picture.setPixel(2, 1, qRgb(1, 2, 3));
  for (const QPoint at :
       {QPoint(1, 1), QPoint(-1, -1), QPoint(4, 3), QPoint(-3, 0), QPoint(6, 5)}) {
    QImage image = Blank(6, 5, kBlue);
    Canvas(image).Draw(at.x(), at.y(), picture);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 6; ++x) {
        const QPoint source(x - at.x(), y - at.y());
        const QRgb expected =
            picture.rect().contains(source) ? Pixel(picture, source.x(), source.y()) : kBlue;
        EXPECT_EQ(Pixel(image, x, y), expected)
            << "picture at (" << at.x() << ", " << at.y() << "), pixel (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(CanvasTest, ConvertsAnImageOfAnotherFormat) {
  QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  Canvas canvas(image);
  canvas.MoveTo(0, 0);
  canvas.LineTo(4, 0);
  EXPECT_EQ(image.format(), QImage::Format_RGB32);
  EXPECT_EQ(Pixel(image, 3, 0), kBlack);
}

TEST(CanvasTest, NullImageIgnoresEveryOperation) {
  QImage image;
  Canvas canvas(image);
  canvas.MoveTo(0, 0);
  canvas.LineTo(5, 5);
  canvas.FloodFill(0, 0, kRed);
  canvas.Draw(0, 0, Blank(2, 2));
  canvas.TextOut(0, 0, "30");
  EXPECT_TRUE(image.isNull());
}

TEST(CanvasTest, FontSizesInPointsFollowTheScreensDotsPerInch) {
  const struct {
    int dpi;
    int points;
    int pixels;
  } cases[] = {{96, 10, 13},  {96, 20, 27},  {96, 24, 32},  {120, 10, 17},
               {120, 20, 33}, {120, 24, 40}, {144, 10, 20}, {72, 24, 24}};
  for (const auto& c : cases) {
    QImage image = Blank(1, 1);
    Canvas canvas(image, {.dpi = c.dpi});
    canvas.SetFontSize(c.points);
    EXPECT_EQ(canvas.Font().pixelSize(), c.pixels) << c.points << " pt at " << c.dpi;
    EXPECT_EQ(QFontInfo(canvas.Font()).pixelSize(), c.pixels) << c.points << " pt at " << c.dpi;
  }
  QImage image = Blank(1, 1);
  // Which typeface stands in for Verdana depends on the machine's fonts; record it.
  ::testing::Test::RecordProperty("font_family",
                                  QFontInfo(Canvas(image).Font()).family().toStdString());
}

// Bounding box of the pixels darker than mid-grey.
QRect InkBox(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// The cell's top-left corner is the point given: text moves with it pixel for pixel, its ink
// lies below and right of it within the character cell, and nothing but ink is painted.
TEST(CanvasTest, TextOutPutsTheCellsTopLeftCornerAtThePoint) {
  for (const int points : {10, 20, 24}) {
    QImage first = Blank(200, 80, kCard);
    QImage second = Blank(200, 80, kCard);
    Canvas a(first);
    Canvas b(second);
    a.SetFontSize(points);
    b.SetFontSize(points);
    a.TextOut(10, 5, "-30 °C");
    b.TextOut(17, 21, "-30 °C");
    const QRect ink = InkBox(first);
    ASSERT_FALSE(ink.isEmpty()) << points << " pt";
    EXPECT_EQ(InkBox(second), ink.translated(7, 16)) << points << " pt";
    EXPECT_GE(ink.top(), 5);
    EXPECT_GE(ink.left(), 10);
    // Within the character cell, whose height the typeface decides (at least the pixel size).
    EXPECT_LE(ink.bottom(), 5 + QFontMetrics(a.Font()).height());
    // No background box: around the glyphs and their smoothed edges the card shows.
    const QRect smoothed = ink.adjusted(-2, -2, 2, 2);
    for (int y = 0; y < first.height(); ++y) {
      for (int x = 0; x < first.width(); ++x) {
        if (!smoothed.contains(x, y)) {
          ASSERT_EQ(Pixel(first, x, y), kCard) << x << ", " << y;
        }
      }
    }
  }
}

// Text placed anywhere off the image leaves it as it was, also where the cell's top lies so
// far down that its baseline, one ascent lower, is beyond int.
TEST(CanvasTest, TextFarOffTheImageLeavesItUnchanged) {
  const QImage blank = Blank(40, 30);
  for (const QPoint at :
       {QPoint(5, INT_MAX), QPoint(5, INT_MAX - 3), QPoint(5, 30), QPoint(5, INT_MIN),
        QPoint(INT_MAX, 5), QPoint(INT_MIN, 5), QPoint(INT_MIN, INT_MAX)}) {
    QImage image = blank;
    Canvas canvas(image);
    canvas.SetFontSize(24);
    canvas.TextOut(at.x(), at.y(), "-30 °C");
    EXPECT_EQ(image, blank) << "text at (" << at.x() << ", " << at.y() << ")";
  }
}

TEST(CanvasTest, TextTakesTheTextColour) {
  constexpr QRgb kNavy = qRgb(0, 0, 128);
  QImage image = Blank(120, 40);
  Canvas canvas(image, {.colour = kNavy});
  canvas.SetFontSize(24);
  canvas.TextOut(2, 2, "88 K");
  // The glyphs' cores are the colour itself; only their smoothed edges blend with white.
  int core = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = Pixel(image, x, y);
      if (p == kNavy) ++core;
      if (p != kWhite) {
        ASSERT_GE(qBlue(p), qRed(p)) << x << ", " << y;
      }
    }
  }
  EXPECT_GT(core, 20);
}

}  // namespace
}  // namespace gw::gauge
