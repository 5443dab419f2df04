// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A reply body is whatever the server sends. Turning it into lines of text and cutting the value
// out must never crash; the text must be CR LF-terminated lines without a bare CR or LF and
// without a NUL, keeping every other byte; the value must be the first quoted text after the
// key, without a quote, taken from the text itself. The whole path down to the rounded number
// ends in a number or one of the two floating-point errors.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "weather/query_error.h"
#include "weather/reply_text.h"
#include "weather/value_conversion.h"

namespace {

constexpr std::string_view kKey = "temperature";

// The lines of body up to its first NUL, each ended by CR LF; CR LF, a lone CR and a lone LF
// each end one line. A byte-by-byte reading of the rule, independent of the code under test.
std::string ReferenceReplyText(std::string_view body) {
  std::string text;
  std::string line;
  bool open = false;  // a line has begun that no break has ended yet
  for (std::size_t i = 0; i < body.size() && body[i] != '\0'; ++i) {
    const char c = body[i];
    if (c == '\r' || c == '\n') {
      text += line + "\r\n";
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) text += line + "\r\n";
  return text;
}

void CheckReplyText(std::string_view body, const std::string& text) {
  FUZZ_CHECK(text == ReferenceReplyText(body));
  FUZZ_CHECK(text.find('\0') == std::string::npos);
  FUZZ_CHECK(text.empty() || text.ends_with("\r\n"));
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == '\n');
    if (text[i] == '\n') FUZZ_CHECK(i > 0 && text[i - 1] == '\r');
  }
}

// The positions of the quoted value in text, walked as the rule says: from the key's first
// character (or the start when the key is missing) to the next quote, then up to the following
// quote or the end.
std::string ReferenceQuotedValue(std::string_view text, std::string_view key) {
  std::size_t p = 0;
  for (std::size_t i = 0; i + key.size() <= text.size(); ++i) {
    if (text.substr(i, key.size()) == key) {
      p = i;
      break;
    }
  }
  while (p < text.size() && text[p] != '"') ++p;
  if (p >= text.size()) return {};
  std::string value;
  for (++p; p < text.size() && text[p] != '"'; ++p) value += text[p];
  return value;
}

void CheckQuotedValue(std::string_view text, std::string_view key) {
  const std::string value = gw::weather::QuotedValueAfter(text, key);
  FUZZ_CHECK(value.find('"') == std::string::npos);
  FUZZ_CHECK(text.find(value) != std::string_view::npos);
  FUZZ_CHECK(value == ReferenceQuotedValue(text, key));
}

// The handler's own path from the reply text to the whole number.
void CheckValuePath(const std::string& text) {
  try {
    (void)gw::weather::RoundHalfEvenToInt64(
        gw::weather::TextToDouble(gw::weather::QuotedValueAfter(text, kKey)));
  } catch (const gw::weather::QueryError& e) {
    const std::string_view message = e.what();
    FUZZ_CHECK(message == "Floating point overflow" ||
               message == "Invalid floating point operation");
  }
}

}  // namespace

// The first byte picks the key: below 0x80 the handler's own, otherwise a key of up to 15 bytes
// taken from the input, so that keys with quotes, NULs or line breaks are tried as well.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view key = kKey;
  if (!input.empty()) {
    const auto selector = static_cast<unsigned char>(input.front());
    input.remove_prefix(1);
    if (selector >= 0x80) {
      key = input.substr(0, selector % 16);
      input.remove_prefix(key.size());
    }
  }
  const std::string_view body = input;

  const std::string text = gw::weather::ReplyText(body);
  CheckReplyText(body, text);
  CheckQuotedValue(text, key);
  CheckQuotedValue(body, key);  // raw bytes too: NULs and bare line breaks inside the text
  CheckValuePath(text);
  return 0;
}
