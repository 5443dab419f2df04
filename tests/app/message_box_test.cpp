// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The message box, the error box and the guard that keeps a handler's exception out of Qt's
// event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/message_boxes.h"
#include "app/paint_box.h"
#include "qt_window_harness.h"

namespace gw::testing {
namespace {

// The last byte alone decides: a period is added when it is greater than "." (0x2E), compared as
// unsigned. Letters, digits and "/" get one, while "!", ")", ",", "-" and the blank sort below it
// and stay as they are, as does a message that already ends in a period. The empty message has no
// last byte and stays empty.
TEST(WithFinalPeriod, AppendsAPeriodAfterCharactersThatSortAfterIt) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Zugriff verweigert", "Zugriff verweigert."},
      {"Fehler 404", "Fehler 404."},
      {"Pfad a/", "Pfad a/."},                              // "/" is 0x2F
      {"Größe falsch: zu groß", "Größe falsch: zu groß."},  // last byte of "ß" is 0x9F
      {"Schon mit Punkt.", "Schon mit Punkt."},
      {"Fehler beim Abruf der Wetterdaten!", "Fehler beim Abruf der Wetterdaten!"},
      {"Ungültig (leer)", "Ungültig (leer)"},
      {"endet mit Komma,", "endet mit Komma,"},
      {"endet mit Strich-", "endet mit Strich-"},
      {"endet mit Blank ", "endet mit Blank "},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::WithFinalPeriod(c.message), c.shown) << '"' << c.message << '"';
  }
}

// The plain message has no icon, unlike the error box, which HandlerGuard expects to be critical.
TEST(MessageBox, ShowMessageIsAPlainBoxWithOneOkButton) {
  QtWindowHarness harness;
  harness.Services().ShowMessage("Fehler beim Abruf der Wetterdaten!");
  ASSERT_EQ(harness.Boxes().size(), 1U);
  const ShownBox& box = harness.Boxes().front();
  EXPECT_EQ(box.title, "Gradwandler");
  EXPECT_EQ(box.text, "Fehler beim Abruf der Wetterdaten!");
  EXPECT_EQ(box.icon, QMessageBox::NoIcon);
  EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
  EXPECT_TRUE(box.okIsDefaultAndEscape);
}

// The window stands in a different place for each box, so a box centred on its window instead of
// the screen would miss the middle. One pixel of difference is allowed because the centre of a
// rectangle is rounded to whole pixels.
TEST(MessageBox, BothBoxesStandInTheMiddleOfTheScreenWhereverTheWindowIs) {
  QtWindowHarness harness;
  harness.Window().move(0, 0);
  harness.Services().ShowMessage("Siede- und Schmelztemperatur müssen verschieden sein");
  harness.Window().move(40, 25);
  app::ShowErrorBox(&harness.Window(), "Zeitüberschreitung");
  ASSERT_EQ(harness.Boxes().size(), 2U);
  for (const ShownBox& box : harness.Boxes()) {
    EXPECT_LE(std::abs(box.frame.center().x() - box.screen.center().x()), 1) << box.text;
    EXPECT_LE(std::abs(box.frame.center().y() - box.screen.center().y()), 1) << box.text;
  }
}

// A long message wraps at word boundaries to at most half the screen's width, however wide the
// screen: ctest runs these on the default screen and once more on one of 1920 pixels.
class MessageBoxText : public ::testing::Test {
 protected:
  // The lines of the box shown for `text`, each checked to fit half the screen's width.
  QStringList ShownLines(const QString& text) {
    harness_.Services().ShowMessage(text.toStdString());
    // The harness collects boxes and front() is the oldest, so a test may call this helper only
    // once.
    EXPECT_EQ(harness_.Boxes().size(), 1U);
    // EXPECT does not end the function, and front() on an empty list would be undefined.
    if (harness_.Boxes().empty()) return {};
    const ShownBox& box = harness_.Boxes().front();
    // On a screen 1920 pixels wide, 960 are allowed.
    half_ = box.screen.width() / 2;
    metrics_.emplace(box.textFont);
    QStringList lines = QString::fromStdString(box.text).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
      widest_ = std::max(widest_, metrics_->horizontalAdvance(line));
      EXPECT_LE(metrics_->horizontalAdvance(line), half_) << line.toStdString();
    }
    EXPECT_GE(box.textWidth, widest_);  // nothing is cut off
    return lines;
  }

  QtWindowHarness harness_;
  int half_ = 0;
  int widest_ = 0;
  // Optional because QFontMetrics has no default constructor and the font is known only once a box
  // was shown; the tests reuse it to measure with the same font.
  std::optional<QFontMetrics> metrics_;
};

TEST_F(MessageBoxText, ALongMessageFillsHalfTheScreenWidthBreakingOnlyAtBlanks) {
  QString text = QStringLiteral("Zeitüberschreitung beim Abruf von wetterdienst.example.org:");
  while (text.size() < 600) text += QStringLiteral(" keine Antwort nach 30000 ms");
  const QStringList lines = ShownLines(text);
  EXPECT_GT(lines.size(), 1);
  // Joining with one blank restores the message, so each break replaced exactly one blank and
  // nothing was lost or added.
  EXPECT_EQ(lines.join(QLatin1Char(' ')), text);
  // Every line but the last was broken only because the next word did not fit.
  ASSERT_TRUE(metrics_.has_value());
  // Runs up to the last line but one, as the last has no following word.
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
    const QString next = lines[i + 1].section(QLatin1Char(' '), 0, 0);
    // The line plus a blank plus the next word must exceed the limit; otherwise the break came too
    // early.
    EXPECT_GT(metrics_->horizontalAdvance(lines[i] + QLatin1Char(' ') + next), half_) << i;
  }
}

// The host has no blank to break at. Joined with nothing in between it must give the same text
// again, so a break inside a word adds no hyphen or blank.
TEST_F(MessageBoxText, AWordWiderThanHalfTheScreenIsBrokenInside) {
  const QString host =
      QStringLiteral("wetter") + QString(300, QLatin1Char('x')) + QStringLiteral(".example.org");
  const QStringList lines = ShownLines(host);
  EXPECT_GT(lines.size(), 1);
  EXPECT_EQ(lines.join(QString()), host);
}

TEST_F(MessageBoxText, ShortLinesAndTheTextsOwnBreaksStay) {
  const QString text = QStringLiteral("Fehler beim Abruf\n\nder Wetterdaten!");
  // Three lines are expected, the middle one empty: the text's own breaks are neither merged nor
  // added to.
  EXPECT_EQ(ShownLines(text), text.split(QLatin1Char('\n')));
}

// Once a box shows, its size is final: a later layout request (the box's own, after a font or
// style change) resizes nothing, where Qt's box would resize a mapped window to its own wrapping
// and back.
TEST(MessageBox, ALayoutRequestAfterShowingResizesNothing) {
  class Resizes : public QObject {
   public:
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Resize && qobject_cast<QMessageBox*>(watched) != nullptr) {
        ++count;
      }
      return false;
    }
  } resizes;
  QSize before;
  QSize after;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    before = box->size();
    QApplication::instance()->installEventFilter(&resizes);
    QCoreApplication::postEvent(box, new QEvent(QEvent::LayoutRequest));
    QCoreApplication::sendPostedEvents(box, QEvent::LayoutRequest);
    QCoreApplication::processEvents();  // what the window system reports of it
    QApplication::instance()->removeEventFilter(&resizes);
    after = box->size();
    box->accept();
  });
  // Long enough for Qt's own wrapping (at 500 pixels) and the box's (at half the screen) to differ.
  QString text = QStringLiteral("Zeitüberschreitung beim Abruf von wetterdienst.example.org:");
  while (text.size() < 300) text += QStringLiteral(" keine Antwort nach 30000 ms");
  app::ShowMessageBox(nullptr, text);
  EXPECT_FALSE(before.isEmpty());
  EXPECT_EQ(after, before);
  EXPECT_EQ(resizes.count, 0);
}

// By default a QMessageBox guesses the format of its text and would take this for rich text.
TEST(MessageBox, MarkupInAMessageIsShownAsTyped) {
  QtWindowHarness harness;
  harness.Services().ShowMessage("<b>fett</b>");
  ASSERT_EQ(harness.Boxes().size(), 1U);
  EXPECT_EQ(harness.Boxes().front().text, "<b>fett</b>");
}

// A handler that throws whatever it was given, on a field change or on a paint.
class ThrowingEvents final : public WindowEvents {
 public:
  // Must be set before an event arrives: calling an empty std::function throws
  // std::bad_function_call, which would look like the error under test.
  std::function<void()> thrower;
  int paints = 0;

  void FieldChanged(Field) override { thrower(); }
  void ScaleListChanged() override { thrower(); }
  void CheckBoxToggled() override {}
  void ButtonClicked() override {}
  void Activated() override {}
  void PaintRequested() override {
    ++paints;
    thrower();
  }
};

struct ThrowCase {
  const char* name;
  std::function<void()> thrower;
  const char* shown;
  // Lets GoogleTest name the case in its messages instead of printing the bytes of the struct.
  friend void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name; }
};

class HandlerGuard : public ::testing::TestWithParam<ThrowCase> {
 protected:
  void SetUp() override {
    events_.thrower = GetParam().thrower;
    harness_.SetEventSink(&events_);
  }
  // events_ is declared after harness_ and so destroyed before it; the sink is taken away first so
  // that no event reaches a dead object.
  void TearDown() override { harness_.SetEventSink(nullptr); }

  QtWindowHarness harness_;
  ThrowingEvents events_;
};

TEST_P(HandlerGuard, AnExceptionFromAHandlerShowsTheErrorBoxAndTheProgramGoesOn) {
  harness_.UserReplaceText(Field::Celsius, "40");
  ASSERT_EQ(harness_.Boxes().size(), 1U);
  const ShownBox& box = harness_.Boxes().front();
  EXPECT_EQ(box.title, "Gradwandler");
  EXPECT_EQ(box.text, GetParam().shown);
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(harness_.Services().Text(Field::Celsius), "40");

  // The list's event goes through the same guard.
  harness_.UserTypeInList("x");
  EXPECT_EQ(harness_.Boxes().size(), 2U);
}

TEST_P(HandlerGuard, AnExceptionFromAPaintIsShownOnceThePaintIsOver) {
  auto* paintbox = testing::FindControl<app::PaintBox>(harness_.Window(), form::Control::GaugeArea);
  ASSERT_NE(paintbox, nullptr);
  events_.paints = 0;
  paintbox->repaint();
  EXPECT_EQ(events_.paints, 1);
  EXPECT_TRUE(harness_.Boxes().empty());  // not inside the paint event
  events_.thrower = [] {};
  ASSERT_TRUE(harness_.WaitForBoxes(1));
  EXPECT_EQ(harness_.Boxes().front().text, GetParam().shown);
  EXPECT_EQ(harness_.Boxes().front().icon, QMessageBox::Critical);
}

// Three ways to the shown text: a message that gets its period, one whose "!" keeps it unchanged,
// and a thrown int, which has no message and gets a fixed one. The names become part of the test
// names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Errors, HandlerGuard,
    ::testing::Values(ThrowCase{"runtimeError",
                                [] { throw std::runtime_error("Zeichnen fehlgeschlagen"); },
                                "Zeichnen fehlgeschlagen."},
                      ThrowCase{"endsInExclamation",
                                [] { throw std::out_of_range("Index 7 ungültig!"); },
                                "Index 7 ungültig!"},
                      ThrowCase{"notAnException", [] { throw 42; }, "Unbekannter Fehler."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HandlerGuardInTheProgram, AfterTheErrorBoxTheFieldsFollowAgain) {
  QtWindowHarness harness{QtWindowHarness::Routing::Program};
  ThrowingEvents failing;
  failing.thrower = [] { throw std::runtime_error("kaputt"); };
  harness.SetEventSink(&failing);
  harness.UserReplaceText(Field::Celsius, "40");
  ASSERT_EQ(harness.Services().Text(Field::Scale), "86");  // the handler never ran
  harness.SetEventSink(&harness.Window().ProgramEvents());
  harness.UserReplaceText(Field::Celsius, "41");
  EXPECT_EQ(harness.Services().Text(Field::Scale), "106");
  EXPECT_EQ(harness.Services().Text(Field::Kelvin), "314");
  ASSERT_EQ(harness.Boxes().size(), 1U);
  EXPECT_EQ(harness.Boxes().front().text, "kaputt.");
}

}  // namespace
}  // namespace gw::testing
