// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The gauge picture as compiled into the program: its measured rows, the properties the
// rendering relies on, and the stored BMP form.
#include "gauge/gauge_picture.h"

#include <QByteArray>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gauge/canvas.h"
#include "gauge/colours.h"
#include "pixels.h"

namespace gw::gauge {
namespace {

using testing::kCard;
using testing::Pixel;

// "0-23 W, 24-92 K, 93 W": runs of columns with G (card green), W (white) or K (black).
std::vector<QRgb> ParseRuns(const std::string& runs) {
  std::vector<QRgb> row;
  std::istringstream in(runs);
  std::string range;
  std::string ink;
  while (in >> range >> ink) {
    const auto dash = range.find('-');
    const int from = std::stoi(range.substr(0, dash));
    const int to = dash == std::string::npos ? from : std::stoi(range.substr(dash + 1));
    const QRgb colour = ink[0] == 'G' ? kCard : ink[0] == 'W' ? kWhite : kBlack;
    EXPECT_EQ(static_cast<int>(row.size()), from) << "runs must be contiguous: " << runs;
    for (int x = from; x <= to; ++x) row.push_back(colour);
  }
  return row;
}

struct TellingRow {
  const char* name;
  int first;
  int last;
  const char* runs;
};

// Test names show the row's name, not its bytes.
void PrintTo(const TellingRow& row, std::ostream* out) {
  *out << row.name;
}

// The rows that tell the picture's geometry, as measured on the picture the program has always
// shown.
const TellingRow kTellingRows[] = {
    {"CardTopEdge", 4, 4, "0-23 W, 24-92 K, 93 W, 94-97 K, 98-125 W"},
    {"BelowTopCorners", 35, 35, "0 K, 1-120 G, 121 K, 122-125 W"},
    {"CapTop", 54, 54, "0 K, 1-58 G, 59-65 K, 66-120 G, 121 K, 122-125 W"},
    {"BoreTop", 61, 61, "0 K, 1-51 G, 52-58 K, 59-65 W, 66-72 K, 73-120 G, 121 K, 122-125 W"},
    {"StraightTube", 63, 477, "0 K, 1-50 G, 51-57 K, 58-66 W, 67-73 K, 74-120 G, 121 K, 122-125 W"},
    {"NeckTop", 478, 478, "0 K, 1-48 G, 49-57 K, 58-66 W, 67-74 K, 75-120 G, 121 K, 122-125 W"},
    {"NeckBottom", 483, 483, "0 K, 1-39 G, 40-57 K, 58-66 W, 67-83 K, 84-120 G, 121 K, 122-125 W"},
    {"BoreOpensIntoBulb", 486, 486,
     "0 K, 1-35 G, 36-51 K, 52-72 W, 73-86 K, 87-120 G, 121 K, 122-125 W"},
    {"BulbWidest", 511, 518, "0 K, 1-22 G, 23-31 K, 32-90 W, 91-99 K, 100-120 G, 121 K, 122-125 W"},
    {"BulbInsideBottom", 545, 545,
     "0 K, 1-37 G, 38-58 K, 59-63 W, 64-84 K, 85-120 G, 121 K, 122-125 W"},
    {"BelowBulbInside", 546, 546, "0 K, 1-38 G, 39-83 K, 84-120 G, 121 K, 122-125 W"},
    {"BulbOutsideBottom", 554, 554, "0-1 W, 2 K, 3-59 G, 60-61 K, 62-118 G, 119 K, 120-125 W"},
    {"CardBottomEdge", 577, 577, "0-23 W, 24-93 K, 94 W, 95-97 K, 98-125 W"},
};

class TellingRowTest : public ::testing::TestWithParam<TellingRow> {};

TEST_P(TellingRowTest, MatchesTheMeasuredColumns) {
  const QImage& picture = GaugePicture();
  const std::vector<QRgb> expected = ParseRuns(GetParam().runs);
  ASSERT_EQ(static_cast<int>(expected.size()), kPictureWidth);
  for (int y = GetParam().first; y <= GetParam().last; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      ASSERT_EQ(Pixel(picture, x, y), expected[static_cast<std::size_t>(x)])
          << "pixel (" << x << ", " << y << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(GaugePicture, TellingRowTest, ::testing::ValuesIn(kTellingRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GaugePictureTest, HasItsSizeAndOnlyThreeColours) {
  const QImage& picture = GaugePicture();
  ASSERT_FALSE(picture.isNull()) << "the compiled-in picture could not be decoded";
  EXPECT_EQ(picture.width(), kPictureWidth);
  EXPECT_EQ(picture.height(), kPictureHeight);
  EXPECT_EQ(picture.format(), QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb p = Pixel(picture, x, y);
      ASSERT_TRUE(p == kCard || p == kWhite || p == kBlack) << "(" << x << ", " << y << ")";
    }
  }
}

// Where pixel p stands in a row-by-row list of the image's pixels.
std::size_t Index(const QImage& image, QPoint p) {
  return static_cast<std::size_t>(p.y()) * static_cast<std::size_t>(image.width()) +
         static_cast<std::size_t>(p.x());
}

// Everything a fill seeded in the bore can reach when only exactly black stops it.
std::vector<QPoint> ReachableFrom(const QImage& image, QPoint seed, bool diagonals) {
  std::vector<bool> seen(static_cast<std::size_t>(image.width() * image.height()), false);
  std::vector<QPoint> reached;
  std::deque<QPoint> queue{seed};
  seen[Index(image, seed)] = true;
  while (!queue.empty()) {
    const QPoint p = queue.front();
    queue.pop_front();
    reached.push_back(p);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if ((dx == 0 && dy == 0) || (!diagonals && dx != 0 && dy != 0)) continue;
        const QPoint n(p.x() + dx, p.y() + dy);
        if (!image.rect().contains(n)) continue;
        const std::size_t i = Index(image, n);
        if (seen[i] || Pixel(image, n.x(), n.y()) == kBlack) continue;
        seen[i] = true;
        queue.push_back(n);
      }
    }
  }
  return reached;
}

class EnclosedBoreTest : public ::testing::TestWithParam<bool> {};

TEST_P(EnclosedBoreTest, BoreAndBulbAreOneWhiteRegionClosedByBlack) {
  const QImage& picture = GaugePicture();
  const std::vector<QPoint> reached =
      ReachableFrom(picture, {kPictureAxisColumn, 300}, /*diagonals=*/GetParam());
  bool boreTop = false;
  bool bulbBottom = false;
  for (const QPoint& p : reached) {
    ASSERT_EQ(Pixel(picture, p.x(), p.y()), kWhite)
        << "the fill escapes to (" << p.x() << ", " << p.y() << ")";
    ASSERT_TRUE(p.x() > 0 && p.y() > 0 && p.x() < kPictureWidth - 1 && p.y() < kPictureHeight - 1);
    boreTop = boreTop || p == QPoint(62, 61);
    bulbBottom = bulbBottom || p == QPoint(61, 545);
  }
  EXPECT_TRUE(boreTop);
  EXPECT_TRUE(bulbBottom);
}

INSTANTIATE_TEST_SUITE_P(GaugePicture, EnclosedBoreTest, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "EightConnected" : "FourConnected");
});

TEST(GaugePictureTest, WallsLeaveTheAxisInTheBoreAndCoverTheColumnLine) {
  const QImage& picture = GaugePicture();
  for (int y = 61; y <= 477; ++y) {
    EXPECT_EQ(Pixel(picture, kPictureAxisColumn, y), kWhite) << "row " << y;
    for (const auto& [from, to] : {std::pair{53, 57}, std::pair{67, 72}}) {
      for (int x = from; x <= to; ++x) {
        ASSERT_EQ(Pixel(picture, x, y), kBlack) << "wall pixel (" << x << ", " << y << ")";
      }
    }
  }
}

// What the column relies on: a black line over the columns 53 to 72 closes the bore on every
// row from 61 to 486, so a fill five rows below it leaves the bore above it white; from row
// 489 on the line lies in the bulb and the fill takes the whole inside.
TEST(GaugePictureTest, ColumnLineClosesTheBoreDownToTheNeck) {
  for (int line = 61; line <= 495; ++line) {
    QImage image = GaugePicture().copy();
    Canvas canvas(image);
    canvas.MoveTo(53, line);
    canvas.LineTo(73, line);
    canvas.FloodFill(kPictureAxisColumn, line + 5, qRgb(255, 0, 0));
    const bool boreAboveWhite = line == 61 || Pixel(image, kPictureAxisColumn, 61) == kWhite;
    const bool bulbFilled = Pixel(image, 61, 545) == qRgb(255, 0, 0);
    if (line <= 486) {
      EXPECT_TRUE(boreAboveWhite && bulbFilled) << "line on row " << line;
    } else if (line >= 489) {
      EXPECT_FALSE(boreAboveWhite) << "line on row " << line << " should close nothing";
    }
  }
}

std::uint32_t Le32(const QByteArray& b, int at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8U) | static_cast<std::uint8_t>(b[at + i]);
  return v;
}
std::uint16_t Le16(const QByteArray& b, int at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                    (static_cast<std::uint8_t>(b[at + 1]) << 8U));
}

TEST(GaugePictureFileTest, IsTheStoredFourBitBmp) {
  QFile file(GaugePicturePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bmp = file.readAll();
  ASSERT_EQ(bmp.size(), 37110);
  EXPECT_EQ(bmp.left(2), QByteArray("BM"));
  EXPECT_EQ(Le32(bmp, 2), 37110U);
  EXPECT_EQ(Le32(bmp, 6), 0U);  // two reserved words
  EXPECT_EQ(Le32(bmp, 10), 118U);
  EXPECT_EQ(Le32(bmp, 14), 40U);
  EXPECT_EQ(Le32(bmp, 18), 126U);
  EXPECT_EQ(Le32(bmp, 22), 578U);
  EXPECT_EQ(Le16(bmp, 26), 1U);
  EXPECT_EQ(Le16(bmp, 28), 4U);
  EXPECT_EQ(Le32(bmp, 30), 0U);
  EXPECT_EQ(Le32(bmp, 34), 36992U);
  EXPECT_EQ(Le32(bmp, 38), 2835U);
  EXPECT_EQ(Le32(bmp, 42), 2835U);
  EXPECT_EQ(Le32(bmp, 46), 16U);
  EXPECT_EQ(Le32(bmp, 50), 16U);

  // Blue, green, red, 0: light green, white, black, then 13 unused blacks.
  const std::array<std::uint32_t, 3> used{0x00D6FFBDU, 0x00FFFFFFU, 0x00000000U};
  for (int entry = 0; entry < 16; ++entry) {
    const std::uint32_t expected = entry < 3 ? used.at(static_cast<std::size_t>(entry)) : 0U;
    EXPECT_EQ(Le32(bmp, 54 + 4 * entry), expected) << "palette entry " << entry;
  }

  // Rows bottom-up, left pixel in the high nibble, one zero pad byte: decoded by hand, they
  // must give the very picture the program draws.
  const QImage& picture = GaugePicture();
  const std::array<QRgb, 3> palette{kCard, kWhite, kBlack};
  std::array<int, 3> counts{};
  for (int y = 0; y < kPictureHeight; ++y) {
    const int row = 118 + 64 * (kPictureHeight - 1 - y);
    ASSERT_EQ(bmp[row + 63], '\0') << "pad byte of row " << y;
    for (int x = 0; x < kPictureWidth; ++x) {
      const auto byte = static_cast<std::uint8_t>(bmp[row + x / 2]);
      const unsigned index = x % 2 == 0 ? byte >> 4U : byte & 0x0FU;
      ASSERT_LT(index, 3U) << "pixel (" << x << ", " << y << ") uses an unused entry";
      ++counts.at(index);
      ASSERT_EQ(palette.at(index), Pixel(picture, x, y)) << "(" << x << ", " << y << ")";
    }
  }
  ::testing::Test::RecordProperty("green_pixels", counts[0]);
  ::testing::Test::RecordProperty("white_pixels", counts[1]);
  ::testing::Test::RecordProperty("black_pixels", counts[2]);
}

}  // namespace
}  // namespace gw::gauge
