// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "model/edit_value.h"

#include <gtest/gtest.h>

#include <string>

namespace gw {
namespace {

// One text and the number expected from it. All rows go through the same comparison, so a further
// reading rule needs only a further row with its own name.
struct EditValueCase {
  const char* name;
  std::string text;
  std::int32_t expected;
};

class EditValueTest : public ::testing::TestWithParam<EditValueCase> {};

TEST_P(EditValueTest, ReadsTheText) {
  EXPECT_EQ(EditValue(GetParam().text), GetParam().expected);
}

// A minus counts only if the digits run to the end of the text: "-5" gives -5, but "-5x" and "-5 "
// give 5. Digits stop being taken once the value has passed a limit: the eleven nines end at
// 999999999, while 214748364 still takes one more digit, so 2147483648 wraps to the minimum.
// Hexadecimal behaves alike, $10000000F ending at 0x10000000. The minimum is spelled as a
// difference because 2147483648 does not fit a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Texts, EditValueTest,
    ::testing::Values(
        EditValueCase{"Empty", "", 0}, EditValueCase{"LeadingBlank", " 12", 12},
        EditValueCase{"BlanksOnly", "   ", 0}, EditValueCase{"TabIsNoBlank", "\t12", 0},
        EditValueCase{"TrailingLetters", "12abc", 12}, EditValueCase{"Letters", "abc", 0},
        EditValueCase{"DollarHex", "$1F", 31}, EditValueCase{"LowerXHex", "x1F", 31},
        EditValueCase{"UpperXHex", "X1f", 31}, EditValueCase{"ZeroXHex", "0x1f", 31},
        EditValueCase{"ZeroUpperXHex", "0X1F", 31}, EditValueCase{"PrefixAlone", "$", 0},
        EditValueCase{"ZeroXAlone", "0x", 0}, EditValueCase{"BlankThenHex", " $10", 16},
        EditValueCase{"MinusAlone", "-", 0}, EditValueCase{"PlusAlone", "+", 0},
        EditValueCase{"Negative", "-5", -5}, EditValueCase{"Positive", "+5", 5},
        EditValueCase{"NegativeThenLetter", "-5x", 5}, EditValueCase{"NegativeThenBlank", "-5 ", 5},
        EditValueCase{"DecimalPoint", "1.000", 1}, EditValueCase{"NegativeDecimal", "-1.234", 1},
        EditValueCase{"SignedHexIsNoNumber", "-$1F", 0}, EditValueCase{"SignedZeroX", "-0x1F", 0},
        EditValueCase{"LeadingZeros", "0042", 42},
        EditValueCase{"Overlong", "99999999999", 999999999},
        EditValueCase{"WrapsToMinimum", "2147483648", -2147483647 - 1},
        EditValueCase{"NegativeWraps", "-2147483649", 2147483647},
        EditValueCase{"Maximum", "2147483647", 2147483647},
        EditValueCase{"NegativeMaximum", "-2147483648", -2147483647 - 1},
        EditValueCase{"LimitThenDigit", "2147483649", -2147483647},
        EditValueCase{"AllOnesHex", "$FFFFFFFF", -1},
        EditValueCase{"OverlongHex", "$FFFFFFFFF", -1},
        EditValueCase{"HexStopsAfterLimit", "$10000000F", 268435456},
        EditValueCase{"DegreeSignStops", "30°", 30}, EditValueCase{"Umlaut", "ä5", 0},
        EditValueCase{"BlankInside", "8 6", 8}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gw
