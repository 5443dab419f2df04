// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the window is, as a user, a screen reader or UI automation meets it: title, size, frame,
// every control by name with its class, place, font and accessible name, the tab order, the
// colours on screen and the keys that must do nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <ostream>
#include <string>
#include <vector>

#include "app/window_placement.h"
#include "qt_window_harness.h"
#include "window_contract.h"

namespace gw::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Strings = std::vector<std::string>;

// Each test gets a fresh window from QtWindowHarness and reads it back through Qt's own widget
// interface: lookup by object name, geometry, fonts, focus, grabbed pixels. EveryControl runs one
// table row per test. QuietKeys puts a recorder where the window's events normally go, so its
// tests send keys, wheel turns and presses and then compare the exact list of events. The last
// test needs no window and calls the placement arithmetic directly.
class WindowFacts : public ::testing::Test {
 protected:
  QtWindowHarness harness_;
  // Bound to the harness's window, so harness_ has to stay declared before it: members are
  // initialised in declaration order.
  app::Ttgradix& window_ = harness_.Window();

  // Searches all descendants of the window, so a control inside Panel2 is found too. A missing
  // name and a control of another type than Widget both give null. That only records a failure and
  // the test runs on, so callers check the result before they use it.
  template <typename Widget = QWidget>
  Widget* Control(const char* name) {
    auto* control = window_.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
};

TEST_F(WindowFacts, TitleSizeAndFrame) {
  EXPECT_EQ(window_.windowTitle(), QStringLiteral("Gradwandler"));
  // On platforms such as X11, Qt appends the display name to a window title that does not already
  // end with it. With both equal the title bar shows the word once.
  EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("Gradwandler"));
  EXPECT_EQ(window_.size(), QSize(1018, 761));
  EXPECT_EQ(window_.minimumSize(), window_.maximumSize());  // the frame cannot be dragged
  const Qt::WindowFlags flags = window_.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  // windowType() masks out the hint bits, so this compares the kind of window alone.
  EXPECT_EQ(window_.windowType(), Qt::Window);
  const QList<QSize> iconSizes = window_.windowIcon().availableSizes();
  EXPECT_TRUE(iconSizes.contains(QSize(64, 64)));
}

// One row of the table below. The name is also the test's name, so it must be unique and made of
// letters and digits. className is the meta-object's name, with its namespace.
struct ControlCase {
  const char* name;
  const char* className;
  QRect geometry;  // labels: only the top-left corner counts, they fit their text
  int fontPixels;  // 0: the inherited font
  const char* accessibleName;
  friend void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }
};

class EveryControl : public WindowFacts, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(EveryControl, IsFoundByNameWhereTheTableSays) {
  const ControlCase& c = GetParam();
  QWidget* control = Control(c.name);
  ASSERT_NE(control, nullptr);
  // inherits() accepts subclasses too, so a "QWidget" row holds for any widget. The actual class
  // is printed on failure.
  EXPECT_TRUE(control->inherits(c.className)) << control->metaObject()->className();
  // Label rows carry a width and height of 0, so comparing the whole rectangle would fail: for
  // Label1 only (212, 18) is checked.
  if (qobject_cast<QLabel*>(control) != nullptr) {
    EXPECT_EQ(control->pos(), c.geometry.topLeft());
  } else {
    EXPECT_EQ(control->geometry(), c.geometry);
  }
  if (c.fontPixels != 0) {
    // pixelSize() is -1 for a font set in points, so this also requires that the size was given in
    // pixels.
    EXPECT_EQ(control->font().pixelSize(), c.fontPixels);
    EXPECT_EQ(control->font().family(), QStringLiteral("Verdana"));
  }
  EXPECT_EQ(control->accessibleName().toStdString(), c.accessibleName);
  // True only when every ancestor is shown as well, so the harness must already have shown the
  // window.
  EXPECT_TRUE(control->isVisible());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Window, EveryControl,
    ::testing::Values(
        ControlCase{"Paintbox", "gw::app::PaintBox", {0, 0, 1018, 629}, 0, "Thermometer"},
        ControlCase{"Panel2", "QWidget", {0, 629, 1018, 132}, 0, "Eingaben"},
        ControlCase{"Label1", "QLabel", {212, 18, 0, 0}, 16, ""},
        ControlCase{"Label2", "QLabel", {844, 18, 0, 0}, 16, ""},
        ControlCase{"Label4", "QLabel", {152, 60, 0, 0}, 13, ""},
        ControlCase{"Label3", "QLabel", {336, 60, 0, 0}, 13, ""},
        ControlCase{"Label3b", "QLabel", {528, 60, 0, 0}, 13, ""},
        ControlCase{"Label5", "QLabel", {152, 96, 0, 0}, 13, ""},
        ControlCase{"Label6", "QLabel", {408, 96, 0, 0}, 13, ""},
        ControlCase{"Label7", "QLabel", {656, 96, 0, 0}, 13, ""},
        ControlCase{"Label7b", "QLabel", {856, 96, 0, 0}, 13, ""},
        ControlCase{"Combobox1", "QComboBox", {480, 16, 155, 26}, 16, "Skala"},
        ControlCase{"CheckBox1", "QCheckBox", {16, 60, 121, 17}, 13, "Eigene Einheit"},
        ControlCase{"Edit1", "QLineEdit", {272, 56, 50, 24}, 13, "Siedetemperatur"},
        ControlCase{"Edit2", "QLineEdit", {472, 56, 50, 24}, 13, "Schmelztemperatur"},
        ControlCase{"Edit3", "QLineEdit", {216, 92, 169, 24}, 13, "Name der eigenen Einheit"},
        ControlCase{"Edit4", "QLineEdit", {472, 92, 57, 24}, 13, "Einheitenzeichen"},
        ControlCase{"Edit5", "QLineEdit", {112, 16, 73, 26}, 16, "Celsius"},
        ControlCase{"UpDown1", "gw::app::SpinButtons", {185, 16, 16, 26}, 0, "Celsius schrittweise ändern"},
        ControlCase{"Edit6", "QLineEdit", {376, 16, 81, 26}, 16, "Wert in der gewählten Skala"},
        ControlCase{"UpDown2", "gw::app::SpinButtons", {457, 16, 16, 26}, 0, "Wert in der gewählten Skala schrittweise ändern"},
        ControlCase{"Edit7", "QLineEdit", {744, 16, 73, 26}, 16, "Kelvin"},
        ControlCase{"UpDown3", "gw::app::SpinButtons", {817, 16, 16, 26}, 0, "Kelvin schrittweise ändern"},
        ControlCase{"Button1", "QPushButton", {720, 56, 249, 25}, 13, "Aktuelle Temperatur abfragen"},
        ControlCase{"Edit8", "QLineEdit", {792, 92, 57, 24}, 13, "Geografische Länge"},
        ControlCase{"Edit9", "QLineEdit", {912, 92, 57, 24}, 13, "Geografische Breite"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(WindowFacts, LabelsShowTheirWordsAndNameTheirFields) {
  const struct {
    const char* label;
    const char* text;
    const char* buddy;  // empty: none
  } labels[] = {
      {"Label1", "°Celsius", "Edit5"},        {"Label2", "Kelvin", "Edit7"},
      {"Label4", "Siedetemperatur", "Edit1"}, {"Label3", "Schmelztemperatur", "Edit2"},
      {"Label3b", "des Wassers in °C", ""},   {"Label5", "Name", "Edit3"},
      {"Label6", "Einheit", "Edit4"},         {"Label7", "geografische Länge", "Edit8"},
      {"Label7b", "Breite", "Edit9"},
  };
  for (const auto& l : labels) {
    SCOPED_TRACE(l.label);
    auto* label = Control<QLabel>(l.label);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), l.text);
    // No buddy reads as an empty name, so one comparison covers both kinds of row: Label3b must
    // have none, and the others must name exactly their field.
    EXPECT_EQ(label->buddy() != nullptr ? label->buddy()->objectName().toStdString() : "", l.buddy);
  }
}

// Under the font actually used, no label's text runs into a control of its row.
TEST_F(WindowFacts, NoWordOverlapsAField) {
  QWidget* panel = Control("Panel2");
  // Direct children share Panel2's coordinates, so their rectangles can be compared. Deeper
  // widgets, such as the list's inner text field, are placed relative to their own parent and
  // would give false overlaps.
  const QList<QWidget*> controls = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (const QLabel* label : panel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    if (!label->isVisible()) continue;
    // Takes the width of the words as the font draws them, not the label's own width, so empty
    // space at the end of a label counts as no overlap.
    const QRect text(label->pos(),
                     QSize(label->fontMetrics().horizontalAdvance(label->text()), label->height()));
    EXPECT_LE(label->sizeHint().width(), label->width())
        << "clipped: " << label->objectName().toStdString();
    for (const QWidget* other : controls) {
      if (other == label || qobject_cast<const QLabel*>(other) != nullptr || !other->isVisible()) {
        continue;
      }
      // Rectangles that merely touch do not intersect. Label4 starts at x 152 and Edit1 at 272, so
      // its text may be up to 120 pixels wide in that row.
      EXPECT_FALSE(text.intersects(other->geometry()))
          << label->objectName().toStdString() << " overlaps " << other->objectName().toStdString();
    }
  }
}

// The widget must exist, hidden or not: findChild finds hidden children too.
TEST_F(WindowFacts, ThePictureHolderNeverShows) {
  QWidget* image = Control("Image");
  ASSERT_NE(image, nullptr);
  EXPECT_FALSE(image->isVisible());
}

TEST_F(WindowFacts, ColoursOnScreen) {
  // Renders the window with its children, so the points are window coordinates. Panel2 starts at
  // row 629, so (5, 635) lies just inside it; the other two points lie near opposite corners of
  // the 1018 x 629 paint box.
  const QImage shot = window_.grab().toImage();
  EXPECT_EQ(shot.pixelColor(5, 635), QColor(0xF0, 0xF0, 0xF0));  // Panel2
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::white));           // the paint box
  EXPECT_EQ(shot.pixelColor(1012, 622), QColor(Qt::white));
}

// The limit counts characters, not bytes: the degree sign is two bytes in UTF-8 but takes one
// place, so the C still fits and only the x is dropped.
TEST_F(WindowFacts, SymbolFieldTakesTwoCharacters) {
  TypeOver(harness_.FieldWidget(Field::Edit4), "°Cx");
  EXPECT_EQ(window_.Text(Field::Edit4), "°C");
}

TEST_F(WindowFacts, TabVisitsTheStopsInOrderAndSelectsTheText) {
  // Without an active window QApplication::focusWidget() is null and the walk below could not
  // start.
  window_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  auto* list = Control<QComboBox>("Combobox1");
  ASSERT_NE(list, nullptr);
  list->setFocus(Qt::TabFocusReason);
  Strings visited;
  // Twelve stops and one more, which shows that Tab wraps round to the list. The spin arrows take
  // no focus and so must not turn up.
  for (int i = 0; i < 13; ++i) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The list's text part has the focus on the list's behalf.
    QWidget* stop = focus->parentWidget() == list ? list : focus;
    visited.push_back(stop->objectName().toStdString());
    // The list's inner text field is a QLineEdit as well, but is left out of the selection rule.
    if (auto* edit = qobject_cast<QLineEdit*>(focus); edit != nullptr && stop != list) {
      EXPECT_EQ(edit->selectedText(), edit->text()) << visited.back();
    }
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  EXPECT_THAT(visited,
              ElementsAre("Combobox1", "CheckBox1", "Edit1", "Edit2", "Edit3", "Edit4", "Edit5",
                          "Edit6", "Edit7", "Button1", "Edit8", "Edit9", "Combobox1"));
}

TEST_F(WindowFacts, ListSettings) {
  auto* list = Control<QComboBox>("Combobox1");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isEditable());
  // Otherwise Enter in the editable list could add the typed text as a new entry.
  EXPECT_EQ(list->insertPolicy(), QComboBox::NoInsert);
  // An editable QComboBox gets a completer by default, which would extend what the user types.
  EXPECT_EQ(list->completer(), nullptr);
  EXPECT_EQ(list->maxVisibleItems(), 8);
  EXPECT_TRUE(list->hasFocus() || list->lineEdit()->hasFocus());  // the first tab stop
}

TEST_F(WindowFacts, SpinArrowsAreSmallRepeatingButtonsWithoutFocus) {
  for (const char* name : {"UpDown1", "UpDown2", "UpDown3"}) {
    SCOPED_TRACE(name);
    auto* spin = Control<app::SpinButtons>(name);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->focusPolicy(), Qt::NoFocus);
    for (const auto d : {StepDirection::Up, StepDirection::Down}) {
      QToolButton* button = spin->Button(d);
      // Two buttons of 16 x 13 stacked fill the 16 x 26 that the control table gives each pair.
      EXPECT_EQ(button->size(), QSize(16, 13));
      EXPECT_TRUE(button->autoRepeat());
      // Checked on the buttons as well as on the pair, since each widget has its own policy: a
      // click on an arrow must leave the focus where it is.
      EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
  }
  EXPECT_EQ(Control<app::SpinButtons>("UpDown1")->Button(StepDirection::Up)->accessibleName(),
            QStringLiteral("Celsius erhöhen"));
  EXPECT_EQ(Control<app::SpinButtons>("UpDown3")->Button(StepDirection::Down)->accessibleName(),
            QStringLiteral("Kelvin verringern"));
}

// With the window's events recorded rather than handled.
class QuietKeys : public WindowFacts {
 protected:
  void SetUp() override { harness_.SetEventSink(&events_); }
  // events_ belongs to this class and is destroyed before the base's harness_. Taking the sink out
  // first keeps the harness from holding a pointer to a dead recorder while the window closes.
  void TearDown() override { harness_.SetEventSink(nullptr); }
  RecordingEvents events_{harness_};
};

TEST_F(QuietKeys, EnterEscapeF1PageKeysAndTheWheelDoNothingInAField) {
  QLineEdit* celsius = harness_.FieldWidget(Field::Edit5);
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_F1,
                            Qt::Key_PageUp, Qt::Key_PageDown}) {
    QTest::keyClick(celsius, key);
  }
  // An angle delta of 120 is one notch of an ordinary wheel, turned away from the user.
  QWheelEvent wheel(QPointF(10, 10), celsius->mapToGlobal(QPointF(10, 10)), QPoint(),
                    QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(celsius, &wheel);
  auto* arrows = Control<app::SpinButtons>("UpDown1");
  QApplication::sendEvent(arrows->Button(StepDirection::Up), &wheel);
  EXPECT_THAT(events_.events, IsEmpty());
  // The text is checked besides the events, so a change that reported nothing would still show.
  EXPECT_EQ(window_.Text(Field::Edit5), "30");
}

TEST_F(QuietKeys, EnterAndSpaceClickTheFocusedButton) {
  auto* button = Control<QPushButton>("Button1");
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isDefault());
  QTest::keyClick(button, Qt::Key_Return);
  QTest::keyClick(button, Qt::Key_Space);
  QTest::keyClick(button, Qt::Key_Escape);
  // Three keys but two events: Escape must leave none.
  EXPECT_THAT(events_.events, ElementsAre("button", "button"));
}

TEST_F(QuietKeys, SpaceTogglesTheCheckBox) {
  QTest::keyClick(Control("CheckBox1"), Qt::Key_Space);
  EXPECT_THAT(events_.events, ElementsAre("check on"));
}

TEST_F(QuietKeys, APressStepsAtOnceAndAReleaseOffTheArrowAddsNothing) {
  // Edit7 starts at 303, so one step up makes 304.
  QToolButton* up = Control<app::SpinButtons>("UpDown3")->Button(StepDirection::Up);
  QTest::mousePress(up, Qt::LeftButton);
  EXPECT_THAT(events_.events, ElementsAre("change Edit7 text=304"));  // before the release
  // (-40, -40) lies well outside the 16 x 13 arrow. A step tied to the click would be lost here,
  // and one made on both press and release would show up twice.
  QTest::mouseMove(up, QPoint(-40, -40));
  QTest::mouseRelease(up, Qt::LeftButton, {}, QPoint(-40, -40));
  EXPECT_THAT(events_.events, ElementsAre("change Edit7 text=304"));
}

TEST_F(QuietKeys, TheWheelOverTheListDoesNothing) {
  auto* list = Control<QComboBox>("Combobox1");
  harness_.Services().SetItemIndex(kReaumur);
  // One notch down and two up: equal counts could cancel out and hide a list that follows the
  // wheel.
  for (const int delta : {-120, 120, 120}) {
    QWheelEvent wheel(QPointF(10, 10), list->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
  }
  // Covers the SetItemIndex above too: the recorder was already in place, so choosing an entry
  // from code must raise no event either.
  EXPECT_THAT(events_.events, IsEmpty());
  EXPECT_EQ(harness_.Services().ItemIndex(), kReaumur);
  EXPECT_EQ(harness_.ListText(), "°Réaumur");
}

TEST_F(QuietKeys, HoldingAnArrowRepeatsStepsOfOne) {
  QToolButton* up = Control<app::SpinButtons>("UpDown3")->Button(StepDirection::Up);
  QTest::mousePress(up, Qt::LeftButton);
  const bool repeated = QTest::qWaitFor([&] { return events_.events.size() >= 3; }, 5000);
  // Released before the assertion, so a timeout does not leave the test with the button held down.
  QTest::mouseRelease(up, Qt::LeftButton);
  ASSERT_TRUE(repeated);
  for (std::size_t i = 0; i < 3; ++i) {
    // 304, 305, 306: the press itself, then the repeats. Steps beyond the third are not looked at.
    EXPECT_EQ(events_.events.at(i), "change Edit7 text=" + std::to_string(304 + i));
  }
}

TEST_F(QuietKeys, HeldArrowsRepeatAtASteadyRate) {
  QToolButton* down = Control<app::SpinButtons>("UpDown3")->Button(StepDirection::Down);
  QElapsedTimer held;
  // Started before the press and read after the release, so the measured time is never shorter
  // than the hold and the limit below errs on the generous side.
  held.start();
  QTest::mousePress(down, Qt::LeftButton);
  // Held until it has repeated well past the first few steps, where a control that speeds up
  // would have begun to.
  const bool repeated = QTest::qWaitFor([&] { return events_.events.size() >= 10; }, 10000);
  QTest::mouseRelease(down, Qt::LeftButton);
  const qint64 ms = held.elapsed();
  ASSERT_TRUE(repeated);
  // The press, then one step per interval after the delay; a control that sped up would step
  // more often. A loaded machine can only deliver fewer. The release follows a step at once,
  // and Qt's coarse timers may fire that step a little early: half an interval allows for it.
  const qint64 interval = down->autoRepeatInterval();
  // The 2 stands for the press and the step that ends the delay. With a delay of 300 ms and an
  // interval of 100, for instance, 1120 ms give 2 + 870 / 100 = 10 in whole numbers: the press,
  // the step at 300 and eight more up to 1100.
  const qint64 most = 2 + (ms - down->autoRepeatDelay() + interval / 2) / interval;
  ASSERT_GE(events_.events.size(), 3U);
  EXPECT_LE(static_cast<qint64>(events_.events.size()), most);
  for (std::size_t i = 0; i < events_.events.size(); ++i) {
    // Counts down from 303 without a gap: the first event says 302, the tenth 293.
    EXPECT_EQ(events_.events.at(i), "change Edit7 text=" + std::to_string(302 - i));
  }
}

// Half the space left over on each axis, cut to whole pixels: 1280 - 1018 = 262 gives 131, and
// 1024 - 761 = 263 gives 131 as well. Each axis stops at 0 on its own, so a desktop 800 wide gives
// x 0 while y is still centred. Two monitors count as one wide desktop.
TEST(WindowPlacement, CentredOnTheDesktopNeverNegative) {
  const struct {
    const char* name;
    QSize desktop;
    QSize outer;
    QPoint expected;
  } cases[] = {
      {"xvfbScreen", {1280, 1024}, {1018, 761}, {131, 131}},
      {"withFrame", {1920, 1080}, {1026, 792}, {447, 144}},
      {"twoMonitors", {3840, 1080}, {1026, 792}, {1407, 144}},
      {"oddRemainderTruncates", {1019, 762}, {1018, 761}, {0, 0}},
      {"narrowerDesktop", {800, 1024}, {1018, 761}, {0, 131}},
      {"smallerDesktop", {640, 480}, {1018, 761}, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(app::CenteredPosition(c.desktop, c.outer), c.expected);
  }
}

}  // namespace
}  // namespace gw::testing
