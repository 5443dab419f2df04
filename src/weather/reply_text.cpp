// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "weather/reply_text.h"

namespace gw::weather {

std::string ReplyText(std::string_view body) {
  body = body.substr(0, body.find('\0'));
  std::string text;
  // Two spare bytes cover the CR LF added to a last line without a line end.
  text.reserve(body.size() + 2);
  std::size_t begin = 0;
  while (begin < body.size()) {
    const std::size_t end = body.find_first_of("\r\n", begin);
    // On an unterminated last line end is npos, and the huge count makes substr take the rest.
    text.append(body.substr(begin, end - begin));
    text += "\r\n";
    if (end == std::string_view::npos) break;
    begin = end + 1;
    // CR LF is one break, but "a\n\nb" keeps its empty middle line.
    if (body[end] == '\r' && begin < body.size() && body[begin] == '\n') ++begin;
  }
  return text;
}

std::string QuotedValueAfter(std::string_view text, std::string_view key) {
  std::size_t start = text.find(key);
  if (start == std::string_view::npos) start = 0;
  const std::size_t open = text.find('"', start);
  if (open == std::string_view::npos) return {};
  const std::size_t close = text.find('"', open + 1);
  // In a="12" the quotes stand at 2 and 5, so 5 - 2 - 1 = 2 characters are taken.
  return std::string(text.substr(
      open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
}

}  // namespace gw::weather
