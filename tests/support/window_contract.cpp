// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window_contract.h"

#include <gmock/gmock.h>

#include <string>

#include "in_memory_window.h"
#include "model/scales.h"

namespace gw::testing {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// A spin control's settings, each named where they differ.
::testing::Matcher<SpinSettings> SpinIs(std::int16_t min, std::int16_t max, std::int16_t position) {
  return AllOf(::testing::Field("min", &SpinSettings::min, min),
               ::testing::Field("max", &SpinSettings::max, max),
               ::testing::Field("position", &SpinSettings::position, position));
}

// SetUp attaches the recorder after the factory has built the window, so the empty log covers only
// what happens from then on.
TEST_P(WindowContract, StartsWithTheWindowDefinition) {
  for (int i = 0; i < kFieldCount; ++i) {
    const auto f = static_cast<Field>(i);
    EXPECT_EQ(Window().Text(f), InitialText(f)) << FieldName(f);
  }
  for (int i = 0; i < kSpinCount; ++i) {
    const auto s = static_cast<Spin>(i);
    const SpinSettings expected = InitialSpin(s);
    EXPECT_THAT(User().SpinState(s), SpinIs(expected.min, expected.max, expected.position))
        << SpinName(s);
  }
  ASSERT_EQ(Window().ItemCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(User().ItemText(i), kFixedScales.at(static_cast<std::size_t>(i)).listText);
  }
  EXPECT_EQ(Window().ItemIndex(), -1);
  EXPECT_EQ(User().ListText(), "");
  EXPECT_FALSE(Window().Checked());
  EXPECT_THAT(Events(), IsEmpty());
}

TEST_P(WindowContract, EqualTextRaisesNothing) {
  Window().SetText(Field::Celsius, "30");
  EXPECT_THAT(Events(), IsEmpty());
}

// The recorder reads the field's text inside the event, so "text=87" shows that the new text is
// stored before the handler runs. The test runs no event loop before the check, so a queued event
// would fail here.
TEST_P(WindowContract, DifferingTextRaisesOneEventBeforeTheWriteReturns) {
  Window().SetText(Field::Scale, "87");
  EXPECT_THAT(Events(), ElementsAre("change scale_field text=87"));
  EXPECT_EQ(Window().Text(Field::Scale), "87");
}

// "303 " and "0303" both stand for the number 303, yet each write counts as a change. A comparison
// by value or by trimmed text would drop events.
TEST_P(WindowContract, TextIsComparedByteForByte) {
  Window().SetText(Field::Kelvin, "303 ");
  Window().SetText(Field::Kelvin, "0303");
  EXPECT_THAT(Events(),
              ElementsAre("change kelvin_field text=303 ", "change kelvin_field text=0303"));
}

TEST_P(WindowContract, FieldsWithoutHandlerRaiseNoChangeEvent) {
  for (const Field f : {Field::CustomBoiling, Field::CustomMelting, Field::CustomName,
                        Field::CustomSymbol, Field::Longitude, Field::Latitude}) {
    Window().SetText(f, "7");
    EXPECT_EQ(Window().Text(f), "7") << FieldName(f);
  }
  EXPECT_THAT(Events(), IsEmpty());
}

TEST_P(WindowContract, NonAsciiTextRoundTrips) {
  Window().SetText(Field::CustomName, "°Rømer é");
  EXPECT_EQ(Window().Text(Field::CustomName), "°Rømer é");
}

// The recorder logs an event before it calls onField, so the Celsius entry comes first and the
// Kelvin entry follows from inside it. The check on f keeps the nested Kelvin event from writing
// again.
TEST_P(WindowContract, WriteInsideAnEventNestsSynchronously) {
  recorder_->onField = [this](Field f) {
    if (f == Field::Celsius) Window().SetText(Field::Kelvin, "274");
  };
  Window().SetText(Field::Celsius, "1");
  EXPECT_THAT(Events(), ElementsAre("change celsius_field text=1", "change kelvin_field text=274"));
}

// 86 lies outside -24..80 and must stay there: changing the range clamps nothing, only a later
// SetSpinPosition does.
TEST_P(WindowContract, SpinRangeChangesNeitherPositionNorField) {
  Window().SetSpinMin(Spin::Scale, -24);
  Window().SetSpinMax(Spin::Scale, 80);
  EXPECT_THAT(User().SpinState(Spin::Scale), SpinIs(-24, 80, 86));
  EXPECT_EQ(Window().Text(Field::Scale), "86");
  EXPECT_THAT(Events(), IsEmpty());
}

// min may be larger than max (a reversed range); expected is both the resulting position and the
// number the field shows.
struct PositionCase {
  const char* name;
  std::int16_t min, max, position;
  std::int16_t expected;
};

TEST_P(WindowContract, SpinPositionIsClampedIntoTheRange) {
  const PositionCase cases[] = {
      {"inside", -30, 212, 100, 100},          {"aboveMax", -30, 212, 300, 212},
      {"belowMin", -30, 212, -31, -30},        {"reversedInside", 132, 0, 70, 70},
      {"reversedAbove", 132, 0, 200, 132},     {"reversedBelow", 132, 0, -5, 0},
      {"wide", -32768, 32000, -32768, -32768},
  };
  // All rows share one window. The limits are set before the position because it is clamped
  // against those in force at that moment: with 132 and 0 the span is 0..132, so 200 becomes 132
  // and -5 becomes 0.
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Window().SetSpinMin(Spin::Scale, c.min);
    Window().SetSpinMax(Spin::Scale, c.max);
    Window().SetSpinPosition(Spin::Scale, c.position);
    EXPECT_EQ(User().SpinState(Spin::Scale).position, c.expected);
    EXPECT_EQ(Window().Text(Field::Scale), std::to_string(c.expected));
  }
}

// Writing the text leaves the position at 86, yet the first SetSpinPosition must still turn "109"
// back into "86". A window that skips an unchanged position fails here.
TEST_P(WindowContract, SpinPositionAlwaysWritesTheField) {
  Window().SetText(Field::Scale, "109");
  Events().clear();
  Window().SetSpinPosition(Spin::Scale, 86);  // the position is 86 already
  EXPECT_EQ(Window().Text(Field::Scale), "86");
  EXPECT_THAT(Events(), ElementsAre("change scale_field text=86"));
  Window().SetSpinPosition(Spin::Scale, 86);  // same text: no event
  EXPECT_THAT(Events(), SizeIs(1));
}

// The click reads "50" from the field and steps from there to 51, 52 and back to 51, whatever
// position the control held before.
TEST_P(WindowContract, SpinClickStepsByOneFromTheFieldsNumber) {
  Window().SetText(Field::Celsius, "50");
  Events().clear();
  User().UserSpinClick(Spin::Celsius, StepDirection::Up);
  User().UserSpinClick(Spin::Celsius, StepDirection::Up);
  User().UserSpinClick(Spin::Celsius, StepDirection::Down);
  EXPECT_THAT(Events(), ElementsAre("change celsius_field text=51", "change celsius_field text=52",
                                    "change celsius_field text=51"));
  EXPECT_EQ(User().SpinState(Spin::Celsius).position, 51);
}

TEST_P(WindowContract, SpinKeysStepLikeClicks) {
  User().UserSpinKey(Spin::Kelvin, StepDirection::Down);
  User().UserSpinKey(Spin::Kelvin, StepDirection::Up);
  User().UserSpinKey(Spin::Kelvin, StepDirection::Up);
  EXPECT_THAT(Events(), ElementsAre("change kelvin_field text=302", "change kelvin_field text=303",
                                    "change kelvin_field text=304"));
}

// The first click only takes 373 over as the position. With text and position both at the end, the
// second has nothing new to write, hence no event.
TEST_P(WindowContract, SpinStopsAtTheRangeEndWithoutWrapping) {
  Window().SetText(Field::Kelvin, "373");
  User().UserSpinClick(Spin::Kelvin, StepDirection::Up);  // position 303 -> 373 from the text
  Events().clear();
  User().UserSpinClick(Spin::Kelvin, StepDirection::Up);
  EXPECT_THAT(Events(), IsEmpty());
  EXPECT_EQ(Window().Text(Field::Kelvin), "373");
  EXPECT_EQ(User().SpinState(Spin::Kelvin).position, 373);
}

// Each of these texts must be rejected as a starting number, so the click goes from 86 to 87;
// reading "+87" as a number would give 88.
TEST_P(WindowContract, SpinStartsFromThePositionWhenTheFieldHoldsNoNumberInRange) {
  for (const char* text : {"abc", "", "-", "1000", "8 6", "+87"}) {
    SCOPED_TRACE(::testing::Message() << "field text \"" << text << '"');
    // The position goes first because setting it rewrites the field.
    Window().SetSpinPosition(Spin::Scale, 86);
    Window().SetText(Field::Scale, text);
    Events().clear();
    User().UserSpinClick(Spin::Scale, StepDirection::Up);
    EXPECT_EQ(Window().Text(Field::Scale), "87");
    EXPECT_THAT(Events(), SizeIs(1));
  }
}

// Up is a step toward max, not toward larger numbers: with min 132 and max 0 it takes 70 to 69,
// and two steps down lead through 70 to 71.
TEST_P(WindowContract, ReversedRangeUpArrowMovesTowardMax) {
  Window().SetSpinMin(Spin::Scale, 132);
  Window().SetSpinMax(Spin::Scale, 0);
  Window().SetSpinPosition(Spin::Scale, 70);
  User().UserSpinClick(Spin::Scale, StepDirection::Up);
  EXPECT_EQ(Window().Text(Field::Scale), "69");
  User().UserSpinClick(Spin::Scale, StepDirection::Down);
  User().UserSpinClick(Spin::Scale, StepDirection::Down);
  EXPECT_EQ(Window().Text(Field::Scale), "71");
}

// 1000 is the first value where a thousands separator could appear. Max is raised beforehand so
// that 1000 is in range, and min is lowered before -1500 is set, which would otherwise be clamped.
TEST_P(WindowContract, SpinWritesPlainDigitsWithoutGrouping) {
  Window().SetSpinMax(Spin::Scale, 2000);
  Window().SetText(Field::Scale, "999");
  User().UserSpinClick(Spin::Scale, StepDirection::Up);
  EXPECT_EQ(Window().Text(Field::Scale), "1000");
  Window().SetSpinMin(Spin::Scale, -2000);
  Window().SetSpinPosition(Spin::Scale, -1500);
  EXPECT_EQ(Window().Text(Field::Scale), "-1500");
}

TEST_P(WindowContract, SettingTheItemIndexRaisesNoEvent) {
  Window().SetItemIndex(1);
  EXPECT_EQ(Window().ItemIndex(), 1);
  EXPECT_EQ(User().ListText(), "°Réaumur");
  Window().SetItemIndex(1);
  Window().SetItemIndex(0);
  EXPECT_EQ(User().ListText(), "°Fahrenheit");
  EXPECT_THAT(Events(), IsEmpty());
}

// Index and text are read inside the event, so both must already show entry 3 when the handler
// runs.
TEST_P(WindowContract, PickingAnEntryReportsItAfterTheTextShowsIt) {
  Window().SetItemIndex(0);
  User().UserSelectItem(3);
  EXPECT_THAT(Events(), ElementsAre("list index=3 text=°Rømer"));
}

// Entry 0 is selected first because the index starts at -1; otherwise the index check would pass
// even if typing left the selection alone.
TEST_P(WindowContract, TypingIntoTheListLeavesNoEntrySelected) {
  Window().SetItemIndex(0);
  User().UserTypeInList("°Kelvin");
  EXPECT_EQ(Window().ItemIndex(), -1);
  EXPECT_EQ(User().ListText(), "°Kelvin");
  EXPECT_THAT(Events(), ElementsAre("list index=-1 text=°Kelvin"));
  EXPECT_EQ(Window().ItemCount(), 4);  // typed text never becomes an entry
}

// The new entry lands behind the four fixed ones at index 4. An empty text keeps it in the list,
// and deleting it leaves the selection at 0.
TEST_P(WindowContract, EntriesChangeWithoutEvents) {
  Window().AppendItem("°Quarn");
  ASSERT_EQ(Window().ItemCount(), 5);
  EXPECT_EQ(User().ItemText(4), "°Quarn");
  Window().SetItemText(4, "");
  EXPECT_EQ(User().ItemText(4), "");
  Window().SetItemIndex(0);
  Window().DeleteItem(4);
  EXPECT_EQ(Window().ItemCount(), 4);
  EXPECT_EQ(Window().ItemIndex(), 0);
  EXPECT_THAT(Events(), IsEmpty());
}

// The recorder asks Checked() during the event, so the box must change state before it reports.
TEST_P(WindowContract, CheckBoxReportsTheNewState) {
  User().UserToggleCheckBox();
  EXPECT_TRUE(Window().Checked());
  User().UserToggleCheckBox();
  EXPECT_FALSE(Window().Checked());
  EXPECT_THAT(Events(), ElementsAre("check on", "check off"));
}

// Replacing the text must not show up as a deletion followed by an insertion, which would log an
// empty text in between.
TEST_P(WindowContract, UserEditIsOneChangeEvent) {
  User().UserReplaceText(Field::Celsius, "-");
  User().UserReplaceText(Field::Celsius, "$1F");
  EXPECT_THAT(Events(),
              ElementsAre("change celsius_field text=-", "change celsius_field text=$1F"));
}

TEST_P(WindowContract, ShowMessageReturnsAfterTheBoxIsClosed) {
  Window().ShowMessage("Fehler beim Abruf der Wetterdaten!");
  EXPECT_THAT(User().ShownMessages(), ElementsAre("Fehler beim Abruf der Wetterdaten!"));
}

}  // namespace
}  // namespace gw::testing
