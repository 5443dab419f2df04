// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the window is, as a user, a screen reader or UI automation meets it: title, size, frame,
// every control by the name scripts know it by, where the main ones stand, the tab order, the
// colours on screen and the keys that must do nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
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

class WindowFacts : public ::testing::Test {
 protected:
  QtWindowHarness harness_;
  app::MainWindow& window_ = harness_.Window();

  template <typename Widget = QWidget>
  Widget* Control(form::Control c) {
    auto* control = harness_.Control<Widget>(c);
    EXPECT_NE(control, nullptr) << form::Row(c).key;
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

// A few places and fonts a user meets, known from the window itself rather than read from the
// table: the screenshots pin every pixel, these say in words where the main controls stand.
TEST_F(WindowFacts, TheMainControlsStandWhereTheUserFindsThem) {
  const QWidget* celsius = harness_.FieldWidget(Field::Celsius);
  ASSERT_NE(celsius, nullptr);
  EXPECT_EQ(celsius->mapTo(&window_, QPoint(0, 0)), QPoint(112, 645));
  EXPECT_EQ(celsius->size(), QSize(73, 26));
  EXPECT_EQ(celsius->font().family(), QStringLiteral("Verdana"));
  EXPECT_EQ(celsius->font().pixelSize(), 16);
  EXPECT_EQ(celsius->accessibleName(), QStringLiteral("Celsius"));

  // The gauges above, the inputs in a grey panel along the bottom.
  const QWidget* gauges = Control(form::Control::GaugeArea);
  const QWidget* inputs = Control(form::Control::InputPanel);
  ASSERT_NE(gauges, nullptr);
  ASSERT_NE(inputs, nullptr);
  EXPECT_EQ(gauges->geometry(), QRect(0, 0, 1018, 629));
  EXPECT_EQ(inputs->mapTo(&window_, QPoint(0, 0)), QPoint(0, 629));
  EXPECT_EQ(inputs->accessibleName(), QStringLiteral("Eingaben"));

  // The three value fields in one row, left to right: Celsius, the chosen scale, kelvin; the
  // button to the right of the second row, with the smaller font of that row.
  const QWidget* scale = harness_.FieldWidget(Field::Scale);
  const QWidget* kelvin = harness_.FieldWidget(Field::Kelvin);
  const auto* button = Control<QPushButton>(form::Control::QueryButton);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(scale->y(), celsius->y());
  EXPECT_EQ(kelvin->y(), celsius->y());
  EXPECT_LT(celsius->x(), scale->x());
  EXPECT_LT(scale->x(), kelvin->x());
  EXPECT_EQ(button->geometry(), QRect(720, 56, 249, 25));
  EXPECT_EQ(button->font().pixelSize(), 13);
  EXPECT_EQ(button->text(), QStringLiteral("Aktuelle Temperatur abfragen"));
}

// Every control automation and screen-reader scripts know by name is there, under that name,
// as the Qt class they expect, shown unless it is the picture holder.
TEST_F(WindowFacts, ScriptsFindEveryControlByItsName) {
  const struct {
    const char* name;
    const char* className;
  } expected[] = {
      {"Paintbox", "QWidget"},    {"Panel2", "QWidget"},      {"Label1", "QLabel"},
      {"Label2", "QLabel"},       {"Label3", "QLabel"},       {"Label3b", "QLabel"},
      {"Label4", "QLabel"},       {"Label5", "QLabel"},       {"Label6", "QLabel"},
      {"Label7", "QLabel"},       {"Label7b", "QLabel"},      {"Combobox1", "QComboBox"},
      {"CheckBox1", "QCheckBox"}, {"Edit1", "QLineEdit"},     {"Edit2", "QLineEdit"},
      {"Edit3", "QLineEdit"},     {"Edit4", "QLineEdit"},     {"Edit5", "QLineEdit"},
      {"Edit6", "QLineEdit"},     {"Edit7", "QLineEdit"},     {"Edit8", "QLineEdit"},
      {"Edit9", "QLineEdit"},     {"UpDown1", "QWidget"},     {"UpDown2", "QWidget"},
      {"UpDown3", "QWidget"},     {"Button1", "QPushButton"},
  };
  EXPECT_EQ(window_.objectName(), QStringLiteral("tgradix"));
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    const auto* control = window_.findChild<QWidget*>(QString::fromLatin1(e.name));
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->inherits(e.className)) << control->metaObject()->className();
    EXPECT_TRUE(control->isVisible());
  }
}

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
    auto* label = window_.findChild<QLabel*>(QString::fromLatin1(l.label));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), l.text);
    EXPECT_EQ(label->buddy() != nullptr ? label->buddy()->objectName().toStdString() : "", l.buddy);
  }
}

// Under the font actually used, no label's text runs into a control of its row.
TEST_F(WindowFacts, NoWordOverlapsAField) {
  QWidget* panel = Control(form::Control::InputPanel);
  const QList<QWidget*> controls = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (const QLabel* label : panel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    if (!label->isVisible()) continue;
    const QRect text(label->pos(),
                     QSize(label->fontMetrics().horizontalAdvance(label->text()), label->height()));
    EXPECT_LE(label->sizeHint().width(), label->width())
        << "clipped: " << label->objectName().toStdString();
    for (const QWidget* other : controls) {
      if (other == label || qobject_cast<const QLabel*>(other) != nullptr || !other->isVisible()) {
        continue;
      }
      EXPECT_FALSE(text.intersects(other->geometry()))
          << label->objectName().toStdString() << " overlaps " << other->objectName().toStdString();
    }
  }
}

TEST_F(WindowFacts, ThePictureHolderNeverShows) {
  QWidget* image = Control(form::Control::GaugePicture);
  ASSERT_NE(image, nullptr);
  EXPECT_FALSE(image->isVisible());
}

TEST_F(WindowFacts, ColoursOnScreen) {
  const QImage shot = window_.grab().toImage();
  EXPECT_EQ(shot.pixelColor(5, 635), QColor(0xF0, 0xF0, 0xF0));  // the input panel
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::white));           // the paint box
  EXPECT_EQ(shot.pixelColor(1012, 622), QColor(Qt::white));
}

TEST_F(WindowFacts, SymbolFieldTakesTwoCharacters) {
  TypeOver(harness_.FieldWidget(Field::CustomSymbol), "°Cx");
  EXPECT_EQ(window_.Text(Field::CustomSymbol), "°C");
}

TEST_F(WindowFacts, TabVisitsTheStopsInOrderAndSelectsTheText) {
  window_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  auto* list = Control<QComboBox>(form::Control::ScaleList);
  ASSERT_NE(list, nullptr);
  list->setFocus(Qt::TabFocusReason);
  Strings visited;
  for (int i = 0; i < 13; ++i) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The list's text part has the focus on the list's behalf.
    QWidget* stop = focus->parentWidget() == list ? list : focus;
    visited.push_back(stop->objectName().toStdString());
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
  auto* list = Control<QComboBox>(form::Control::ScaleList);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isEditable());
  EXPECT_EQ(list->insertPolicy(), QComboBox::NoInsert);
  EXPECT_EQ(list->completer(), nullptr);
  EXPECT_EQ(list->maxVisibleItems(), 8);
  EXPECT_TRUE(list->hasFocus() || list->lineEdit()->hasFocus());  // the first tab stop
}

TEST_F(WindowFacts, SpinArrowsAreSmallRepeatingButtonsWithoutFocus) {
  for (const Spin s : {Spin::Celsius, Spin::Scale, Spin::Kelvin}) {
    SCOPED_TRACE(SpinName(s));
    auto* spin = Control<app::SpinButtons>(form::Row(s).id);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->focusPolicy(), Qt::NoFocus);
    for (const auto d : {StepDirection::Up, StepDirection::Down}) {
      QToolButton* button = spin->Button(d);
      EXPECT_EQ(button->size(), QSize(16, 13));
      EXPECT_TRUE(button->autoRepeat());
      EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
  }
  EXPECT_EQ(Control<app::SpinButtons>(form::Control::CelsiusSpin)
                ->Button(StepDirection::Up)
                ->accessibleName(),
            QStringLiteral("Celsius erhöhen"));
  EXPECT_EQ(Control<app::SpinButtons>(form::Control::KelvinSpin)
                ->Button(StepDirection::Down)
                ->accessibleName(),
            QStringLiteral("Kelvin verringern"));
}

// What a screen reader asks of the controls (AT-SPI only relays it; the Orca test hears it).
TEST(ScreenReaders, LearnValuesNamesAndWholeTexts) {
  QtWindowHarness harness(QtWindowHarness::Routing::Program);
  app::MainWindow& window = harness.Window();
  const auto control = [&harness](form::Control c) { return harness.Control(c); };
  const auto settle = [&window] {
    QApplication::processEvents();  // the value fields' descriptions follow their changes
    (void)window.grab();            // a paint composes the gauges, and names them
  };
  settle();
  const struct {
    Field field;
    QAccessible::Role role;
    int value, low, high;  // the spin fields' value and range
    const char* description;
  } fields[] = {
      {Field::Celsius, QAccessible::SpinBox, 30, -32, 102, "86 °Fahrenheit, 303 Kelvin"},
      {Field::Scale, QAccessible::SpinBox, 86, -30, 212, "°Fahrenheit: 30 °Celsius, 303 Kelvin"},
      {Field::Kelvin, QAccessible::SpinBox, 303, 243, 373, "30 °Celsius, 86 °Fahrenheit"},
      {Field::CustomMelting, QAccessible::EditableText, 0, 0, 0, ""},
  };
  for (const auto& f : fields) {
    QLineEdit* widget = harness.FieldWidget(f.field);
    ASSERT_NE(widget, nullptr);
    SCOPED_TRACE(widget->objectName().toStdString());
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->role(), f.role);
    EXPECT_EQ(field->text(QAccessible::Description).toStdString(), f.description);
    // One run of attributes over the whole text, at every offset (Qt's own: empty runs).
    const int length = field->textInterface()->characterCount();
    ASSERT_GT(length, 1);
    for (const int offset : {0, length - 1}) {
      int start = -1;
      int end = -1;
      field->textInterface()->attributes(offset, &start, &end);
      EXPECT_EQ(start, 0);
      EXPECT_EQ(end, length);
    }
    QAccessibleValueInterface* value = field->valueInterface();
    ASSERT_EQ(value != nullptr, f.role == QAccessible::SpinBox);
    if (value == nullptr) continue;
    EXPECT_EQ(value->currentValue().toInt(), f.value);
    EXPECT_EQ(value->minimumValue().toInt(), f.low);
    EXPECT_EQ(value->maximumValue().toInt(), f.high);
  }
  // Qt names a combo box on Linux by its text; the list's hidden label names it.
  QAccessibleInterface* list =
      QAccessible::queryAccessibleInterface(control(form::Control::ScaleList));
  ASSERT_NE(list, nullptr);
  Strings labels;
  for (const auto& [label, relation] : list->relations(QAccessible::Label)) {
    labels.push_back(label->text(QAccessible::Name).toStdString());
  }
  EXPECT_THAT(labels, ElementsAre("Skala"));
  EXPECT_FALSE(control(form::Control::ScaleListName)->isVisible());
  EXPECT_EQ(control(form::Control::CustomBoilingLabel)->accessibleName().toStdString(),
            "Eigene Einheit: Siedetemperatur");
  // The gauges' name follows what they show.
  EXPECT_EQ(control(form::Control::GaugeArea)->accessibleName().toStdString(),
            "Thermometer: 30 °C, 86 °F, 303 K");
  harness.UserSpinKey(Spin::Kelvin, StepDirection::Up);
  settle();
  EXPECT_EQ(control(form::Control::GaugeArea)->accessibleName().toStdString(),
            "Thermometer: 31 °C, 88 °F, 304 K");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(harness.FieldWidget(Field::Kelvin))
                ->valueInterface()
                ->currentValue()
                .toInt(),
            304);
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
  QLineEdit* celsius = harness_.FieldWidget(Field::Celsius);
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_F1,
                            Qt::Key_PageUp, Qt::Key_PageDown}) {
    QTest::keyClick(celsius, key);
  }
  QWheelEvent wheel(QPointF(10, 10), celsius->mapToGlobal(QPointF(10, 10)), QPoint(),
                    QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(celsius, &wheel);
  auto* arrows = Control<app::SpinButtons>(form::Control::CelsiusSpin);
  QApplication::sendEvent(arrows->Button(StepDirection::Up), &wheel);
  EXPECT_THAT(events_.events, IsEmpty());
  EXPECT_EQ(window_.Text(Field::Celsius), "30");
}

TEST_F(QuietKeys, EnterAndSpaceClickTheFocusedButton) {
  auto* button = Control<QPushButton>(form::Control::QueryButton);
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isDefault());
  QTest::keyClick(button, Qt::Key_Return);
  QTest::keyClick(button, Qt::Key_Space);
  QTest::keyClick(button, Qt::Key_Escape);
  EXPECT_THAT(events_.events, ElementsAre("button", "button"));
}

TEST_F(QuietKeys, SpaceTogglesTheCheckBox) {
  QTest::keyClick(Control(form::Control::CustomScaleCheckBox), Qt::Key_Space);
  EXPECT_THAT(events_.events, ElementsAre("check on"));
}

TEST_F(QuietKeys, APressStepsAtOnceAndAReleaseOffTheArrowAddsNothing) {
  QToolButton* up = Control<app::SpinButtons>(form::Control::KelvinSpin)->Button(StepDirection::Up);
  QTest::mousePress(up, Qt::LeftButton);
  EXPECT_THAT(events_.events, ElementsAre("change kelvin_field text=304"));  // before the release
  QTest::mouseMove(up, QPoint(-40, -40));
  QTest::mouseRelease(up, Qt::LeftButton, {}, QPoint(-40, -40));
  EXPECT_THAT(events_.events, ElementsAre("change kelvin_field text=304"));
}

TEST_F(QuietKeys, TheWheelOverTheListDoesNothing) {
  auto* list = Control<QComboBox>(form::Control::ScaleList);
  harness_.Services().SetItemIndex(kReaumur);
  for (const int delta : {-120, 120, 120}) {
    QWheelEvent wheel(QPointF(10, 10), list->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
  }
  EXPECT_THAT(events_.events, IsEmpty());
  EXPECT_EQ(harness_.Services().ItemIndex(), kReaumur);
  EXPECT_EQ(harness_.ListText(), "°Réaumur");
}

TEST_F(QuietKeys, HoldingAnArrowRepeatsStepsOfOne) {
  QToolButton* up = Control<app::SpinButtons>(form::Control::KelvinSpin)->Button(StepDirection::Up);
  QTest::mousePress(up, Qt::LeftButton);
  const bool repeated = QTest::qWaitFor([&] { return events_.events.size() >= 3; }, 5000);
  QTest::mouseRelease(up, Qt::LeftButton);
  ASSERT_TRUE(repeated);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events_.events.at(i), "change kelvin_field text=" + std::to_string(304 + i));
  }
}

TEST_F(QuietKeys, HeldArrowsRepeatAtASteadyRate) {
  QToolButton* down =
      Control<app::SpinButtons>(form::Control::KelvinSpin)->Button(StepDirection::Down);
  QElapsedTimer held;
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
  const qint64 most = 2 + (ms - down->autoRepeatDelay() + interval / 2) / interval;
  ASSERT_GE(events_.events.size(), 3U);
  EXPECT_LE(static_cast<qint64>(events_.events.size()), most);
  for (std::size_t i = 0; i < events_.events.size(); ++i) {
    EXPECT_EQ(events_.events.at(i), "change kelvin_field text=" + std::to_string(302 - i));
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
