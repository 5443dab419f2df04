// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Text that arrives as bytes of the Windows code page 1252 (the reason text of a refused
// reply's status line, for one), turned into the UTF-8 that the program's texts are.
#pragma once

#include <string>
#include <string_view>

namespace gw::weather {

// Every byte becomes the Windows-1252 character it stands for: ASCII stays, 0xA0 to 0xFF are
// Latin-1, 0x80 to 0x9F the code page's own (0x80 is the euro sign); the five bytes the code
// page leaves undefined become the C1 controls of the same number, as Windows maps them.
std::string Windows1252ToUtf8(std::string_view bytes);

// Whether the code page has a byte for the character: the one way back from what
// Windows1252ToUtf8 gives.
bool IsWindows1252Character(char32_t c);

}  // namespace gw::weather
