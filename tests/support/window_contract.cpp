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

TEST_P(WindowContract, StartsWithTheWindowDefinition) {
  for (int i = 0; i < kFieldCount; ++i) {
    const auto f = static_cast<Field>(i);
    EXPECT_EQ(window().Text(f), InitialText(f)) << FieldName(f);
  }
  for (int i = 0; i < kSpinCount; ++i) {
    const auto s = static_cast<Spin>(i);
    const SpinSettings expected = InitialSpin(s);
    EXPECT_THAT(user().SpinState(s), SpinIs(expected.min, expected.max, expected.position))
        << SpinName(s);
  }
  ASSERT_EQ(window().ItemCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(user().ItemText(i), kFixedScales.at(static_cast<std::size_t>(i)).listText);
  }
  EXPECT_EQ(window().ItemIndex(), -1);
  EXPECT_EQ(user().ListText(), "");
  EXPECT_FALSE(window().Checked());
  EXPECT_THAT(events(), IsEmpty());
}

TEST_P(WindowContract, EqualTextRaisesNothing) {
  window().SetText(Field::Celsius, "30");
  EXPECT_THAT(events(), IsEmpty());
}

TEST_P(WindowContract, DifferingTextRaisesOneEventBeforeTheWriteReturns) {
  window().SetText(Field::Scale, "87");
  EXPECT_THAT(events(), ElementsAre("change scale_field text=87"));
  EXPECT_EQ(window().Text(Field::Scale), "87");
}

TEST_P(WindowContract, TextIsComparedByteForByte) {
  window().SetText(Field::Kelvin, "303 ");
  window().SetText(Field::Kelvin, "0303");
  EXPECT_THAT(events(),
              ElementsAre("change kelvin_field text=303 ", "change kelvin_field text=0303"));
}

TEST_P(WindowContract, FieldsWithoutHandlerRaiseNoChangeEvent) {
  for (const Field f : {Field::CustomBoiling, Field::CustomMelting, Field::CustomName,
                        Field::CustomSymbol, Field::Longitude, Field::Latitude}) {
    window().SetText(f, "7");
    EXPECT_EQ(window().Text(f), "7") << FieldName(f);
  }
  EXPECT_THAT(events(), IsEmpty());
}

TEST_P(WindowContract, NonAsciiTextRoundTrips) {
  window().SetText(Field::CustomName, "°Rømer é");
  EXPECT_EQ(window().Text(Field::CustomName), "°Rømer é");
}

TEST_P(WindowContract, WriteInsideAnEventNestsSynchronously) {
  recorder_->onField = [this](Field f) {
    if (f == Field::Celsius) window().SetText(Field::Kelvin, "274");
  };
  window().SetText(Field::Celsius, "1");
  EXPECT_THAT(events(), ElementsAre("change celsius_field text=1", "change kelvin_field text=274"));
}

TEST_P(WindowContract, SpinRangeChangesNeitherPositionNorField) {
  window().SetSpinMin(Spin::Scale, -24);
  window().SetSpinMax(Spin::Scale, 80);
  EXPECT_THAT(user().SpinState(Spin::Scale), SpinIs(-24, 80, 86));
  EXPECT_EQ(window().Text(Field::Scale), "86");
  EXPECT_THAT(events(), IsEmpty());
}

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
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.name);
    window().SetSpinMin(Spin::Scale, c.min);
    window().SetSpinMax(Spin::Scale, c.max);
    window().SetSpinPosition(Spin::Scale, c.position);
    EXPECT_EQ(user().SpinState(Spin::Scale).position, c.expected);
    EXPECT_EQ(window().Text(Field::Scale), std::to_string(c.expected));
  }
}

TEST_P(WindowContract, SpinPositionAlwaysWritesTheField) {
  window().SetText(Field::Scale, "109");
  events().clear();
  window().SetSpinPosition(Spin::Scale, 86);  // the position is 86 already
  EXPECT_EQ(window().Text(Field::Scale), "86");
  EXPECT_THAT(events(), ElementsAre("change scale_field text=86"));
  window().SetSpinPosition(Spin::Scale, 86);  // same text: no event
  EXPECT_THAT(events(), SizeIs(1));
}

TEST_P(WindowContract, SpinClickStepsByOneFromTheFieldsNumber) {
  window().SetText(Field::Celsius, "50");
  events().clear();
  user().UserSpinClick(Spin::Celsius, StepDirection::Up);
  user().UserSpinClick(Spin::Celsius, StepDirection::Up);
  user().UserSpinClick(Spin::Celsius, StepDirection::Down);
  EXPECT_THAT(events(), ElementsAre("change celsius_field text=51", "change celsius_field text=52",
                                    "change celsius_field text=51"));
  EXPECT_EQ(user().SpinState(Spin::Celsius).position, 51);
}

TEST_P(WindowContract, SpinKeysStepLikeClicks) {
  user().UserSpinKey(Spin::Kelvin, StepDirection::Down);
  user().UserSpinKey(Spin::Kelvin, StepDirection::Up);
  user().UserSpinKey(Spin::Kelvin, StepDirection::Up);
  EXPECT_THAT(events(), ElementsAre("change kelvin_field text=302", "change kelvin_field text=303",
                                    "change kelvin_field text=304"));
}

TEST_P(WindowContract, SpinStopsAtTheRangeEndWithoutWrapping) {
  window().SetText(Field::Kelvin, "373");
  user().UserSpinClick(Spin::Kelvin, StepDirection::Up);  // position 303 -> 373 from the text
  events().clear();
  user().UserSpinClick(Spin::Kelvin, StepDirection::Up);
  EXPECT_THAT(events(), IsEmpty());
  EXPECT_EQ(window().Text(Field::Kelvin), "373");
  EXPECT_EQ(user().SpinState(Spin::Kelvin).position, 373);
}

TEST_P(WindowContract, SpinStartsFromThePositionWhenTheFieldHoldsNoNumberInRange) {
  for (const char* text : {"abc", "", "-", "1000", "8 6", "+87"}) {
    SCOPED_TRACE(::testing::Message() << "field text \"" << text << '"');
    window().SetSpinPosition(Spin::Scale, 86);
    window().SetText(Field::Scale, text);
    events().clear();
    user().UserSpinClick(Spin::Scale, StepDirection::Up);
    EXPECT_EQ(window().Text(Field::Scale), "87");
    EXPECT_THAT(events(), SizeIs(1));
  }
}

TEST_P(WindowContract, ReversedRangeUpArrowMovesTowardMax) {
  window().SetSpinMin(Spin::Scale, 132);
  window().SetSpinMax(Spin::Scale, 0);
  window().SetSpinPosition(Spin::Scale, 70);
  user().UserSpinClick(Spin::Scale, StepDirection::Up);
  EXPECT_EQ(window().Text(Field::Scale), "69");
  user().UserSpinClick(Spin::Scale, StepDirection::Down);
  user().UserSpinClick(Spin::Scale, StepDirection::Down);
  EXPECT_EQ(window().Text(Field::Scale), "71");
}

TEST_P(WindowContract, SpinWritesPlainDigitsWithoutGrouping) {
  window().SetSpinMax(Spin::Scale, 2000);
  window().SetText(Field::Scale, "999");
  user().UserSpinClick(Spin::Scale, StepDirection::Up);
  EXPECT_EQ(window().Text(Field::Scale), "1000");
  window().SetSpinMin(Spin::Scale, -2000);
  window().SetSpinPosition(Spin::Scale, -1500);
  EXPECT_EQ(window().Text(Field::Scale), "-1500");
}

TEST_P(WindowContract, SettingTheItemIndexRaisesNoEvent) {
  window().SetItemIndex(1);
  EXPECT_EQ(window().ItemIndex(), 1);
  EXPECT_EQ(user().ListText(), "°Réaumur");
  window().SetItemIndex(1);
  window().SetItemIndex(0);
  EXPECT_EQ(user().ListText(), "°Fahrenheit");
  EXPECT_THAT(events(), IsEmpty());
}

TEST_P(WindowContract, PickingAnEntryReportsItAfterTheTextShowsIt) {
  window().SetItemIndex(0);
  user().UserSelectItem(3);
  EXPECT_THAT(events(), ElementsAre("list index=3 text=°Rømer"));
}

TEST_P(WindowContract, TypingIntoTheListLeavesNoEntrySelected) {
  window().SetItemIndex(0);
  user().UserTypeInList("°Kelvin");
  EXPECT_EQ(window().ItemIndex(), -1);
  EXPECT_EQ(user().ListText(), "°Kelvin");
  EXPECT_THAT(events(), ElementsAre("list index=-1 text=°Kelvin"));
  EXPECT_EQ(window().ItemCount(), 4);  // typed text never becomes an entry
}

TEST_P(WindowContract, EntriesChangeWithoutEvents) {
  window().AppendItem("°Quarn");
  ASSERT_EQ(window().ItemCount(), 5);
  EXPECT_EQ(user().ItemText(4), "°Quarn");
  window().SetItemText(4, "");
  EXPECT_EQ(user().ItemText(4), "");
  window().SetItemIndex(0);
  window().DeleteItem(4);
  EXPECT_EQ(window().ItemCount(), 4);
  EXPECT_EQ(window().ItemIndex(), 0);
  EXPECT_THAT(events(), IsEmpty());
}

TEST_P(WindowContract, CheckBoxReportsTheNewState) {
  user().UserToggleCheckBox();
  EXPECT_TRUE(window().Checked());
  user().UserToggleCheckBox();
  EXPECT_FALSE(window().Checked());
  EXPECT_THAT(events(), ElementsAre("check on", "check off"));
}

TEST_P(WindowContract, UserEditIsOneChangeEvent) {
  user().UserReplaceText(Field::Celsius, "-");
  user().UserReplaceText(Field::Celsius, "$1F");
  EXPECT_THAT(events(),
              ElementsAre("change celsius_field text=-", "change celsius_field text=$1F"));
}

TEST_P(WindowContract, ShowMessageReturnsAfterTheBoxIsClosed) {
  window().ShowMessage("Fehler beim Abruf der Wetterdaten!");
  EXPECT_THAT(user().ShownMessages(), ElementsAre("Fehler beim Abruf der Wetterdaten!"));
}

}  // namespace
}  // namespace gw::testing
