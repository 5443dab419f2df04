// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Canvas: drawing on a QImage with the semantics the gauges were designed against (the
// classic Windows canvas), so that every pixel rule of the scene holds exactly:
//   - LineTo draws one pixel wide from the current position up to, but not including, its
//     end point, which becomes the current position; a horizontal line from column a to
//     column b covers a ... b - 1. Lines are exact pixels, never antialiased.
//   - The dotted pen sets every other pixel of a line, starting with its first pixel.
//   - FloodFill paints the 4-connected area around the seed that is bounded by exactly black
//     (0, 0, 0); every pixel of the area that is not black is painted, whatever its colour.
//   - Draw copies an image opaquely, clipped to the canvas.
//   - TextOut puts the top-left corner of the character cell at (x, y), in the text colour,
//     without a background box. Text may be antialiased.
// Coordinates outside the image are allowed everywhere; what falls outside is clipped.
#pragma once

#include <QFont>
#include <QImage>
#include <QRgb>

#include <string_view>

#include "gauge/colours.h"

namespace gw::gauge {

enum class PenStyle { Solid, Dot };

// The typeface of every gauge text. Where it is missing, fontconfig substitutes its metric
// look-alike (DejaVu Sans on Debian).
inline constexpr std::string_view kFontFamily = "Verdana";

// Character height in pixels of a font of `points` points on a screen of `dpi` logical dots
// per inch: round(points * dpi / 72), so 10, 20 and 24 points give 13, 27 and 32 pixels at 96
// dpi and 17, 33 and 40 at 120.
int FontPixelHeight(int points, int dpi = 96);

// How text looks on the screen the drawing is for: the window-text colour of its palette
// (black in the standard colour scheme) and its logical dots per inch.
struct TextStyle {
  QRgb colour = kBlack;
  int dpi = 96;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

class Canvas {
 public:
  // Draws on `image` for the canvas's lifetime; an image of another format is converted to
  // RGB32 first. A null image is a canvas on which nothing shows.
  explicit Canvas(QImage& image, TextStyle text = {});

  void SetPenColor(QRgb colour) { penColour_ = colour | 0xFF000000U; }
  void SetPenStyle(PenStyle style) { penStyle_ = style; }

  void MoveTo(int x, int y);
  void LineTo(int x, int y);

  // Scanline fill with an explicit stack of spans: no recursion, so an area of any size and
  // shape is safe. A seed outside the image or on black paints nothing.
  void FloodFill(int x, int y, QRgb fillColour);

  // Copies `picture` with its top-left corner at (x, y).
  void Draw(int x, int y, const QImage& picture);

  // Font size in points of the text that follows (the family is always kFontFamily).
  void SetFontSize(int points);
  // `text` is UTF-8.
  void TextOut(int x, int y, std::string_view text);

  [[nodiscard]] const QFont& Font() const { return font_; }

 private:
  [[nodiscard]] bool Contains(int x, int y) const {
    return x >= 0 && y >= 0 && x < image_.width() && y < image_.height();
  }
  [[nodiscard]] QRgb* Row(int y) { return reinterpret_cast<QRgb*>(image_.scanLine(y)); }
  void HorizontalLine(int x0, int x1, int y);
  void VerticalLine(int x, int y0, int y1);
  void SlantedLine(int x0, int y0, int x1, int y1);

  QImage& image_;
  int x_ = 0;
  int y_ = 0;
  QRgb penColour_ = 0xFF000000U;
  PenStyle penStyle_ = PenStyle::Solid;
  TextStyle text_;
  QFont font_;
};

}  // namespace gw::gauge
