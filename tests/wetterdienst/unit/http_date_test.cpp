// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The Date text of the replies: its form, and that the text made once a second is made anew
// for every other second, never one second's text for another.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "wetterdienst/http/http_date.h"

namespace gw::wetterdienst {
namespace {

struct DateCase {
  std::time_t seconds;
  std::string text;
};

TEST(HttpDate, WritesTheDateInTheFormOfRfc9110) {
  for (const DateCase& c : {
           DateCase{0, "Thu, 01 Jan 1970 00:00:00 GMT"},
           DateCase{784111777, "Sun, 06 Nov 1994 08:49:37 GMT"},  // RFC 9110's own example
           DateCase{951868799, "Tue, 29 Feb 2000 23:59:59 GMT"},
           DateCase{1798761600, "Fri, 01 Jan 2027 00:00:00 GMT"},
       }) {
    HttpDate date;
    EXPECT_EQ(date.At(c.seconds), c.text) << c.seconds;
  }
}

TEST(HttpDate, MakesTheTextAnewWhenTheSecondChanges) {
  HttpDate date;
  EXPECT_EQ(date.At(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(date.At(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(date.At(784111778), "Sun, 06 Nov 1994 08:49:38 GMT");
  EXPECT_EQ(date.At(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");  // a clock set back
  EXPECT_EQ(date.At(0), "Thu, 01 Jan 1970 00:00:00 GMT");
}

}  // namespace
}  // namespace gw::wetterdienst
