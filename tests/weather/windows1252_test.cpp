// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Bytes of the Windows code page 1252 as UTF-8.
#include "weather/windows1252.h"

#include <gtest/gtest.h>

#include <cstdint>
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

// Every byte's character is one of the code page's, and nothing else is: a round trip over all
// 256 bytes, and characters around the code page's edges.
TEST(IsWindows1252Character, HoldsExactlyTheCodePagesCharacters) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string text = Windows1252ToUtf8(std::string(1, static_cast<char>(byte)));
    char32_t c = static_cast<unsigned char>(text[0]);
    if (text.size() == 2) c = ((c & 0x1FU) << 6U) | (text[1] & 0x3FU);
    if (text.size() == 3) c = ((c & 0x0FU) << 12U) | ((text[1] & 0x3FU) << 6U) | (text[2] & 0x3FU);
    EXPECT_TRUE(IsWindows1252Character(c)) << byte;
  }
  for (const char32_t c : {U'\u0080', U'\u0082', U'\u009F', U'\u0100', U'\u0142', U'\u20AD',
                           U'\u2212', U'\uFFFD', U'\U0001F600'}) {
    EXPECT_FALSE(IsWindows1252Character(c)) << static_cast<std::uint32_t>(c);
  }
}

}  // namespace
}  // namespace gw::weather
