// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gauge/scene.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "gauge/canvas.h"
#include "gauge/colours.h"
#include "gauge/gauge_picture.h"
#include "gauge/scene_layout.h"
#include "model/scale_line.h"

namespace gw::gauge {
namespace {

constexpr int kScalePoints = 10;
constexpr int kCaptionPoints = 20;
constexpr int kValuePoints = 24;

// Offsets from a gauge's axis X, and from the common top edge y0 (scene_layout.h).
constexpr int kTickStart = 15;     // ticks start at X + 15
constexpr int kShortTickEnd = 25;  // ... and end before X + 25 (10 pixels)
constexpr int kLongTickEnd = 45;   // ... or before X + 45 (30 pixels)
constexpr int kCaptionRow = 15;
constexpr int kValueRow = 90;

// Largest multiple of `step` (> 0) not above `value`.
std::int32_t FloorToMultiple(std::int32_t value, std::int32_t step) {
  const std::int32_t remainder = ((value % step) + step) % step;
  return value - remainder;
}

// Largest whole number not above a fraction with a positive denominator.
std::int32_t Floor(Ratio r) {
  const std::int32_t quotient = r.numerator / r.denominator;
  return quotient * r.denominator > r.numerator ? quotient - 1 : quotient;
}

// One gauge's scale: B, the scale's value at 100 degrees Celsius, on the 100 degree row and
// the other values in proportion, 3 rows per degree Celsius: (B - n), then times 100 / (B - M),
// then times 3, then plus the row's base, rounded. The values run one by one from B to the one
// at the lowest temperature marked, but only multiples of the tick step get a mark, so only
// those are visited: at most about 100, however wide the scale.
void DrawScale(Canvas& canvas, const MarkedScale& scale, int axis, int hundredRow) {
  const GaugeMarks& marks = scale.marks;
  const Extended boiling = ValueOf(scale.line.boiling);
  const Extended degreesPerUnit = DegreesPerUnit(scale.line);

  auto mark = [&](std::int32_t n) {
    Extended t = (boiling - Extended(n)) * degreesPerUnit;
    t = t * Extended(3);
    const int row = RoundHalfEven(t + Extended(hundredRow));
    canvas.MoveTo(axis + kTickStart, row);
    canvas.LineTo(axis + (n % marks.longStep == 0 ? kLongTickEnd : kShortTickEnd), row);
    if (n % marks.labelStep == 0) {
      const int labelRow = RoundHalfEven(t + Extended(hundredRow - marks.labelRise));
      canvas.TextOut(axis + marks.labelIndent, labelRow, std::to_string(n));
    }
  };
  const std::int32_t step = marks.tickStep;
  const std::int32_t end = ScaleFromCelsius(scale.line, marks.lowestCelsius);
  const std::int32_t atOrBelowB = FloorToMultiple(Floor(scale.line.boiling), step);
  if (Span(scale.line).numerator > 0) {
    for (std::int32_t n = atOrBelowB; n >= end; n -= step) mark(n);
  } else {  // a scale whose values fall as the temperature rises: upward from B
    const std::int32_t atOrAboveB = atOrBelowB + (Extended(atOrBelowB) < boiling ? step : 0);
    for (std::int32_t n = atOrAboveB; n <= end; n += step) mark(n);
  }
}

}  // namespace

std::string ValueText(const SceneInput& input) {
  std::string text = std::to_string(input.celsius) + " °C, ";
  if (const auto line = ValueLine(input.scaleIndex, input.scale, input.customSymbol)) {
    text += *line + ", ";
  }
  return text + std::to_string(input.kelvin) + " K";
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
  const SceneLayout layout = LayoutScene(size);
  const int y0 = layout.top;
  const std::array<int, 3> axes{layout.At(Gauge::Celsius).axis, layout.At(Gauge::Selected).axis,
                                layout.At(Gauge::Kelvin).axis};

  canvas.SetPenColor(kBlue);
  canvas.SetPenStyle(PenStyle::Dot);
  for (const int row : {layout.hundredRow, layout.zeroRow}) {
    canvas.MoveTo(10, row);
    canvas.LineTo(width - 10, row);
  }
  canvas.SetPenColor(kBlack);
  canvas.SetPenStyle(PenStyle::Solid);

  for (const GaugePlace& gauge : layout.gauges) {
    canvas.Draw(gauge.card.left(), gauge.card.top(), GaugePicture());
  }

  canvas.SetFontSize(kScalePoints);
  DrawScale(canvas, {kCelsiusLine, {}}, axes[0], layout.hundredRow);
  DrawScale(canvas, {kKelvinLine, {}}, axes[2], layout.hundredRow);
  if (const auto middle = GaugeScale(input.scaleIndex, input.custom)) {
    DrawScale(canvas, *middle, axes[1], layout.hundredRow);  // none when no scale is selected
  }

  // The column line closes the bore; the fill below it colours the column and the bulb. A
  // line far off the image is held just outside it, which keeps both off the image.
  const std::int64_t columnRow = layout.ColumnRow(input.celsius);
  const int yC =
      static_cast<int>(std::clamp<std::int64_t>(columnRow, -16, std::int64_t{height} + 16));
  for (const int axis : axes) {
    canvas.MoveTo(axis - 10, yC);
    canvas.LineTo(axis + 10, yC);
  }
  const std::array<QRgb, 3> fills{kRed, kYellow, kGreen};
  for (std::size_t i = 0; i < axes.size(); ++i) canvas.FloodFill(axes.at(i), yC + 5, fills.at(i));

  canvas.SetFontSize(kCaptionPoints);
  canvas.TextOut(axes[0] - kCaptionIndent, y0 + kCaptionRow, "°C");
  if (const auto head = HeadText(input.scaleIndex, input.customSymbol)) {
    canvas.TextOut(axes[1] - CaptionIndent(input.scaleIndex), y0 + kCaptionRow, *head);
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
