// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The rendered scene, checked by its pixels: where the pictures, lines, ticks and columns
// lie, and that each text shows at its cell. Texts are compared with the same text drawn by the
// canvas on the same background, so the checks hold whatever typeface stands in for Verdana.
#include "gauge/scene.h"

#include <QImage>

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "exact_rounding.h"
#include "gauge/canvas.h"
#include "gauge/colours.h"
#include "gauge/gauge_picture.h"
#include "gauge/scene_layout.h"
#include "model/extended.h"
#include "pixels.h"

namespace gw::gauge {
namespace {

using testing::kCard;
using testing::Pixel;

constexpr QSize kWindow(1018, 629);
constexpr std::array<QRgb, 3> kColumnColours{kRed, kYellow, kGreen};

SceneInput StartState() {
  SceneInput input;
  input.celsius = 30;
  input.scale = 86;
  input.kelvin = 303;
  input.scaleIndex = kFahrenheit;
  input.custom = {42, -14};
  input.customSymbol = "°Q";
  return input;
}

QImage Render(const SceneInput& input, QSize size = kWindow) {
  QImage image;
  RenderScene(input, size, image);
  return image;
}

bool AllBlack(const QImage& image, int y, int fromX, int toX) {
  for (int x = fromX; x <= toX; ++x) {
    if (Pixel(image, x, y) != kBlack) return false;
  }
  return true;
}

// Rows between y0 + 60 and y0 + 486 with a tick (X + 15 ... X + 24 black) or a long tick
// (X + 15 ... X + 44 black) on the gauge with axis X. Below that the bulb's ring reaches
// these columns.
std::set<int> TickRows(const QImage& scene, int axis, int y0, bool longOnly) {
  std::set<int> rows;
  for (int y = std::max(0, y0 + 60); y < std::min(scene.height(), y0 + 487); ++y) {
    if (AllBlack(scene, y, axis + 15, axis + (longOnly ? 44 : 24))) rows.insert(y);
  }
  return rows;
}

// `text` drawn at `at` in `points` on `background`, compared with the scene's pixels within
// `window`; the window must hold some of the text's ink.
::testing::AssertionResult ShowsText(const QImage& scene, QRect window, QPoint at, int points,
                                     const std::string& text, QRgb background) {
  window &= scene.rect();
  QImage expected(window.size(), QImage::Format_RGB32);
  expected.fill(background);
  Canvas canvas(expected);
  canvas.SetFontSize(points);
  canvas.TextOut(at.x() - window.left(), at.y() - window.top(), text);
  bool ink = false;
  for (int y = 0; y < window.height(); ++y) {
    for (int x = 0; x < window.width(); ++x) {
      const QRgb want = Pixel(expected, x, y);
      ink = ink || qGray(want) < 128;
      if (Pixel(scene, window.left() + x, window.top() + y) != want) {
        return ::testing::AssertionFailure()
               << "\"" << text << "\" expected at (" << at.x() << ", " << at.y() << "): pixel ("
               << window.left() + x << ", " << window.top() + y << ") differs";
      }
    }
  }
  if (!ink) return ::testing::AssertionFailure() << "no ink of \"" << text << "\" in the window";
  return ::testing::AssertionSuccess();
}

// The pixels of a window that are all one colour: no text, no tick.
bool Plain(const QImage& scene, QRect window, QRgb colour) {
  window &= scene.rect();
  for (int y = window.top(); y <= window.bottom(); ++y) {
    for (int x = window.left(); x <= window.right(); ++x) {
      if (Pixel(scene, x, y) != colour) return false;
    }
  }
  return true;
}

QRect CaptionWindow(QPoint at) {
  return {at.x() - 3, at.y() - 3, 50, 38};
}
QRect ValueWindow(QPoint at) {
  return {at.x() - 3, at.y() - 3, 160, 45};
}

// ---- What each scale should show, worked out independently of the rendering. ----

struct Mark {
  std::int32_t value;
  int tick;
  bool isLong;
  std::optional<int> label;  // top row of the label, when there is one
};

int RoundRational(std::int64_t num, std::int64_t den) {
  return static_cast<int>(gw::testing::RoundRational(num, den));
}

// The two fixed gauges, beside the selectable scale indices 0 to 3.
constexpr int kCelsiusGauge = -2;
constexpr int kKelvinGauge = -3;

// Exact rows of the fixed scales: only the Reaumur rows ever fall on a tie, and there the
// extended steps are exact (1.25 and 3 are), so exact rounding gives the drawn rows.
std::vector<Mark> FixedScaleMarks(int scale, int y0) {
  std::vector<Mark> marks;
  auto decimal = [&](int top, int bottom, auto rows) {
    for (int n = top; n >= bottom; --n) {
      const auto [tick, label] = rows(n);
      marks.push_back({n, tick, n % 10 == 0, n % 10 == 0 ? std::optional(label) : std::nullopt});
    }
  };
  switch (scale) {
    case kCelsiusGauge:
    case kKelvinGauge: {
      const int top = scale == kCelsiusGauge ? 100 : 373;
      decimal(top, top - 130, [&](int n) {
        return std::pair{y0 + 75 + 3 * (top - n), y0 + 58 + 3 * (top - n)};
      });
      break;
    }
    case kFahrenheit:
      for (int n = 212; n >= -22; n -= 2) {
        const int tick = RoundRational(9 * (y0 + 75) + 15 * (212 - n), 9);
        const int label = RoundRational(9 * (y0 + 59) + 15 * (212 - n), 9);
        marks.push_back({n, tick, n % 10 == 0, n % 20 == 0 ? std::optional(label) : std::nullopt});
      }
      break;
    case kReaumur:
      decimal(80, -24, [&](int n) {
        return std::pair{RoundRational(4 * (y0 + 75) + 15 * (80 - n), 4),
                         RoundRational(4 * (y0 + 58) + 15 * (80 - n), 4)};
      });
      break;
    case kDelisle:
      decimal(195, 0, [&](int n) { return std::pair{y0 + 75 + 2 * n, y0 + 58 + 2 * n}; });
      break;
    case kRomer:  // (60 - n) * 40/21 * 3 = (60 - n) * 40/7
      decimal(60, -8, [&](int n) {
        return std::pair{RoundRational(7 * (y0 + 75) + 40 * (60 - n), 7),
                         RoundRational(7 * (y0 + 58) + 40 * (60 - n), 7)};
      });
      break;
    default:
      break;
  }
  return marks;
}

// The user-defined scale as its rule reads, value by value from B to the value at -32 degrees
// Celsius, with the rows in Extended, one operation at a time.
std::vector<Mark> CustomScaleMarks(CustomScale custom, int y0) {
  const std::int32_t b = custom.boiling;
  const std::int32_t m = custom.melting;
  const std::int32_t span = b > m ? b - m : m - b;
  const std::int32_t step = span <= 150 ? 10 : span <= 1500 ? 100 : span <= 15000 ? 1000 : 10000;
  Extended e = Extended(b - m) / Extended(100);
  e = e * Extended(-32);
  e = e + Extended(m);
  const auto end = static_cast<std::int32_t>(RoundHalfEven(e));
  const Extended q = Extended(100) / Extended(b - m);
  const std::int32_t direction = b > m ? -1 : 1;
  std::vector<Mark> marks;
  for (std::int32_t n = b;; n += direction) {
    if (n % (step / 5) == 0) {
      Extended t = q * Extended(b - n);
      t = t * Extended(3);
      const auto tick = static_cast<int>(RoundHalfEven(t + Extended(y0 + 75)));
      const auto label = static_cast<int>(RoundHalfEven(t + Extended(y0 + 58)));
      const bool isLong = n % step == 0;
      marks.push_back({n, tick, isLong, isLong ? std::optional(label) : std::nullopt});
    }
    if (n == end) break;
  }
  return marks;
}

std::size_t LabelCount(const std::vector<Mark>& marks) {
  std::size_t labels = 0;
  for (const Mark& mark : marks) labels += mark.label ? 1 : 0;
  return labels;
}

std::set<int> TickSet(const std::vector<Mark>& marks, bool longOnly) {
  std::set<int> rows;
  for (const Mark& mark : marks) {
    if (mark.isLong || !longOnly) rows.insert(mark.tick);
  }
  return rows;
}

// Rows only drawn ("+") and rows only expected ("-"); empty when both agree.
std::string Difference(const std::set<int>& drawn, const std::set<int>& expected) {
  std::ostringstream out;
  for (const int row : drawn) {
    if (!expected.contains(row)) out << " +" << row;
  }
  for (const int row : expected) {
    if (!drawn.contains(row)) out << " -" << row;
  }
  return out.str();
}

// Every tick on its row, long where it should be, and every label at its cell.
void ExpectScale(const QImage& scene, int axis, int y0, const std::vector<Mark>& marks,
                 int labelOffset) {
  EXPECT_EQ(Difference(TickRows(scene, axis, y0, false), TickSet(marks, false)), "");
  EXPECT_EQ(Difference(TickRows(scene, axis, y0, true), TickSet(marks, true)), "");
  for (const Mark& mark : marks) {
    if (!mark.label) continue;
    // Between the label's top and its tick: the rows above may hold the unlabelled long tick
    // of the neighbouring Fahrenheit value.
    const int x = axis + labelOffset;
    const QRect window(x, *mark.label + 1, 15, mark.tick - *mark.label - 1);
    EXPECT_TRUE(ShowsText(scene, window, {x, *mark.label}, 10, std::to_string(mark.value), kCard))
        << "label of " << mark.value;
  }
}

// ---- The start state in the fixed-size window. ----

class StartSceneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { scene_ = new QImage(Render(StartState())); }
  static void TearDownTestSuite() {
    delete scene_;
    scene_ = nullptr;
  }
  static const QImage& Scene() { return *scene_; }

  static QImage* scene_;
};
QImage* StartSceneTest::scene_ = nullptr;

TEST_F(StartSceneTest, HasThePaintBoxSizeAndFormat) {
  EXPECT_EQ(Scene().size(), kWindow);
  EXPECT_EQ(Scene().format(), QImage::Format_RGB32);
}

// The card left of the bulb (picture columns 0 to 22) is never drawn over: it must show the
// picture exactly, placed at (96, 15), (414, 15) and (732, 15).
TEST_F(StartSceneTest, PicturesLieAtTheirPlaces) {
  const QImage& picture = GaugePicture();
  for (const int left : {96, 414, 732}) {
    for (int y = 0; y < kPictureHeight; ++y) {
      for (int x = 0; x <= 22; ++x) {
        ASSERT_EQ(Pixel(Scene(), left + x, 15 + y), Pixel(picture, x, y))
            << "picture at column " << left << ", pixel (" << x << ", " << y << ")";
      }
    }
  }
}

TEST_F(StartSceneTest, DottedBlueReferenceLinesRunOutsideThePictures) {
  for (const int row : {90, 390}) {
    for (int x = 0; x < kWindow.width(); ++x) {
      const bool inPicture = (x >= 96 && x < 222) || (x >= 414 && x < 540) || (x >= 732 && x < 858);
      if (inPicture) {
        EXPECT_NE(Pixel(Scene(), x, row), kBlue) << "(" << x << ", " << row << ")";
        continue;
      }
      const bool dot = x >= 10 && x <= 1007 && (x - 10) % 2 == 0;
      EXPECT_EQ(Pixel(Scene(), x, row), dot ? kBlue : kWhite) << "(" << x << ", " << row << ")";
    }
  }
}

// The lines end inside the black walls, so only the bore shows them: white above, the
// column's colour below.
TEST_F(StartSceneTest, ColumnLinesCloseTheBoresOnRow300) {
  for (int i = 0; i < 3; ++i) {
    const int from = std::array{149, 467, 785}.at(static_cast<std::size_t>(i));
    EXPECT_TRUE(AllBlack(Scene(), 300, from, from + 19)) << "line from column " << from;
    EXPECT_EQ(Pixel(Scene(), from + 10, 299), kWhite) << "above the line from " << from;
    EXPECT_EQ(Pixel(Scene(), from + 10, 301), kColumnColours.at(static_cast<std::size_t>(i)))
        << "below the line from " << from;
  }
}

TEST_F(StartSceneTest, CaptionsAndValueLinesShowAtTheirCells) {
  struct Text {
    QPoint at;
    int points;
    const char* text;
    QRgb background;
    QRect window;
  };
  const Text texts[] = {
      {{143, 30}, 20, "°C", kCard, CaptionWindow({143, 30})},
      {{461, 30}, 20, "°F", kCard, CaptionWindow({461, 30})},
      {{785, 30}, 20, "K", kCard, CaptionWindow({785, 30})},
      {{234, 105}, 24, "30 °C", kWhite, ValueWindow({234, 105})},
      {{552, 105}, 24, "86 °F", kWhite, ValueWindow({552, 105})},
      {{870, 105}, 24, "303 K", kWhite, ValueWindow({870, 105})},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.text);
    EXPECT_TRUE(ShowsText(Scene(), t.window, t.at, t.points, t.text, t.background));
  }
}

TEST_F(StartSceneTest, CelsiusAndKelvinScales) {
  const std::vector<Mark> celsius = FixedScaleMarks(kCelsiusGauge, 15);
  const std::vector<Mark> kelvin = FixedScaleMarks(kKelvinGauge, 15);
  ExpectScale(Scene(), 159, 15, celsius, 30);
  ExpectScale(Scene(), 795, 15, kelvin, 30);
  EXPECT_EQ(TickSet(celsius, false).size(), 131U);
  EXPECT_EQ(TickSet(kelvin, false).size(), 131U);
  EXPECT_EQ(*TickSet(celsius, false).begin(), 90);    // 100 degrees Celsius
  EXPECT_EQ(*TickSet(celsius, false).rbegin(), 480);  // -30 degrees Celsius
  EXPECT_EQ(LabelCount(celsius), 14U);                // 100 ... -30
  EXPECT_EQ(LabelCount(kelvin), 13U);                 // 370 ... 250
}

TEST_F(StartSceneTest, FahrenheitMarksEvenValuesAndLabelsOneRowLower) {
  const std::vector<Mark> marks = FixedScaleMarks(kFahrenheit, 15);
  ExpectScale(Scene(), 477, 15, marks, 30);
  EXPECT_EQ(TickSet(marks, false).size(), 118U);
  EXPECT_EQ(TickSet(marks, true).size(), 24U);
  // "200": its tick on row y0 + 95, its label's top 16 rows higher, on y0 + 79.
  EXPECT_TRUE(AllBlack(Scene(), 110, 477 + 15, 477 + 44));
  EXPECT_TRUE(ShowsText(Scene(), {507, 95, 15, 15}, {507, 94}, 10, "200", kCard));
  // 211 degrees Fahrenheit would lie on row 91.67: no tick there.
  EXPECT_FALSE(AllBlack(Scene(), 92, 477 + 15, 477 + 24));
}

// ---- The columns for a range of temperatures, in all three gauges. ----

struct ColumnCase {
  const char* name;
  std::int32_t celsius;
};

// Test names show the row's name, not its bytes.
void PrintTo(const ColumnCase& row, std::ostream* out) {
  *out << row.name;
}

class ColumnTest : public ::testing::TestWithParam<ColumnCase> {};

// Picture rows 62 to 483 are the bore at its full width (columns X - 5 to X + 3): white above the
// column line, the column's colour below it; the bulb is coloured; the card around stays untouched.
TEST_P(ColumnTest, FillsBoreBelowTheLineAndTheBulb) {
  SceneInput input = StartState();
  input.celsius = GetParam().celsius;
  const QImage scene = Render(input);
  const SceneLayout layout = LayoutScene(kWindow);
  const int y0 = layout.top;
  const auto line = static_cast<int>(layout.ColumnRow(input.celsius));
  int whiteRows = 0;
  for (std::size_t i = 0; i < kGaugeCount; ++i) {
    const GaugePlace& gauge = layout.gauges.at(i);
    const int axis = gauge.axis;
    const QRgb colour = kColumnColours.at(i);
    EXPECT_TRUE(AllBlack(scene, line, axis - 10, axis + 9)) << "gauge " << i;
    EXPECT_EQ(gauge.bore, QRect(axis - 5, y0 + 62, 9, 422));
    for (int y = gauge.bore.top(); y <= gauge.bore.bottom(); ++y) {
      if (y == line) continue;
      const QRgb expected = y < line && line <= y0 + 486 ? kWhite : colour;
      if (i == 0 && expected == kWhite) ++whiteRows;
      for (int x = gauge.bore.left(); x <= gauge.bore.right(); ++x) {
        ASSERT_EQ(Pixel(scene, x, y), expected) << "gauge " << i << ", (" << x << ", " << y << ")";
      }
    }
    EXPECT_EQ(Pixel(scene, axis - 2, y0 + 515), colour) << "bulb of gauge " << i;
    EXPECT_EQ(Pixel(scene, axis - 20, y0 + 300), kCard) << "card of gauge " << i;
    EXPECT_EQ(Pixel(scene, axis - 2, y0 + 560), kCard) << "card below bulb " << i;
  }
  if (input.celsius == 102) {
    EXPECT_EQ(whiteRows, 7);  // rows 62 to 68 below the rounded top, row 61, stay white
    EXPECT_EQ(Pixel(scene, layout.At(Gauge::Celsius).axis, y0 + 61), kWhite);
  }
}

const ColumnCase kColumnCases[] = {
    {"Start30", 30},
    {"Highest102", 102},
    {"CelsiusFloorMinus32", -32},
    {"FromFahrenheitFloorMinus34", -34},
    {"LastClosedMinus37", -37},
    {"InTheBulbMinus38", -38},
    {"NarrowCustomScaleMinus50", -50},
};

INSTANTIATE_TEST_SUITE_P(Scene, ColumnTest, ::testing::ValuesIn(kColumnCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The middle scale for each index. ----

struct FixedScaleCase {
  const char* name;
  int index;
  std::size_t ticks;
  std::size_t labels;
  const char* caption;
  int captionOffset;
  const char* valueLine;
};

void PrintTo(const FixedScaleCase& row, std::ostream* out) {
  *out << row.name;
}

class FixedScaleTest : public ::testing::TestWithParam<FixedScaleCase> {};

TEST_P(FixedScaleTest, MiddleGaugeShowsTheSelectedScale) {
  SceneInput input = StartState();
  input.scaleIndex = GetParam().index;
  input.scale = 7;
  const QImage scene = Render(input);
  const std::vector<Mark> marks = FixedScaleMarks(GetParam().index, 15);
  ExpectScale(scene, 477, 15, marks, 30);
  EXPECT_EQ(TickSet(marks, false).size(), GetParam().ticks);
  EXPECT_EQ(LabelCount(marks), GetParam().labels);

  const QPoint caption(477 - GetParam().captionOffset, 30);
  EXPECT_TRUE(ShowsText(scene, CaptionWindow(caption), caption, 20, GetParam().caption, kCard));
  EXPECT_TRUE(
      ShowsText(scene, ValueWindow({552, 105}), {552, 105}, 24, GetParam().valueLine, kWhite));
}

const FixedScaleCase kFixedScaleCases[] = {
    {"Fahrenheit", kFahrenheit, 118, 12, "°F", 16, "7 °F"},
    {"Reaumur", kReaumur, 105, 11, "°Ré", 25, "7 °Ré"},
    {"Delisle", kDelisle, 196, 20, "°D", 16, "7 °D"},
    {"Romer", kRomer, 69, 7, "°Rø", 25, "7 °Rø"},
};

INSTANTIATE_TEST_SUITE_P(Scene, FixedScaleTest, ::testing::ValuesIn(kFixedScaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Reaumur rows fall on exact halves every four degrees; they go to the even row.
TEST(SceneTest, ReaumurTiesGoToTheEvenRow) {
  SceneInput input = StartState();
  input.scaleIndex = kReaumur;
  const QImage scene = Render(input);
  const int x = 477;
  EXPECT_TRUE(AllBlack(scene, 98, x + 15, x + 24));  // 78: 97.5
  EXPECT_FALSE(AllBlack(scene, 97, x + 15, x + 24));
  EXPECT_TRUE(AllBlack(scene, 112, x + 15, x + 24));  // 74: 112.5
  EXPECT_FALSE(AllBlack(scene, 113, x + 15, x + 24));
  EXPECT_TRUE(AllBlack(scene, 128, x + 15, x + 44));  // 70: 127.5, a long tick
  // Its label: 110.5 gives 110, 18 rows above the tick.
  EXPECT_TRUE(ShowsText(scene, {x + 30, 111, 15, 16}, {x + 30, 110}, 10, "70", kCard));
}

struct CustomCase {
  const char* name;
  CustomScale custom;
  std::int32_t firstLabel;
  std::int32_t lastLabel;
  std::int32_t labelStep;  // from one label to the next, top to bottom
};

void PrintTo(const CustomCase& row, std::ostream* out) {
  *out << row.name;
}

class CustomScaleTest : public ::testing::TestWithParam<CustomCase> {};

TEST_P(CustomScaleTest, TicksAndLabelsFollowTheStepRule) {
  SceneInput input = StartState();
  input.scaleIndex = kCustomScale;
  input.custom = GetParam().custom;
  input.scale = 3;
  const QImage scene = Render(input);
  const std::vector<Mark> marks = CustomScaleMarks(GetParam().custom, 15);
  ExpectScale(scene, 477, 15, marks, 27);

  std::vector<std::int32_t> labels;
  for (const Mark& mark : marks) {
    if (mark.label) labels.push_back(mark.value);
  }
  std::vector<std::int32_t> expected;
  for (std::int32_t v = GetParam().firstLabel;; v += GetParam().labelStep) {
    expected.push_back(v);
    if (v == GetParam().lastLabel) break;
  }
  EXPECT_EQ(labels, expected);

  EXPECT_TRUE(ShowsText(scene, CaptionWindow({461, 30}), {461, 30}, 20, "°Q", kCard));
  EXPECT_TRUE(ShowsText(scene, ValueWindow({552, 105}), {552, 105}, 24, "3 °Q", kWhite));
}

const CustomCase kCustomCases[] = {
    {"Default42Minus14", {42, -14}, 40, -30, -10},
    {"UpwardMinus14To42", {-14, 42}, -10, 60, 10},
    {"Thousand", {1000, 0}, 1000, -300, -100},
    {"UpwardThousand", {0, 1000}, 0, 1300, 100},
    {"Widest", {32000, -32000}, 30000, -50000, -10000},
    // Boiling points off the minor step: the marks start at the next multiple toward M.
    {"OddBoiling", {37, -3}, 30, -10, -10},
    {"NegativeOddBoiling", {-5, -105}, -10, -130, -10},
    {"UpwardOddBoiling", {-15, 25}, -10, 30, 10},
};

INSTANTIATE_TEST_SUITE_P(Scene, CustomScaleTest, ::testing::ValuesIn(kCustomCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The form's default definition, row by row as worked out by hand.
TEST(SceneTest, DefaultCustomScaleRows) {
  SceneInput input = StartState();
  input.scaleIndex = kCustomScale;
  const QImage scene = Render(input);
  const int x = 477;
  EXPECT_TRUE(AllBlack(scene, 90, x + 15, x + 24));  // 42, short
  EXPECT_FALSE(AllBlack(scene, 90, x + 15, x + 44));
  EXPECT_TRUE(AllBlack(scene, 486, x + 15, x + 24));  // -32, the last
  EXPECT_TRUE(AllBlack(scene, 101, x + 15, x + 44));  // 40, long
  EXPECT_TRUE(ShowsText(scene, {x + 27, 85, 15, 15}, {x + 27, 84}, 10, "40", kCard));
  EXPECT_EQ(TickRows(scene, x, 15, false).size(), 38U);
}

TEST(SceneTest, NoSelectedScaleLeavesTheMiddleGaugeBare) {
  SceneInput input = StartState();
  input.scaleIndex = -1;
  const QImage scene = Render(input);
  EXPECT_TRUE(TickRows(scene, 477, 15, false).empty());
  EXPECT_TRUE(Plain(scene, CaptionWindow({461, 30}), kCard));
  EXPECT_TRUE(Plain(scene, ValueWindow({552, 105}), kWhite));
  EXPECT_EQ(Pixel(scene, 477, 305), kColumnColours[1]);  // the yellow column stays
  EXPECT_TRUE(ShowsText(scene, CaptionWindow({143, 30}), {143, 30}, 20, "°C", kCard));
  EXPECT_TRUE(ShowsText(scene, ValueWindow({870, 105}), {870, 105}, 24, "303 K", kWhite));
  EXPECT_EQ(TickRows(scene, 159, 15, false).size(), 131U);
}

// A paint box lower than the picture: y0 = (577 - 578) div 2 - 10 = -10.
TEST(SceneTest, LowPaintBoxDividesTowardZero) {
  const QSize size(1018, 577);
  const QImage scene = Render(StartState(), size);
  ASSERT_EQ(scene.size(), size);
  const QImage& picture = GaugePicture();
  for (int y = 0; y + 10 < kPictureHeight; ++y) {
    for (int x = 0; x <= 22; ++x) {
      ASSERT_EQ(Pixel(scene, 96 + x, y), Pixel(picture, x, y + 10)) << "(" << x << ", " << y << ")";
    }
  }
  ExpectScale(scene, 159, -10, FixedScaleMarks(kCelsiusGauge, -10), 30);
  ExpectScale(scene, 477, -10, FixedScaleMarks(kFahrenheit, -10), 30);
  EXPECT_TRUE(AllBlack(scene, 275, 149, 168));  // -10 + 375 - 3 * 30
  EXPECT_EQ(Pixel(scene, 159, 276), kColumnColours[0]);
  EXPECT_EQ(Pixel(scene, 159, 274), kWhite);
}

// ---- Inputs the model never delivers still give a complete, sane scene. ----

TEST(SceneTest, CustomScaleWithoutSpanDrawsNoMiddleScale) {
  for (const CustomScale custom :
       {CustomScale{5, 5}, CustomScale{INT32_MAX, INT32_MIN}, CustomScale{40000, 0}}) {
    SCOPED_TRACE(::testing::Message() << "B " << custom.boiling << ", M " << custom.melting);
    SceneInput input = StartState();
    input.scaleIndex = kCustomScale;
    input.custom = custom;
    const QImage scene = Render(input);
    EXPECT_TRUE(TickRows(scene, 477, 15, false).empty());
    EXPECT_TRUE(ShowsText(scene, CaptionWindow({461, 30}), {461, 30}, 20, "°Q", kCard));
    EXPECT_EQ(TickRows(scene, 795, 15, false).size(), 131U);
  }
}

TEST(SceneTest, TemperaturesFarOffTheGaugeDrawNoColumn) {
  for (const std::int32_t celsius : {INT32_MAX, INT32_MIN, 1000, -1000}) {
    SCOPED_TRACE(::testing::Message() << celsius << " °C");
    SceneInput input = StartState();
    input.celsius = celsius;
    const QImage scene = Render(input);
    for (const int axis : {159, 477, 795}) {
      EXPECT_EQ(Pixel(scene, axis, 15 + 300), kWhite) << "gauge at " << axis;
      EXPECT_EQ(Pixel(scene, axis - 2, 15 + 515), kWhite) << "gauge at " << axis;
    }
  }
}

TEST(SceneTest, TargetIsReallocatedOnlyWhenItDoesNotFit) {
  QImage target(10, 10, QImage::Format_ARGB32);
  target.fill(Qt::transparent);
  RenderScene(StartState(), kWindow, target);
  EXPECT_EQ(target.size(), kWindow);
  EXPECT_EQ(target.format(), QImage::Format_RGB32);

  // A fitting target full of an earlier scene is drawn over completely.
  SceneInput other = StartState();
  other.celsius = -20;
  other.scaleIndex = kRomer;
  RenderScene(other, kWindow, target);
  const uchar* bits = target.constBits();
  RenderScene(StartState(), kWindow, target);
  EXPECT_EQ(target.constBits(), bits);
  EXPECT_EQ(target, Render(StartState()));
}

TEST(SceneTest, EmptyAndTinySizesGiveNoCrash) {
  for (const QSize size : {QSize(0, 629), QSize(1018, 0), QSize(-5, -5)}) {
    SCOPED_TRACE(::testing::Message() << size.width() << " x " << size.height());
    QImage target(4, 4, QImage::Format_RGB32);
    RenderScene(StartState(), size, target);
    EXPECT_TRUE(target.isNull());
  }
  for (const QSize size : {QSize(1, 1), QSize(50, 30), QSize(3000, 40)}) {
    SCOPED_TRACE(::testing::Message() << size.width() << " x " << size.height());
    const QImage scene = Render(StartState(), size);
    EXPECT_EQ(scene.size(), size);
  }
}

}  // namespace
}  // namespace gw::gauge
