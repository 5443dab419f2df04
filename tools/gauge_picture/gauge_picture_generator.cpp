// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Draws the gauge picture, the background of each of the three gauges, and writes it as the
// 4-bit BMP that the program embeds (assets/gauge.bmp):
//   a light-green card with rounded corners inside a one-pixel black outline, carrying a
//   glass tube centred on column 62 (thick black walls around a white bore, a round black cap
//   on top) that widens at the bottom into a bulb (a black ring around a white disc).
//
// The gauge rendering relies on a few facts of this picture: the bore and the bulb's inside
// form one white region closed by black for 4- and 8-connected fills, column 63 lies in the
// bore, the walls cover the columns 53 to 57 and 67 to 72 on the rows 61 to 477 (so a black
// line across them closes the bore), and the rows 75 (100 degrees Celsius) and 375 (0 degrees)
// lie on the straight tube. The shapes below are sized so that the straight parts match the
// picture the program has always shown pixel for pixel; the round parts are ellipses whose
// pixel stairs may differ slightly.
//
// Usage: gauge_picture_generator <output.bmp>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

namespace {

constexpr int kWidth = 126;
constexpr int kHeight = 578;

// Palette entries; the picture uses these three only.
enum Ink : std::uint8_t { kGreen = 0, kWhite = 1, kBlack = 2 };

class Picture {
 public:
  Picture() { pixels_.fill(kWhite); }

  [[nodiscard]] Ink At(int x, int y) const { return pixels_[Index(x, y)]; }
  void Set(int x, int y, Ink ink) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels_[Index(x, y)] = ink;
  }
  // Columns from..to inclusive on row y.
  void Span(int y, int from, int to, Ink ink) {
    for (int x = from; x <= to; ++x) Set(x, y, ink);
  }

 private:
  static std::size_t Index(int x, int y) {
    return static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
  }
  std::array<Ink, static_cast<std::size_t>(kWidth) * kHeight> pixels_{};
};

// An axis-parallel ellipse in pixel-centre coordinates. A pixel belongs to the filled ellipse
// when its centre lies inside or on the curve.
struct Ellipse {
  double cx;
  double cy;
  double rx;
  double ry;

  [[nodiscard]] bool Contains(int x, int y) const {
    const double dx = (x - cx) / rx;
    const double dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
  }
};

void FillEllipse(Picture& p, const Ellipse& e, Ink ink) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (e.Contains(x, y)) p.Set(x, y, ink);
    }
  }
}

int RoundToInt(double v) {
  return static_cast<int>(std::floor(v + 0.5));
}

// One quarter of an ellipse's curve as an 8-connected pixel stair: the curve sampled once per
// row and once per column, so that neither its steep nor its flat part leaves a gap.
// (sx, sy) pick the quarter: -1 for the left/top half, +1 for the right/bottom half.
void StrokeQuarter(Picture& p, const Ellipse& e, int sx, int sy) {
  for (int y = 0; y < kHeight; ++y) {
    const double d = (y - e.cy) / e.ry;
    if (sy * (y - e.cy) < 0 || std::abs(d) > 1.0) continue;
    p.Set(RoundToInt(e.cx + sx * e.rx * std::sqrt(1.0 - d * d)), y, kBlack);
  }
  for (int x = 0; x < kWidth; ++x) {
    const double d = (x - e.cx) / e.rx;
    if (sx * (x - e.cx) < 0 || std::abs(d) > 1.0) continue;
    p.Set(x, RoundToInt(e.cy + sy * e.ry * std::sqrt(1.0 - d * d)), kBlack);
  }
}

// The card spans the columns 0 to 121 and the rows 4 to 577. Its corner arcs are quarters of
// an ellipse 29 wide and 37.5 high whose stairs join the straight edges exactly where those
// end: the left edge on the rows 34 to 547, the right edge on 35 to 546, the top and bottom
// edges on the columns 24 to 97.
void DrawCard(Picture& p) {
  constexpr int kLeft = 0;
  constexpr int kRight = 121;
  constexpr int kTop = 4;
  constexpr int kBottom = 577;
  constexpr double kRx = 29.0;
  constexpr double kRy = 37.5;

  p.Span(kTop, 24, 97, kBlack);
  p.Span(kBottom, 24, 97, kBlack);
  for (int y = 34; y <= 547; ++y) p.Set(kLeft, y, kBlack);
  for (int y = 35; y <= 546; ++y) p.Set(kRight, y, kBlack);
  StrokeQuarter(p, {kLeft + kRx, kTop + kRy, kRx, kRy}, -1, -1);
  StrokeQuarter(p, {kRight - kRx, kTop + kRy, kRx, kRy}, 1, -1);
  StrokeQuarter(p, {kLeft + kRx, kBottom - kRy, kRx, kRy}, -1, 1);
  StrokeQuarter(p, {kRight - kRx, kBottom - kRy, kRx, kRy}, 1, 1);

  // The card is convex: on every row, whatever lies between the outline's outermost pixels
  // and is not outline is card.
  for (int y = kTop; y <= kBottom; ++y) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < kWidth; ++x) {
      if (p.At(x, y) == kBlack) {
        if (first < 0) first = x;
        last = x;
      }
    }
    for (int x = first + 1; x < last; ++x) {
      if (p.At(x, y) != kBlack) p.Set(x, y, kGreen);
    }
  }

  // Marks the old picture has always had: two one-pixel gaps in the outline and a stray dot.
  // Nothing relies on the outline being closed.
  p.Set(93, kTop, kWhite);
  p.Set(94, kBottom, kWhite);
  p.Set(26, 5, kBlack);
}

// Tube and bulb: first every black part as a solid shape, then the white inside carved out.
void DrawTube(Picture& p) {
  // Cap: the upper half of an ellipse about (62, 61), rows 54 to 60 (columns 59 to 65 on top,
  // 52 to 72 at its widest); its lower half lies inside the walls and ends the bore above.
  FillEllipse(p, {62.0, 61.0, 10.5, 7.5}, kBlack);
  // Walls, 7 pixels each, down to row 477.
  for (int y = 63; y <= 477; ++y) {
    p.Span(y, 51, 57, kBlack);
    p.Span(y, 67, 73, kBlack);
  }
  // Neck, rows 478 to 483: the walls widen outward by 9 columns into the bulb's ring.
  for (int y = 478; y <= 483; ++y) {
    const int widen = RoundToInt((y - 478) * 9.0 / 5.0);
    p.Span(y, 49 - widen, 74 + widen, kBlack);
  }
  // Bulb, outside: a disc of radius 38.5 about (60.9, 514.75), drawn out a little at the
  // bottom by a smaller disc whose lowest row, 554, holds the columns 60 and 61.
  FillEllipse(p, {60.9, 514.75, 38.5, 38.5}, kBlack);
  FillEllipse(p, {60.5, 534.04, 20.0, 20.0}, kBlack);

  // Bore: columns 58 to 66 from row 62 to the neck; row 61 is its rounded top.
  p.Span(61, 59, 65, kWhite);
  for (int y = 62; y <= 483; ++y) p.Span(y, 58, 66, kWhite);
  // Below the neck the bore flares out symmetrically until the bulb's disc takes over.
  for (int y = 484; y <= 496; ++y) {
    const int half = std::min(10, 4 + 2 * (y - 483));
    p.Span(y, 62 - half, 62 + half, kWhite);
  }
  // Bulb, inside: a disc about (60.8, 514.75) spanning the columns 32 to 90, and like the
  // outside drawn out at the bottom, to row 545 (columns 59 to 63).
  FillEllipse(p, {60.8, 514.75, 29.75, 29.0}, kWhite);
  FillEllipse(p, {61.0, 535.32, 10.0, 10.0}, kWhite);
}

void PutLe16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFFU));
  out.push_back(static_cast<std::uint8_t>(v >> 8U));
}

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<std::uint8_t>((v >> static_cast<unsigned>(shift)) & 0xFFU));
  }
}

// The stored form: a Windows BMP with a BITMAPINFOHEADER, 4 bits per pixel, 16 palette
// entries (light green, white, black, then 13 unused blacks), rows bottom-up, the left pixel
// of each pair in the high nibble, rows padded with one zero byte to 64 bytes.
std::vector<std::uint8_t> EncodeBmp(const Picture& p) {
  constexpr std::uint32_t kRowBytes = ((kWidth * 4 + 31) / 32) * 4;  // 64
  constexpr std::uint32_t kPaletteEntries = 16;
  constexpr std::uint32_t kPixelOffset = 14 + 40 + kPaletteEntries * 4;  // 118
  constexpr std::uint32_t kPixelBytes = kRowBytes * kHeight;             // 36992
  constexpr std::uint32_t kFileSize = kPixelOffset + kPixelBytes;        // 37110
  constexpr std::uint32_t kPixelsPerMetre = 2835;                        // 72 dpi

  std::vector<std::uint8_t> out;
  out.reserve(kFileSize);
  out.push_back('B');
  out.push_back('M');
  PutLe32(out, kFileSize);
  PutLe16(out, 0);
  PutLe16(out, 0);
  PutLe32(out, kPixelOffset);

  PutLe32(out, 40);
  PutLe32(out, kWidth);
  PutLe32(out, kHeight);
  PutLe16(out, 1);  // planes
  PutLe16(out, 4);  // bits per pixel
  PutLe32(out, 0);  // BI_RGB
  PutLe32(out, kPixelBytes);
  PutLe32(out, kPixelsPerMetre);
  PutLe32(out, kPixelsPerMetre);
  PutLe32(out, kPaletteEntries);  // colours used
  PutLe32(out, kPaletteEntries);  // colours important

  struct Rgb {
    std::uint8_t r, g, b;
  };
  std::array<Rgb, kPaletteEntries> palette{};  // unused entries stay black
  palette[kGreen] = {214, 255, 189};
  palette[kWhite] = {255, 255, 255};
  palette[kBlack] = {0, 0, 0};
  for (const Rgb& c : palette) {
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }

  for (int y = kHeight - 1; y >= 0; --y) {
    const std::size_t rowStart = out.size();
    for (int x = 0; x < kWidth; x += 2) {
      const auto high = static_cast<unsigned>(p.At(x, y));
      const auto low = x + 1 < kWidth ? static_cast<unsigned>(p.At(x + 1, y)) : 0U;
      out.push_back(static_cast<std::uint8_t>((high << 4U) | low));
    }
    out.resize(rowStart + kRowBytes, 0);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: gauge_picture_generator <output.bmp>\n";
    return 2;
  }
  Picture picture;
  DrawCard(picture);
  DrawTube(picture);

  const std::vector<std::uint8_t> bmp = EncodeBmp(picture);
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  file.close();
  if (!file) {
    std::cerr << "gauge_picture_generator: cannot write " << argv[1] << '\n';
    return 1;
  }

  std::array<int, 3> counts{};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) ++counts.at(picture.At(x, y));
  }
  std::cout << "wrote " << argv[1] << " (" << bmp.size() << " bytes): " << counts[kGreen]
            << " green, " << counts[kWhite] << " white, " << counts[kBlack] << " black pixels\n";
  return 0;
}
