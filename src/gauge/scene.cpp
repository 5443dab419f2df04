// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gauge/scene.h"

#include <QRgb>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gauge/canvas.h"
#include "gauge/gauge_picture.h"
#include "model/extended.h"

namespace gw::gauge {
namespace {

constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kYellow = qRgb(255, 255, 0);
constexpr QRgb kGreen = qRgb(0, 128, 0);

constexpr int kScalePoints = 10;
constexpr int kCaptionPoints = 20;
constexpr int kValuePoints = 24;

// Offsets from a gauge's axis X and from the common top edge y0.
constexpr int kTickStart = 15;     // ticks start at X + 15
constexpr int kShortTickEnd = 25;  // ... and end before X + 25 (10 pixels)
constexpr int kLongTickEnd = 45;   // ... or before X + 45 (30 pixels)
constexpr int kLabelOffset = 30;   // scale numbers start at X + 30
constexpr int kCustomLabelOffset = 27;
constexpr int kTickBase = 75;   // the 100 degree row, y0 + 75
constexpr int kLabelBase = 58;  // label rows: as the tick rows, from y0 + 58
constexpr int kFahrenheitLabelBase = 59;
constexpr int kZeroRow = 375;  // the 0 degree row, y0 + 375
constexpr int kCaptionRow = 15;
constexpr int kValueRow = 90;

std::int32_t Round(Extended x) {
  return static_cast<std::int32_t>(RoundHalfEven(x));
}

// The two rows of one scale value: its tick and the top of its label.
struct MarkRows {
  int tick;
  int label;
};

void Tick(Canvas& canvas, int axis, int row, bool isLong) {
  canvas.MoveTo(axis + kTickStart, row);
  canvas.LineTo(axis + (isLong ? kLongTickEnd : kShortTickEnd), row);
}

void Label(Canvas& canvas, int x, int row, std::int32_t value) {
  canvas.TextOut(x, row, std::to_string(value));
}

// A scale that marks every value from `first` down to `last`: a long tick and a label at each
// multiple of 10, a short tick at every other value. rowsOf(n) gives the rows of value n.
template <typename RowsOf>
void DrawDecimalScale(Canvas& canvas, int axis, int first, int last, RowsOf rowsOf) {
  for (int n = first; n >= last; --n) {
    const MarkRows rows = rowsOf(n);
    const bool isLong = n % 10 == 0;
    Tick(canvas, axis, rows.tick, isLong);
    if (isLong) Label(canvas, axis + kLabelOffset, rows.label, n);
  }
}

// Celsius and kelvin: 3 rows per degree, `top` on the 100 degree row.
void DrawLinearScale(Canvas& canvas, int axis, int y0, int top, int bottom) {
  DrawDecimalScale(canvas, axis, top, bottom, [&](int n) {
    const int offset = 3 * (top - n);
    return MarkRows{y0 + kTickBase + offset, y0 + kLabelBase + offset};
  });
}

// Fahrenheit: only even values are marked, labels only at multiples of 20, and the labels
// stand one row lower than on every other scale (base y0 + 59).
void DrawFahrenheitScale(Canvas& canvas, int axis, int y0) {
  for (int n = 212; n >= -22; --n) {
    if (n % 2 != 0) continue;
    const Extended fromTop = Extended(15 * (212 - n)) / Extended(9);
    Tick(canvas, axis, Round(Extended(y0 + kTickBase) + fromTop), n % 10 == 0);
    if (n % 20 == 0) {
      Label(canvas, axis + kLabelOffset, Round(Extended(y0 + kFahrenheitLabelBase) + fromTop), n);
    }
  }
}

// Reaumur (factor 1.25, from 80) and Romer (factor 40/21, from 60): the distance from the top
// value times the factor, times 3, plus the base, rounded half to even.
void DrawFactorScale(Canvas& canvas, int axis, int y0, int top, int bottom, Extended factor) {
  DrawDecimalScale(canvas, axis, top, bottom, [&](int n) {
    Extended t = Extended(top - n) * factor;
    t = t * Extended(3);
    return MarkRows{Round(t + Extended(y0 + kTickBase)), Round(t + Extended(y0 + kLabelBase))};
  });
}

// Largest multiple of `step` (> 0) not above `value`.
std::int32_t FloorToMultiple(std::int32_t value, std::int32_t step) {
  const std::int32_t remainder = ((value % step) + step) % step;
  return value - remainder;
}

// The user-defined scale: B on the 100 degree row, M on the 0 degree row, from B to the
// scale's value at -32 degrees Celsius. The values run one by one, but only multiples of the
// minor step get a mark, so only those are visited: at most about 100, however wide the scale.
void DrawCustomScale(Canvas& canvas, int axis, int y0, CustomScale custom) {
  const std::int32_t b = custom.boiling;
  const std::int32_t m = custom.melting;
  // The model never selects such a scale; drawing none keeps a bad definition harmless.
  if (b == m || Hold(b, kCustomPointRange) != b || Hold(m, kCustomPointRange) != m) return;

  const std::int32_t span = std::abs(b - m);
  const std::int32_t step = span <= 150 ? 10 : span <= 1500 ? 100 : span <= 15000 ? 1000 : 10000;
  const std::int32_t minorStep = step / 5;
  const std::int32_t end = CustomLowerBound(custom);
  const Extended q = Extended(100) / Extended(b - m);

  auto mark = [&](std::int32_t n) {
    Extended t = q * Extended(b - n);
    t = t * Extended(3);
    const bool isLong = n % step == 0;
    Tick(canvas, axis, Round(t + Extended(y0 + kTickBase)), isLong);
    if (isLong) {
      Label(canvas, axis + kCustomLabelOffset, Round(t + Extended(y0 + kLabelBase)), n);
    }
  };
  if (b > m) {
    for (std::int32_t n = FloorToMultiple(b, minorStep); n >= end; n -= minorStep) mark(n);
  } else {
    for (std::int32_t n = -FloorToMultiple(-b, minorStep); n <= end; n += minorStep) mark(n);
  }
}

void DrawMiddleScale(Canvas& canvas, const SceneInput& input, int axis, int y0) {
  switch (input.scaleIndex) {
    case kFahrenheit:
      DrawFahrenheitScale(canvas, axis, y0);
      break;
    case kReaumur:
      DrawFactorScale(canvas, axis, y0, 80, -24, Fraction(5, 4));
      break;
    case kDelisle:
      DrawDecimalScale(canvas, axis, 195, 0, [&](int n) {
        return MarkRows{y0 + kTickBase + 2 * n, y0 + kLabelBase + 2 * n};
      });
      break;
    case kRomer:
      DrawFactorScale(canvas, axis, y0, 60, -8, Fraction(40, 21));
      break;
    case kCustomScale:
      DrawCustomScale(canvas, axis, y0, input.custom);
      break;
    default:  // no scale selected: no middle scale
      break;
  }
}

}  // namespace

SceneInput MakeSceneInput(const gw::ModelState& state, int scaleIndex) {
  return SceneInput{state.CelsiusValue, state.ScaleValue, state.KelvinValue,
                    scaleIndex,         state.Custom(),   state.CustomSymbol};
}

void RenderScene(const SceneInput& input, QSize size, QImage& target, TextStyle text) {
  if (size.width() <= 0 || size.height() <= 0) {
    target = QImage();
    return;
  }
  if (target.size() != size || target.format() != QImage::Format_RGB32) {
    target = QImage(size, QImage::Format_RGB32);
    if (target.isNull()) return;  // no memory for the bitmap: nothing to draw on
  }
  target.fill(kWhite);
  Canvas canvas(target, text);

  const int width = size.width();
  const int height = size.height();
  // Integer division truncating toward zero, also for a paint box lower than the picture.
  const int x0 = width / 6 - 10;
  const int y0 = (height - kPictureHeight) / 2 - 10;
  const std::array<int, 3> axes{x0, 3 * x0, 5 * x0};

  canvas.SetPenColor(kBlue);
  canvas.SetPenStyle(PenStyle::Dot);
  for (const int row : {y0 + kTickBase, y0 + kZeroRow}) {
    canvas.MoveTo(10, row);
    canvas.LineTo(width - 10, row);
  }
  canvas.SetPenColor(kBlack);
  canvas.SetPenStyle(PenStyle::Solid);

  for (const int axis : axes) canvas.Draw(axis - kPictureAxisColumn, y0, GaugePicture());

  canvas.SetFontSize(kScalePoints);
  DrawLinearScale(canvas, axes[0], y0, 100, -30);
  DrawLinearScale(canvas, axes[2], y0, 373, 243);
  DrawMiddleScale(canvas, input, axes[1], y0);

  // The column line closes the bore; the fill below it colours the column and the bulb. A
  // line far off the image is held just outside it, which keeps both off the image.
  const std::int64_t columnRow = std::int64_t{y0} + kZeroRow - 3 * std::int64_t{input.celsius};
  const int yC =
      static_cast<int>(std::clamp<std::int64_t>(columnRow, -16, std::int64_t{height} + 16));
  for (const int axis : axes) {
    canvas.MoveTo(axis - 10, yC);
    canvas.LineTo(axis + 10, yC);
  }
  const std::array<QRgb, 3> fills{kRed, kYellow, kGreen};
  for (std::size_t i = 0; i < axes.size(); ++i) canvas.FloodFill(axes.at(i), yC + 5, fills.at(i));

  canvas.SetFontSize(kCaptionPoints);
  canvas.TextOut(axes[0] - 16, y0 + kCaptionRow, "°C");
  if (const auto head = HeadText(input.scaleIndex, input.customSymbol)) {
    const bool wide = input.scaleIndex == kReaumur || input.scaleIndex == kRomer;
    canvas.TextOut(axes[1] - (wide ? 25 : 16), y0 + kCaptionRow, *head);
  }
  canvas.TextOut(axes[2] - 10, y0 + kCaptionRow, "K");

  canvas.SetFontSize(kValuePoints);
  canvas.TextOut(axes[0] + 75, y0 + kValueRow, std::to_string(input.celsius) + " °C");
  if (const auto line = ValueLine(input.scaleIndex, input.scale, input.customSymbol)) {
    canvas.TextOut(axes[1] + 75, y0 + kValueRow, *line);
  }
  canvas.TextOut(axes[2] + 75, y0 + kValueRow, std::to_string(input.kelvin) + " K");
}

}  // namespace gw::gauge
