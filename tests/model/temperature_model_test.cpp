// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The linked fields and the user-defined scale, driven through the in-memory window as a user
// would drive the real one.
#include "model/temperature_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "in_memory_window.h"
#include "model/handler_routing.h"

namespace gw {
namespace {

using ::testing::ElementsAre;
using testing::InMemoryWindow;
using ::testing::IsEmpty;
using Strings = std::vector<std::string>;

// Runs the model and its router on an in-memory window: a user action on the window raises an
// event, the router hands it to the model, and the model writes back into the same window, whose
// log the tests compare. Tests start at 30 °C, 86 °F and 303 K with an empty log.
class LinkedFields : public ::testing::Test {
 protected:
  // Activated() brings the model to its start state, and ClearLog() then drops the entries this
  // made, so log comparisons and counts cover just what the test itself does.
  LinkedFields() : model_(window_), router_(model_) {
    window_.SetEventSink(&router_);
    router_.Activated();
    window_.ClearLog();
  }

  // Replaces the whole text as one edit. Text equal to the current one raises no event, so a test
  // has to type something different from what the field shows.
  void Type(Field f, std::string_view text) { window_.UserReplaceText(f, text); }
  [[nodiscard]] std::string Text(Field f) const { return window_.Text(f); }
  [[nodiscard]] const ModelState& State() const { return model_.State(); }
  // Counts the "compose" entries since the last ClearLog(), so a test that clears the log midway
  // starts counting from zero again.
  [[nodiscard]] int Redraws() const { return window_.Count("compose"); }

  void ExpectFields(const char* celsius, const char* scale, const char* kelvin) const {
    EXPECT_EQ(Text(Field::Celsius), celsius);
    EXPECT_EQ(Text(Field::Scale), scale);
    EXPECT_EQ(Text(Field::Kelvin), kelvin);
  }
  // What must hold after a completed update: the guard is released and kelvin is exactly Celsius
  // plus 273. Before SetStartState() both values are 0, so this does not hold for a fresh model.
  void ExpectRestingState() const {
    EXPECT_FALSE(State().Updating);
    EXPECT_EQ(State().KelvinValue, State().CelsiusValue + 273);
  }
  // Compares min and max as set, not as low and high, because a scale that runs downward has min
  // above max.
  void ExpectSpin2(std::int16_t min, std::int16_t max) const {
    const SpinSettings spin = window_.SpinState(Spin::Scale);
    EXPECT_EQ(spin.min, min);
    EXPECT_EQ(spin.max, max);
  }
  // Fills both points before toggling, since the definition is read at the moment of the toggle.
  // The box must be unchecked beforehand; on a checked box the same call would uncheck it.
  void DefineCustomScale(const char* boiling, const char* melting) {
    window_.SetText(Field::CustomBoiling, boiling);
    window_.SetText(Field::CustomMelting, melting);
    window_.UserToggleCheckBox();
  }

  // Declaration order matters: the model is built on the window and the router on the model, and
  // they are destroyed in reverse.
  InMemoryWindow window_;
  TemperatureModel model_;
  HandlerRouting router_;
};

// Uses a window of its own without an event sink, because the fixture's model has already been
// activated. The log holds the list selection alone: the field texts already match 30, 86 and 303
// and are not written.
TEST_F(LinkedFields, ActivationSetsTheStartStateWithoutWritingOrDrawing) {
  InMemoryWindow fresh;
  TemperatureModel freshModel(fresh);
  EXPECT_EQ(freshModel.State().CelsiusValue, 0);
  EXPECT_EQ(freshModel.State().KelvinValue, 0);
  EXPECT_FALSE(freshModel.State().Updating);
  freshModel.SetStartState();
  EXPECT_THAT(fresh.log, ElementsAre("index=0"));
  EXPECT_EQ(fresh.ListText(), "°Fahrenheit");
  EXPECT_EQ(freshModel.State().CelsiusValue, 30);
  EXPECT_EQ(freshModel.State().ScaleValue, 86);
  EXPECT_EQ(freshModel.State().KelvinValue, 303);
}

// The log fixes the order of the writes. 31 °C is 87.8 °F, shown as 88, and each write raises its
// change event at once, before the next field is written.
TEST_F(LinkedFields, CelsiusWritesScaleThenKelvinThenRedrawsOnce) {
  Type(Field::Celsius, "31");
  EXPECT_THAT(window_.log, ElementsAre("celsius_field=31", "change celsius_field", "scale_field=88",
                                       "change scale_field", "kelvin_field=304",
                                       "change kelvin_field", "compose", "present"));
  ExpectRestingState();
}

// 87 °F is 30.56 °C, which rounds to 31. Converting that back would give 88 and overwrite what the
// user typed, so the source field must stay out of the update.
TEST_F(LinkedFields, ScaleWritesCelsiusThenKelvin) {
  Type(Field::Scale, "87");
  EXPECT_THAT(window_.log, ElementsAre("scale_field=87", "change scale_field", "celsius_field=31",
                                       "change celsius_field", "kelvin_field=304",
                                       "change kelvin_field", "compose", "present"));
  EXPECT_EQ(State().ScaleValue, 87);  // not recomputed from 31 °C (which would be 88)
  ExpectRestingState();
}

// Kelvin goes through Celsius: 304 - 273 = 31, and the scale value then follows from 31 as if it
// had been typed there.
TEST_F(LinkedFields, KelvinWritesCelsiusThenScale) {
  Type(Field::Kelvin, "304");
  EXPECT_THAT(window_.log, ElementsAre("kelvin_field=304", "change kelvin_field",
                                       "celsius_field=31", "change celsius_field", "scale_field=88",
                                       "change scale_field", "compose", "present"));
  ExpectRestingState();
}

TEST_F(LinkedFields, NestedChangeEventsAreDroppedForGood) {
  Type(Field::Celsius, "50");
  // Three change events, one accepted: the nested ones neither convert nor redraw.
  EXPECT_EQ(window_.Count("change scale_field") + window_.Count("change kelvin_field"), 2);
  EXPECT_EQ(Redraws(), 1);
  ExpectFields("50", "122", "323");
}

// One typed text with the three texts and two model values expected afterwards. Texts and values
// are kept apart because the typed field keeps its text even where the model holds the number to a
// range. The name becomes part of the test name, so it must be unique and alphanumeric.
struct TypingCase {
  const char* name;
  Field field;
  const char* text;
  const char* celsius;
  const char* scale;
  const char* kelvin;
  std::int32_t celsiusValue;
  std::int32_t scaleValue;
};

class Typing : public LinkedFields, public ::testing::WithParamInterface<TypingCase> {};

// The one expected redraw shows that the two fields written in response did not start updates of
// their own.
TEST_P(Typing, FollowsAndKeepsTheTypedText) {
  const TypingCase& c = GetParam();
  Type(c.field, c.text);
  ExpectFields(c.celsius, c.scale, c.kelvin);
  EXPECT_EQ(State().CelsiusValue, c.celsiusValue);
  EXPECT_EQ(State().ScaleValue, c.scaleValue);
  EXPECT_EQ(Redraws(), 1);
  ExpectRestingState();
}

// Typed Celsius is held to -32..102: "150" counts as 102, which gives 215.6, so 216 °F, and 375 K.
// Text without a number counts as 0. 2147483648, one above the 32-bit maximum, ends at the low
// end, the longer 99999999999 at the top. A typed -31 °F is held to -30, which is -34.4 °C: the
// derived Celsius value may leave the range that typed Celsius is held to. Kelvin is held to
// 243..373, so "abc" gives -30 °C.
INSTANTIATE_TEST_SUITE_P(
    Fahrenheit, Typing,
    ::testing::Values(
        TypingCase{"CelsiusAboveRange", Field::Celsius, "150", "150", "216", "375", 102, 216},
        TypingCase{"CelsiusBelowRange", Field::Celsius, "-40", "-40", "-26", "241", -32, -26},
        TypingCase{"CelsiusMinusAlone", Field::Celsius, "-", "-", "32", "273", 0, 32},
        TypingCase{"CelsiusLetters", Field::Celsius, "abc", "abc", "32", "273", 0, 32},
        TypingCase{"CelsiusHex", Field::Celsius, "$1F", "$1F", "88", "304", 31, 88},
        TypingCase{"CelsiusOverlong", Field::Celsius, "99999999999", "99999999999", "216", "375",
                   102, 216},
        TypingCase{"CelsiusWrapsNegative", Field::Celsius, "2147483648", "2147483648", "-26", "241",
                   -32, -26},
        TypingCase{"ScaleAboveRange", Field::Scale, "300", "100", "300", "373", 100, 212},
        TypingCase{"ScaleBelowRange", Field::Scale, "-31", "-34", "-31", "239", -34, -30},
        TypingCase{"ScaleNoTie", Field::Scale, "87", "31", "87", "304", 31, 87},
        TypingCase{"KelvinBelowRange", Field::Kelvin, "abc", "-30", "-22", "abc", -30, -22},
        TypingCase{"KelvinAboveRange", Field::Kelvin, "400", "100", "212", "400", 100, 212}),
    [](const auto& info) { return std::string(info.param.name); });

// "30" is already in the field at the start, so neither a write nor a change event may be logged.
TEST_F(LinkedFields, EqualTextRaisesNothing) {
  window_.SetText(Field::Celsius, "30");
  EXPECT_THAT(window_.log, IsEmpty());
}

// The step writes 304 into the field and from there takes the same path as typing.
TEST_F(LinkedFields, SpinStepOfKelvin) {
  window_.UserSpinClick(Spin::Kelvin, StepDirection::Up);
  ExpectFields("31", "88", "304");
  EXPECT_EQ(Redraws(), 1);
}

// 86 steps to 87, and the value stays 87 although the 31 °C derived from it would convert to 88.
TEST_F(LinkedFields, SpinStepOfTheScaleField) {
  window_.UserSpinKey(Spin::Scale, StepDirection::Up);
  ExpectFields("31", "87", "304");
  EXPECT_EQ(State().ScaleValue, 87);
}

// The range is set before the position because the window holds a position to the current range.
// Setting the position also writes the field; that change event arrives during the update and is
// dropped, so Celsius and kelvin are not recalculated from the rounded 24.
TEST_F(LinkedFields, SelectingAScaleSetsRangeAndValueButNotCelsiusOrKelvin) {
  window_.UserSelectItem(kReaumur);
  EXPECT_THAT(window_.log, ElementsAre("index=1", "scale_spin.min=-24", "scale_spin.max=80",
                                       "scale_spin.position=24", "scale_field=24",
                                       "change scale_field", "compose", "present"));
  EXPECT_EQ(State().ScaleValue, 24);
  ExpectFields("30", "24", "303");
  ExpectRestingState();
}

// 102 °C is 216 °F, above the spin's end of 212. The spin writes its held position into the field,
// while the model keeps 216; reading the field back would lose the difference.
TEST_F(LinkedFields, SelectionAtTheTopKeepsTheFullValueWhileTheSpinHoldsItsEnd) {
  Type(Field::Celsius, "102");
  window_.UserSelectItem(kReaumur);
  window_.UserSelectItem(kFahrenheit);
  EXPECT_EQ(State().ScaleValue, 216);
  EXPECT_EQ(window_.SpinState(Spin::Scale).position, 212);
  EXPECT_EQ(Text(Field::Scale), "212");
}

// Goes from the last fixed scale to the first, so each selection changes the item, including the
// return to Fahrenheit, and each one redraws once.
TEST_F(LinkedFields, EverySelectionSetsItsScaleRange) {
  const std::int16_t ranges[][2] = {{-30, 212}, {-24, 80}, {0, 195}, {-8, 60}};
  for (int i = 3; i >= 0; --i) {
    SCOPED_TRACE(window_.ItemText(i));
    window_.UserSelectItem(i);
    ExpectSpin2(ranges[i][0], ranges[i][1]);
  }
  EXPECT_EQ(Redraws(), 4);
}

// Text that matches no entry leaves the index at -1. Without a scale there is nothing to convert
// with, so Celsius and kelvin still follow each other while the scale value is just carried along.
TEST_F(LinkedFields, TypedListTextMeansNoSecondScale) {
  Type(Field::Scale, "87");
  window_.UserTypeInList("°K");
  EXPECT_EQ(window_.ItemIndex(), -1);
  EXPECT_EQ(Redraws(), 2);  // the list's own change redraws too
  window_.ClearLog();

  Type(Field::Celsius, "40");  // the scale field gets the unchanged ScaleValue
  ExpectFields("40", "87", "313");
  EXPECT_EQ(State().ScaleValue, 87);

  Type(Field::Scale, "5000");  // stored unheld; Celsius and kelvin stay
  EXPECT_EQ(State().ScaleValue, 5000);
  EXPECT_EQ(State().CelsiusValue, 40);
  ExpectFields("40", "5000", "313");
  EXPECT_EQ(Redraws(), 2);
  ExpectRestingState();
}

// An exception from the redraw skips the release of the guard. Until a redraw completes, the field
// shows the new text but the model ignores its change event: here it stays at 40 while the field
// says 50.
TEST_F(LinkedFields, AFailingRedrawLeavesTheGuardSetUntilTheNextCompleteRedraw) {
  window_.onCompose = [] { throw std::runtime_error("Zu wenig Speicher"); };
  EXPECT_THROW(Type(Field::Celsius, "40"), std::runtime_error);
  EXPECT_TRUE(State().Updating);

  window_.onCompose = nullptr;
  Type(Field::Celsius, "50");  // dropped by the guard
  EXPECT_EQ(State().CelsiusValue, 40);

  router_.PaintRequested();  // a repaint of the window ends it
  EXPECT_FALSE(State().Updating);
  Type(Field::Celsius, "60");
  ExpectFields("60", "140", "333");
}

// The user-defined scale.

TEST_F(LinkedFields, CheckingWithTheStartTextsAddsTheScale) {
  // The start texts give boiling 42 and melting -14, a span of 56 for 100 °C. The low end belongs
  // to -32 °C: -14 - 0.32 * 56 = -31.92, so -32. At 30 °C the value is -14 + 16.8 = 2.8, so 3.
  window_.UserToggleCheckBox();
  EXPECT_EQ(window_.ItemCount(), 5);
  EXPECT_EQ(window_.ItemText(4), "°Quarn");
  EXPECT_EQ(State().CustomName, "°Quarn");
  EXPECT_EQ(State().CustomSymbol, "°Q");
  EXPECT_EQ(State().CustomBoiling, 42);
  EXPECT_EQ(State().CustomMelting, -14);
  EXPECT_EQ(window_.ItemIndex(), kFahrenheit);
  EXPECT_EQ(Redraws(), 0);  // takes effect on selection
  ExpectSpin2(-30, 212);

  window_.UserSelectItem(kCustomScale);
  ExpectSpin2(-32, 42);
  EXPECT_EQ(State().ScaleValue, 3);
  ExpectFields("30", "3", "303");
  EXPECT_EQ(HeadText(window_.ItemIndex(), State().CustomSymbol), "°Q");

  // (7 + 14) / 56 * 100 is exactly 37.5, and the tie goes to the even 38. Kelvin is taken from the
  // rounded 38, hence 311.
  Type(Field::Scale, "7");  // a tie: 37.5 °C
  ExpectFields("38", "7", "311");
}

// Edits after the check change neither the stored points nor the list entry, even when the scale
// is selected later.
TEST_F(LinkedFields, DefinitionIsACopyTakenWhenChecking) {
  window_.UserToggleCheckBox();
  window_.SetText(Field::CustomBoiling, "100");
  window_.SetText(Field::CustomName, "°Anders");
  window_.UserSelectItem(kCustomScale);
  EXPECT_EQ(State().CustomBoiling, 42);
  EXPECT_EQ(window_.ItemText(4), "°Quarn");
}

// The typed points and the texts shown afterwards, which differ where a point was held or read as
// a number.
struct RefusedCase {
  const char* name;
  const char* boiling;
  const char* melting;
  const char* shownBoiling;
  const char* shownMelting;
};

class RefusedDefinition : public LinkedFields, public ::testing::WithParamInterface<RefusedCase> {};

// The comparison uses the values after reading and holding, not the typed texts, and both fields
// are rewritten with those values. The box stays checked without a fifth entry, a state that
// unchecking has to cope with.
TEST_P(RefusedDefinition, ShowsTheMessageAndKeepsFourEntries) {
  const RefusedCase& c = GetParam();
  DefineCustomScale(c.boiling, c.melting);
  EXPECT_THAT(window_.ShownMessages(),
              ElementsAre("Siede- und Schmelztemperatur müssen verschieden sein"));
  EXPECT_EQ(window_.ItemCount(), 4);
  EXPECT_TRUE(window_.Checked());
  EXPECT_EQ(Text(Field::CustomBoiling), c.shownBoiling);
  EXPECT_EQ(Text(Field::CustomMelting), c.shownMelting);
  EXPECT_EQ(State().CustomBoiling, State().CustomMelting);  // stored all the same
}

// 40000 is held to 32000 and so meets the other point; "$10" is hexadecimal 16; text without a
// number counts as 0.
INSTANTIATE_TEST_SUITE_P(
    Points, RefusedDefinition,
    ::testing::Values(RefusedCase{"HeldEqual", "40000", "32000", "32000", "32000"},
                      RefusedCase{"BothLetters", "abc", " 0", "0", "0"},
                      RefusedCase{"HexAndDecimal", "$10", "16", "16", "16"},
                      RefusedCase{"BothLow", "-99999", "-32000", "-32000", "-32000"}),
    [](const auto& info) { return std::string(info.param.name); });

// With boiling 0 and melting 100 the value is 100 minus Celsius: 132 at -32 °C, 70 at 30 °C. Typed
// values are held between 0 and 132 although min is the larger end, so 200 becomes 132 and -5
// becomes 0.
TEST_F(LinkedFields, DownwardScaleHasAReversedSpinRange) {
  DefineCustomScale("0", "100");
  ASSERT_EQ(window_.ItemCount(), 5);
  window_.UserSelectItem(kCustomScale);
  ExpectSpin2(132, 0);
  EXPECT_EQ(State().ScaleValue, 70);

  Type(Field::Scale, "200");
  EXPECT_EQ(State().ScaleValue, 132);
  EXPECT_EQ(Text(Field::Celsius), "-32");
  Type(Field::Scale, "-5");
  EXPECT_EQ(Text(Field::Celsius), "100");

  Type(Field::Scale, "50");
  window_.UserSpinClick(Spin::Scale, StepDirection::Up);  // toward Max: downward in value
  ExpectFields("51", "49", "324");
}

// The selection moves to Fahrenheit before the entry is deleted; deleting the selected entry would
// leave the index at -1. The scale value is then recalculated from the unchanged 30 °C.
TEST_F(LinkedFields, UncheckingWhileTheScaleIsSelectedReturnsToFahrenheit) {
  window_.UserToggleCheckBox();
  window_.UserSelectItem(kCustomScale);
  window_.ClearLog();
  window_.UserToggleCheckBox();
  EXPECT_THAT(window_.log,
              ElementsAre("index=0", "delete=4", "scale_spin.min=-30", "scale_spin.max=212",
                          "scale_spin.position=86", "scale_field=86", "change scale_field",
                          "compose", "present"));
  EXPECT_EQ(window_.ItemCount(), 4);
  EXPECT_EQ(State().ScaleValue, 86);
  ExpectRestingState();
}

// With only the four fixed entries there is no index 4 to delete, but the unchecking still redraws
// once.
TEST_F(LinkedFields, UncheckingAfterARefusedCheckRemovesNothing) {
  DefineCustomScale("5", "5");
  window_.ClearLog();
  window_.UserToggleCheckBox();
  EXPECT_EQ(window_.Count("delete=4"), 0);
  EXPECT_EQ(window_.ItemIndex(), kFahrenheit);
  EXPECT_EQ(Redraws(), 1);
  EXPECT_EQ(window_.ItemCount(), 4);
}

// An empty name is accepted and gives an entry with empty text.
TEST_F(LinkedFields, CheckingAgainAppendsAnew) {
  window_.UserToggleCheckBox();
  window_.UserToggleCheckBox();
  window_.SetText(Field::CustomName, "");
  window_.UserToggleCheckBox();
  EXPECT_EQ(window_.ItemCount(), 5);
  EXPECT_EQ(window_.ItemText(4), "");
}

// The existing entry is renamed instead of a sixth item being appended, and the spin gets the new
// low end at once: 0 - 0.32 * 1000 = -320.
TEST_F(LinkedFields, RedefiningTheSelectedScaleMovesTheSpinRangeAtOnce) {
  // Reaching "checked with five entries" needs a check without the click handler, as a
  // program-driven toggle would do.
  window_.UserToggleCheckBox();
  window_.UserSelectItem(kCustomScale);
  window_.SetText(Field::CustomBoiling, "1000");
  window_.SetText(Field::CustomMelting, "0");
  window_.SetText(Field::CustomName, "°Neu");
  model_.ApplyCustomScale();
  EXPECT_EQ(window_.ItemCount(), 5);
  EXPECT_EQ(window_.ItemText(4), "°Neu");
  ExpectSpin2(-320, 1000);
}

// The low end is 2 * -0.32 = -0.64, rounded to -1, so -1 is accepted as typed. One unit is 50 °C
// here, and the derived -50 °C is not held to -32.
TEST_F(LinkedFields, NarrowScaleReachesFarBelowTheCelsiusRange) {
  DefineCustomScale("2", "0");
  window_.UserSelectItem(kCustomScale);
  Type(Field::Scale, "-1");
  ExpectFields("-50", "-1", "223");
  ExpectRestingState();
}

// A wide scale leaves the spin controls' 16-bit range: the spin gets clamped values while
// ScaleValue and the texts the model writes itself keep the full value.
TEST_F(LinkedFields, WideScaleClampsOnlyTheSpinControl) {
  // The span is 64000, so -32 °C is -32000 - 20480 = -52480, below the 16-bit minimum, and 30 °C
  // is -32000 + 19200 = -12800.
  DefineCustomScale("32000", "-32000");
  window_.UserSelectItem(kCustomScale);
  ExpectSpin2(-32768, 32000);
  EXPECT_EQ(State().ScaleValue, -12800);
  EXPECT_EQ(Text(Field::Scale), "-12800");

  Type(Field::Celsius, "-32");
  EXPECT_EQ(State().ScaleValue, -52480);
  EXPECT_EQ(Text(Field::Scale), "-52480");

  Type(Field::Scale, "-52480");  // typed values are held in L..B, not in the spin's range
  EXPECT_EQ(State().ScaleValue, -52480);
  EXPECT_EQ(Text(Field::Celsius), "-32");

  Type(Field::Celsius, "102");
  // Selecting the already selected entry again raises the list event, which sends 33280 through
  // the spin and so puts its end into the field.
  window_.UserSelectItem(kCustomScale);
  EXPECT_EQ(State().ScaleValue, 33280);
  EXPECT_EQ(Text(Field::Scale), "32000");  // the spin holds its end, like Fahrenheit at 102 °C
  ExpectRestingState();
}

// Here min belongs to 52480, the value at -32 °C, and is clamped to 32767. Typing Celsius writes
// the scale text directly, so the field still shows 52480.
TEST_F(LinkedFields, WideDownwardScaleClampsTheSpinMinimum) {
  DefineCustomScale("-32000", "32000");
  window_.UserSelectItem(kCustomScale);
  ExpectSpin2(32767, -32000);
  Type(Field::Celsius, "-32");
  EXPECT_EQ(Text(Field::Scale), "52480");
}

// The query button with a stand-in for the weather service: what the handler asks and what it does
// with each kind of answer.
class WeatherButton : public LinkedFields {
 protected:
  // Puts a second router on the same model and makes it the window's sink in place of the
  // fixture's. The fake query records its arguments before it fails or answers, so failing calls
  // are recorded too.
  WeatherButton() {
    routedWeather_.emplace(model_, [this](std::string_view latitude, std::string_view longitude) {
      asked_.push_back(std::string(latitude) + "|" + std::string(longitude));
      if (failure_) throw std::runtime_error(*failure_);
      return answer_;
    });
    window_.SetEventSink(&*routedWeather_);
  }

  std::optional<HandlerRouting> routedWeather_;
  Strings asked_;
  std::optional<std::string> answer_;
  std::optional<std::string> failure_;
};

// The coordinates reach the query exactly as typed, with comma, leading space and "&" unchanged.
// The answer takes the path of typed Celsius: 12 °C is 53.6, so 54 °F, and 285 K.
TEST_F(WeatherButton, AsksForLatitudeThenLongitudeAndEntersTheAnswerAsCelsius) {
  window_.SetText(Field::Latitude, "50,833");
  window_.SetText(Field::Longitude, " 12.85&x=1");
  answer_ = "12";
  routedWeather_->ButtonClicked();
  EXPECT_THAT(asked_, ElementsAre("50,833| 12.85&x=1"));
  ExpectFields("12", "54", "285");
  EXPECT_EQ(Redraws(), 1);
  ExpectRestingState();
}

// answer_ is left unset, which stands for a reply without a temperature; this is reported by
// message, not by exception.
TEST_F(WeatherButton, AnAnswerWithoutTemperatureShowsTheMessageAndChangesNothing) {
  routedWeather_->ButtonClicked();
  EXPECT_THAT(window_.ShownMessages(), ElementsAre(kFetchFailedMessage));
  ExpectFields("30", "86", "303");
  EXPECT_EQ(Redraws(), 0);
}

// The exception passes through the handler to its caller, and no field has been written by then.
TEST_F(WeatherButton, AFailingQueryLeavesEveryFieldAndShowsNothingItself) {
  failure_ = "Keine Verbindung zu wetter.example";
  EXPECT_THROW(routedWeather_->ButtonClicked(), std::runtime_error);
  ExpectFields("30", "86", "303");
  EXPECT_THAT(window_.ShownMessages(), IsEmpty());
  ExpectRestingState();
}

TEST(ClampToSpinTest, ClampsIntoSixteenBits) {
  EXPECT_EQ(ClampToSpin(-52480), -32768);
  EXPECT_EQ(ClampToSpin(52480), 32767);
  EXPECT_EQ(ClampToSpin(-32000), -32000);
}

}  // namespace
}  // namespace gw
