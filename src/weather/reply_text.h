// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// From the reply body to the value text. The reply is not parsed as XML: the value is the first
// double-quoted text after a key, which is all the service's reply format needs.
#pragma once

#include <string>
#include <string_view>

namespace gw::weather {

// The body as lines of text: a NUL byte ends it; it is split into lines at CR, at LF and at
// CR LF; each line is followed by CR LF. A body that is not empty (before any NUL) gives a text
// that ends with CR LF; an empty body gives the empty text. Bytes are kept as they are.
std::string ReplyText(std::string_view body);

// The first double-quoted text at or after the first occurrence of key in text (byte for byte,
// case-sensitive), or after the start of text when key does not occur. Without a closing quote
// the value runs to the end of text; without any quote it is empty.
std::string QuotedValueAfter(std::string_view text, std::string_view key);

}  // namespace gw::weather
