// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window wired to the temperature model as the program runs it: what a user sees in the
// fields, the list and the message boxes after typing, spinning, picking and checking.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <ostream>
#include <string>

#include "model/scales.h"
#include "model/temperature_model.h"
#include "qt_window_harness.h"

namespace gw::testing {
namespace {

// Base for the tests below: googletest builds a new fixture for each test, so each one starts from
// a window of its own at 30 °C with Fahrenheit picked, and nothing typed or checked in one test
// reaches the next. The tests act as a user through the harness, then compare two things that may
// differ on purpose: the texts on screen and the numbers in the model's state.
class ProgramWindow : public ::testing::Test {
 protected:
  QtWindowHarness window_{QtWindowHarness::Routing::Program};

  std::string Text(Field f) { return window_.Services().Text(f); }
  const ModelState& State() { return window_.Window().State(); }
  // Compares texts, not numbers, so a typed "150" or "$1F" that must stay in its field is told
  // apart from the value the model made of it.
  void ExpectValueFields(const std::string& celsius, const std::string& scale,
                         const std::string& kelvin) {
    EXPECT_EQ(Text(Field::Celsius), celsius);
    EXPECT_EQ(Text(Field::Scale), scale);
    EXPECT_EQ(Text(Field::Kelvin), kelvin);
  }
};

// The start values belong together: 30 * 9 / 5 + 32 = 86 and 30 + 273 = 303. Many tests below rely
// on them as their starting point.
TEST_F(ProgramWindow, StartsActivatedWithFahrenheit) {
  EXPECT_EQ(window_.Services().ItemIndex(), kFahrenheit);
  EXPECT_EQ(window_.ListText(), "°Fahrenheit");
  ExpectValueFields("30", "86", "303");
  EXPECT_EQ(State().CelsiusValue, 30);
  EXPECT_EQ(State().ScaleValue, 86);
  EXPECT_EQ(State().KelvinValue, 303);
  EXPECT_FALSE(State().Updating);
}

struct TypingCase {
  // Also becomes the suffix of the test's name, so it must be unique in the suite and hold only
  // ASCII letters, digits and underscores.
  const char* name;
  Field field;
  const char* typed;
  const char* celsius;  // texts of the three value fields afterwards
  const char* scale;
  const char* kelvin;
  // The model's number, which may differ from the text beside it: "150" stays in the field while
  // the model holds 102. Kelvin has no member here because it is checked as this value plus 273.
  std::int32_t celsiusValue;
  std::int32_t scaleValue;
  // googletest finds this by argument-dependent lookup and prints the case's name instead of the
  // bytes of the struct.
  friend void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.name; }
};

// Adds only the parameter interface, since ProgramWindow already derives from Test; TestWithParam
// would bring in a second Test base.
class TypingIntoAValueField : public ProgramWindow,
                              public ::testing::WithParamInterface<TypingCase> {};

// Typed key by key: every keystroke is one change, and the last one decides.
TEST_P(TypingIntoAValueField, OthersFollowAndTheTypedTextStays) {
  const TypingCase& c = GetParam();
  TypeOver(window_.FieldWidget(c.field), c.typed);
  ExpectValueFields(c.celsius, c.scale, c.kelvin);
  EXPECT_EQ(State().CelsiusValue, c.celsiusValue);
  EXPECT_EQ(State().ScaleValue, c.scaleValue);
  // Holds for typed Kelvin too: a typed "0" leaves 243 in the model, that is -30 + 273, while the
  // field still shows "0".
  EXPECT_EQ(State().KelvinValue, c.celsiusValue + 273);
  EXPECT_FALSE(State().Updating);
}

// Typed values are held to the field's own range before the others are worked out, and results are
// rounded. Celsius "150" is held to 102, giving 215.6, shown as 216, and 375 K; these results may
// lie beyond the ranges of their own fields. Scale "300" is held to 212, which is 100 °C. Scale
// "87" gives 30.6, so 31 °C, yet stays 87 although 31 °C converts back to 88. A lone "-" or
// letters count as 0, and "$1F" is read as hexadecimal 31.
INSTANTIATE_TEST_SUITE_P(
    Fields, TypingIntoAValueField,
    ::testing::Values(
        TypingCase{"celsiusMinusAlone", Field::Celsius, "-", "-", "32", "273", 0, 32},
        TypingCase{"celsiusAboveRange", Field::Celsius, "150", "150", "216", "375", 102, 216},
        TypingCase{"celsiusLetters", Field::Celsius, "abc", "abc", "32", "273", 0, 32},
        TypingCase{"celsiusHex", Field::Celsius, "$1F", "$1F", "88", "304", 31, 88},
        TypingCase{"celsiusNegative", Field::Celsius, "-40", "-40", "-26", "241", -32, -26},
        TypingCase{"scaleAboveRange", Field::Scale, "300", "100", "300", "373", 100, 212},
        TypingCase{"scaleKeepsTypedValue", Field::Scale, "87", "31", "87", "304", 31, 87},
        TypingCase{"scaleMinusAlone", Field::Scale, "-", "-18", "-", "255", -18, 0},
        TypingCase{"kelvinBelowRange", Field::Kelvin, "0", "-30", "-22", "0", -30, -22},
        TypingCase{"kelvinHex", Field::Kelvin, "$1F", "-30", "-22", "$1F", -30, -22}),
    [](const auto& info) { return std::string(info.param.name); });

// Alt with a printable key types nothing, in any field and in the list's text, as in Windows'
// edit controls: Alt+E over a selected "30" must not make it "e" (0 °C). The same keys without
// Alt still type.
TEST_F(ProgramWindow, AltWithAPrintableKeyTypesNothing) {
  struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const Key withAlt[] = {{Qt::Key_E, Qt::AltModifier},
                         {Qt::Key_E, Qt::AltModifier | Qt::ShiftModifier},
                         {Qt::Key_5, Qt::AltModifier},
                         {Qt::Key_Minus, Qt::AltModifier}};
  // Runs over all fields, the custom scale's included. Each text is selected first, so a key that
  // got through would replace the whole text and show in the comparison.
  for (int f = 0; f < kFieldCount; ++f) {
    QLineEdit* field = window_.FieldWidget(static_cast<Field>(f));
    const QString before = field->text();
    field->setFocus();
    field->selectAll();
    for (const Key& k : withAlt) QTest::keyClick(field, k.key, k.modifiers);
    EXPECT_EQ(field->text(), before) << "field " << f;
  }
  QLineEdit* list = window_.ScaleList()->lineEdit();
  list->selectAll();
  for (const Key& k : withAlt) QTest::keyClick(list, k.key, k.modifiers);
  EXPECT_EQ(window_.ListText(), "°Fahrenheit");
  ExpectValueFields("30", "86", "303");

  // The counter-check: without Alt the same 5 replaces the selected text, and 5 °C gives 41 °F and
  // 278 K. It shows that the unchanged texts above are not due to key clicks that never arrive.
  QLineEdit* celsius = window_.FieldWidget(Field::Celsius);
  celsius->selectAll();
  QTest::keyClick(celsius, Qt::Key_5);
  ExpectValueFields("5", "41", "278");
}

TEST_F(ProgramWindow, KelvinSpinStepMovesTheOtherFields) {
  window_.UserSpinClick(Spin::Kelvin, StepDirection::Up);
  ExpectValueFields("31", "88", "304");
}

struct RangeEndCase {
  const char* name;
  Spin spin;
  const char* start;  // typed into the spin control's field first
  StepDirection direction;
  bool byKey;
  // Every start lies one step inside the range, so the first step reaches the end and the other
  // two must leave it there: 101, 102, 102, 102.
  const char* expected;  // the field after three steps
  friend void PrintTo(const RangeEndCase& c, std::ostream* os) { *os << c.name; }
};

class SpinningToARangeEnd : public ProgramWindow,
                            public ::testing::WithParamInterface<RangeEndCase> {};

TEST_P(SpinningToARangeEnd, StopsThereWithoutWrapping) {
  const RangeEndCase& c = GetParam();
  // The first step must count from this typed text, not from the position the spin control had
  // before; otherwise three steps up from 30 would end at 33 instead of 102.
  TypeOver(window_.FieldWidget(BoundField(c.spin)), c.start);
  for (int i = 0; i < 3; ++i) {
    if (c.byKey) {
      window_.UserSpinKey(c.spin, c.direction);
    } else {
      window_.UserSpinClick(c.spin, c.direction);
    }
  }
  EXPECT_EQ(Text(BoundField(c.spin)), c.expected);
  EXPECT_EQ(State().KelvinValue, State().CelsiusValue + 273);
}

// Each of the three controls is taken to both of its ends, one by mouse and the other by key.
INSTANTIATE_TEST_SUITE_P(
    Spins, SpinningToARangeEnd,
    ::testing::Values(
        RangeEndCase{"celsiusUpByMouse", Spin::Celsius, "101", StepDirection::Up, false, "102"},
        RangeEndCase{"celsiusDownByKey", Spin::Celsius, "-31", StepDirection::Down, true, "-32"},
        RangeEndCase{"fahrenheitUpByKey", Spin::Scale, "211", StepDirection::Up, true, "212"},
        RangeEndCase{"fahrenheitDownByMouse", Spin::Scale, "-29", StepDirection::Down, false,
                     "-30"},
        RangeEndCase{"kelvinUpByMouse", Spin::Kelvin, "372", StepDirection::Up, false, "373"},
        RangeEndCase{"kelvinDownByKey", Spin::Kelvin, "244", StepDirection::Down, true, "243"}),
    [](const auto& info) { return std::string(info.param.name); });

// A step counts from the field's text only while that lies in the range. 150 is beyond 102, so the
// step goes from 30 to 31, and neither to 151 nor to the 102 held in the model.
TEST_F(ProgramWindow, SpinStepsFromATypedTextBeyondTheRangeStartAtThePosition) {
  TypeOver(window_.FieldWidget(Field::Celsius), "150");  // position stays 30
  window_.UserSpinKey(Spin::Celsius, StepDirection::Up);
  ExpectValueFields("31", "88", "304");
}

// Réaumur is four fifths of Celsius: 30 gives 24, and the spin range of -24 to 80 matches -30 to
// 100 °C.
TEST_F(ProgramWindow, PickingReaumurSetsItsRangeAndValue) {
  window_.UserSelectItem(kReaumur);
  ExpectValueFields("30", "24", "303");
  const SpinSettings spin = window_.SpinState(Spin::Scale);
  EXPECT_EQ(spin.min, -24);
  EXPECT_EQ(spin.max, 80);
  EXPECT_EQ(spin.position, 24);
  EXPECT_EQ(window_.ListText(), "°Réaumur");
}

TEST_F(ProgramWindow, PickingFahrenheitAtTheTopHoldsTheSpinButKeepsTheValue) {
  TypeOver(window_.FieldWidget(Field::Celsius), "102");
  // Fahrenheit is already picked at the start, so another scale is picked in between to make the
  // next pick a real change.
  window_.UserSelectItem(kRomer);
  window_.UserSelectItem(kFahrenheit);
  // 102 °C is 215.6 °F, rounded to 216 in the model, but the spin control ends at 212 and its
  // field shows that position. Typing in the Celsius field, by contrast, lets the scale field show
  // 216.
  EXPECT_EQ(State().ScaleValue, 216);
  EXPECT_EQ(Text(Field::Scale), "212");
  EXPECT_EQ(window_.SpinState(Spin::Scale).position, 212);
}

TEST_F(ProgramWindow, ArrowKeyInTheClosedListPicksTheNextEntry) {
  QTest::keyClick(window_.ScaleList(), Qt::Key_Down);
  EXPECT_EQ(window_.Services().ItemIndex(), kReaumur);
  EXPECT_EQ(Text(Field::Scale), "24");
}

// The arrow keys move from the entry the handlers see: after the list's text was typed that is
// none, so Down picks the first entry and Up picks nothing.
TEST_F(ProgramWindow, ArrowKeysAfterTypingInTheListStartFromNoEntry) {
  // Picks an entry other than the first, so that arrow keys still counting from this old pick
  // would not land on Fahrenheit below.
  window_.UserSelectItem(kDelisle);
  TypeOver(window_.ScaleList()->lineEdit(), "x");
  ASSERT_EQ(window_.Services().ItemIndex(), -1);
  QTest::keyClick(window_.ScaleList(), Qt::Key_Up);
  EXPECT_EQ(window_.Services().ItemIndex(), -1);
  EXPECT_EQ(window_.ListText(), "x");
  QTest::keyClick(window_.ScaleList(), Qt::Key_Down);
  EXPECT_EQ(window_.Services().ItemIndex(), kFahrenheit);
  EXPECT_EQ(window_.ListText(), "°Fahrenheit");
  EXPECT_EQ(Text(Field::Scale), "86");
  QTest::keyClick(window_.ScaleList(), Qt::Key_Down);
  EXPECT_EQ(window_.Services().ItemIndex(), kReaumur);
  QTest::keyClick(window_.ScaleList(), Qt::Key_Up);
  QTest::keyClick(window_.ScaleList(), Qt::Key_Up);
  EXPECT_EQ(window_.Services().ItemIndex(), kFahrenheit);  // no wrap at the top
  EXPECT_EQ(Text(Field::Scale), "86");
}

TEST_F(ProgramWindow, TypedListTextMeansNoSecondScale) {
  TypeOver(window_.ScaleList()->lineEdit(), "x");
  EXPECT_EQ(window_.Services().ItemIndex(), -1);
  TypeOver(window_.FieldWidget(Field::Celsius), "40");
  ExpectValueFields("40", "86", "313");  // the second value is not recomputed
  TypeOver(window_.FieldWidget(Field::Scale), "500");
  // With Fahrenheit picked, 500 would be held to 212 and move Celsius to 100. Without a picked
  // entry there is neither a range nor a conversion, so the other two fields stay.
  EXPECT_EQ(State().ScaleValue, 500);  // stored as read, not held
  ExpectValueFields("40", "500", "313");
  EXPECT_EQ(window_.ListText(), "x");
}

// Qt selects an entry whose text was typed exactly once the edit ends; the window does not.
TEST_F(ProgramWindow, TypingAnEntrysTextAndLeavingSelectsNothing) {
  TypeOver(window_.ScaleList()->lineEdit(), "°Rømer");
  // Return, Tab and a change of focus by mouse are tried in turn, as each may end the edit.
  QTest::keyClick(window_.ScaleList()->lineEdit(), Qt::Key_Return);
  QTest::keyClick(window_.ScaleList()->lineEdit(), Qt::Key_Tab);
  window_.FieldWidget(Field::Celsius)->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(window_.Services().ItemIndex(), -1);
  EXPECT_EQ(window_.ListText(), "°Rømer");
  EXPECT_EQ(Text(Field::Scale), "86");
}

TEST_F(ProgramWindow, CheckingTheStartDefinitionAddsQuarn) {
  window_.UserToggleCheckBox();
  ASSERT_EQ(window_.Services().ItemCount(), 5);
  EXPECT_EQ(window_.ItemText(kCustomScale), "°Quarn");
  window_.UserSelectItem(kCustomScale);
  EXPECT_EQ(Text(Field::Scale), "3");
  const SpinSettings spin = window_.SpinState(Spin::Scale);
  EXPECT_EQ(spin.min, -32);
  EXPECT_EQ(spin.max, 42);
  // The points present at the start differ, so checking the box brings up no refusal.
  EXPECT_TRUE(window_.Boxes().empty());
}

TEST_F(ProgramWindow, EqualPointsAreRefusedWithAMessage) {
  // The two typed numbers differ; they become equal only because 40000 is brought down to 32000,
  // so the comparison has to use the held values.
  TypeOver(window_.FieldWidget(Field::CustomBoiling), "40000");
  TypeOver(window_.FieldWidget(Field::CustomMelting), "32000");
  window_.UserToggleCheckBox();
  ASSERT_EQ(window_.Boxes().size(), 1U);
  const ShownBox& box = window_.Boxes().front();
  EXPECT_EQ(box.text, "Siede- und Schmelztemperatur müssen verschieden sein");
  EXPECT_EQ(box.title, "Gradwandler");
  EXPECT_EQ(box.icon, QMessageBox::NoIcon);
  EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
  EXPECT_TRUE(box.okIsDefaultAndEscape);
  EXPECT_EQ(Text(Field::CustomBoiling), "32000");
  EXPECT_EQ(Text(Field::CustomMelting), "32000");
  EXPECT_EQ(window_.Services().ItemCount(), 4);
  // The refusal leaves the box checked although no fifth entry was added, so a checked box does
  // not prove that the custom scale is in the list.
  EXPECT_TRUE(window_.Services().Checked());
  ExpectValueFields("30", "86", "303");  // closing the box resets nothing
}

// Unchecking removes the very entry that is selected. The selection must move to Fahrenheit and
// bring its value and its range of -30 to 212 along, or the field would keep the custom scale's 3
// and its limits.
TEST_F(ProgramWindow, UncheckingWhileTheOwnScaleIsSelectedReturnsToFahrenheit) {
  window_.UserToggleCheckBox();
  window_.UserSelectItem(kCustomScale);
  window_.UserToggleCheckBox();
  EXPECT_EQ(window_.Services().ItemIndex(), kFahrenheit);
  EXPECT_EQ(window_.ListText(), "°Fahrenheit");
  EXPECT_EQ(window_.Services().ItemCount(), 4);
  ExpectValueFields("30", "86", "303");
  const SpinSettings spin = window_.SpinState(Spin::Scale);
  EXPECT_EQ(spin.min, -30);
  EXPECT_EQ(spin.max, 212);
}

}  // namespace
}  // namespace gw::testing
