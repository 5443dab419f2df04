// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// From the reply body to the value text.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "weather/reply_text.h"

namespace gw::weather {
namespace {

// Checks the two text steps between a reply body and the value: ReplyText turns raw bytes into
// lines that end in CR LF, and QuotedValueAfter picks a quoted text that follows a key. Each
// function has its own table of inputs and exact outputs. The two are called separately, so a
// failure points to one step, and no state passes between cases.
struct ReplyTextCase {
  std::string name;
  std::string body;
  std::string expected;
  friend void PrintTo(const ReplyTextCase& c, std::ostream* os) { *os << c.name; }
};

class ReplyTextTest : public ::testing::TestWithParam<ReplyTextCase> {};

TEST_P(ReplyTextTest, SplitsLinesAndEndsEachWithCrLf) {
  EXPECT_EQ(ReplyText(GetParam().body), GetParam().expected);
}

// CR, LF and CR LF each count as one break: "a\r\r\nb" is a CR and then a CR LF, which leaves one
// empty line, and LF CR is two breaks. A last line without a break still gets one, but an empty
// body gets none. The NUL cases pass a length because a plain literal would stop at the NUL. The
// 0xB0 literal is split because "\xB0C" would be read as one longer hex escape.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ReplyTextTest,
    ::testing::Values(ReplyTextCase{"Empty", "", ""}, ReplyTextCase{"OneLine", "abc", "abc\r\n"},
                      ReplyTextCase{"Lf", "a\nb", "a\r\nb\r\n"},
                      ReplyTextCase{"CrLf", "a\r\nb\r\n", "a\r\nb\r\n"},
                      ReplyTextCase{"Cr", "a\rb", "a\r\nb\r\n"},
                      ReplyTextCase{"LfCrIsTwoBreaks", "a\n\rb", "a\r\n\r\nb\r\n"},
                      ReplyTextCase{"EmptyLinesKept", "a\r\r\nb", "a\r\n\r\nb\r\n"},
                      ReplyTextCase{"OnlyABreak", "\n", "\r\n"},
                      ReplyTextCase{"NulEndsText", std::string("a\0\"1\"", 5), "a\r\n"},
                      ReplyTextCase{"LeadingNul", std::string("\0abc", 4), ""},
                      ReplyTextCase{"BytesKept",
                                    "\xB0"
                                    "C\t\xFF",
                                    "\xB0"
                                    "C\t\xFF\r\n"}),
    [](const auto& info) { return info.param.name; });

struct QuotedValueCase {
  std::string name;
  std::string text;
  std::string expected;
  friend void PrintTo(const QuotedValueCase& c, std::ostream* os) { *os << c.name; }
};

class QuotedValueAfterTest : public ::testing::TestWithParam<QuotedValueCase> {};

// The key is the same for the whole table, so the cases vary only the text around it.
TEST_P(QuotedValueAfterTest, TakesTheFirstQuotedTextAfterTheKey) {
  EXPECT_EQ(QuotedValueAfter(GetParam().text, "temperature"), GetParam().expected);
}

// A missing key is no error: the search then starts at the beginning and finds the "1.0" of the
// XML declaration. Once the key is found, quotes before it do not count, so a="5" yields nothing.
// An empty pair of quotes is a result, and the later "7" is not tried. Without a closing quote the
// rest of the text is taken, line end included.
INSTANTIATE_TEST_SUITE_P(
    Texts, QuotedValueAfterTest,
    ::testing::Values(
        QuotedValueCase{"ServiceReply",
                        "<?xml version=\"1.0\"?>\r\n<current><city id=\"2939951\"/>"
                        "<temperature value=\"12.5\" min=\"11\" unit=\"celsius\"/>\r\n",
                        "12.5"},
        QuotedValueCase{"KeyMissingScansFromStart", "<?xml version=\"1.0\"?><t value=\"3\"/>",
                        "1.0"},
        QuotedValueCase{"FirstOccurrenceCounts", "temperature=\"1\" temperature=\"2\"", "1"},
        QuotedValueCase{"KeyIsCaseSensitive", "Temperature=\"1\" temperature=\"2\"", "2"},
        QuotedValueCase{"NoQuoteAfterKey", "a=\"5\" temperature\r\n", ""},
        QuotedValueCase{"NoQuoteAtAll", "no quotes\r\n", ""},
        QuotedValueCase{"EmptyQuotes", "temperature value=\"\" x=\"7\"", ""},
        QuotedValueCase{"UnclosedRunsToEnd", "temperature value=\"12.5\r\n", "12.5\r\n"},
        QuotedValueCase{"Empty", "", ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gw::weather
