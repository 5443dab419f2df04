// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Bytes of the Windows code page 1252 as UTF-8.
#include "weather/windows1252.h"

#include <gtest/gtest.h>

#include <string>

namespace gw::weather {
namespace {

TEST(Windows1252ToUtf8, EveryByteIsItsCharacter) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"HTTP/1.1 404 Not Found", "HTTP/1.1 404 Not Found"},
      {"Gr\xF6\xDF"
       "e",
       "Größe"},
      {"\x80 \x85 \x8A \x93x\x94 \x99 \x9F", "€ … Š “x” ™ Ÿ"},
      {"\xA0\xFF", "\u00A0ÿ"},
      // Undefined in the code page: the C1 control of the same number.
      {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Windows1252ToUtf8(c.bytes), c.text) << c.text;
}

}  // namespace
}  // namespace gw::weather
