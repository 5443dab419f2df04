// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/api/position_query.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace gw::wetterdienst {
namespace {

constexpr std::size_t kMaxNumberLength = 32;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Percent-decoding as URIs define it; a "%" without two hex digits after it makes the whole
// item unreadable.
std::optional<std::string> PercentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexDigit(text[i + 1]);
    const int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A decimal number's magnitude cut after the hundredths, and what the cut-off digits mean.
struct Decimal {
  bool negative = false;
  std::int64_t hundredths = 0;    // truncated toward zero; saturated far beyond any coordinate
  bool beyondHundredths = false;  // a non-zero digit was cut off
  bool roundsUp = false;          // the cut-off part is at least half a hundredth
};

// [+-]? digits ([.,] digits)?, or nullopt for any other text.
std::optional<Decimal> ReadDecimal(std::string_view text) {
  Decimal number;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    number.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::size_t i = 0;
  while (i < text.size() && IsDigit(text[i])) ++i;
  const std::string_view whole = text.substr(0, i);
  std::string_view fraction;
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    const std::size_t begin = ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    fraction = text.substr(begin, i - begin);
    if (fraction.empty()) return std::nullopt;
  }
  if (whole.empty() || i != text.size()) return std::nullopt;

  std::int64_t degrees = 0;
  for (const char c : whole) degrees = std::min<std::int64_t>(degrees * 10 + (c - '0'), 1'000'000);
  const auto digit = [&](std::size_t k) -> std::int64_t {
    return k < fraction.size() ? fraction[k] - '0' : 0;
  };
  number.hundredths = degrees * 100 + digit(0) * 10 + digit(1);
  number.roundsUp = digit(2) >= 5;
  number.beyondHundredths =
      fraction.size() > 2 && fraction.substr(2).find_first_not_of('0') != std::string_view::npos;
  return number;
}

// A refusal reaches the user in the program's error box: it names the field as the user knows
// it, not the query's key.
struct Coordinate {
  std::string_view name;
  std::string_view field;
  std::int64_t limitHundredths;
  const char* outOfRange;
};

constexpr Coordinate kLatitude{"lat", "Breite", 9000, "Breite liegt nicht zwischen -90 und 90"};
constexpr Coordinate kLongitude{"lon", "Länge", 18000, "Länge liegt nicht zwischen -180 und 180"};

struct FixedItem {
  std::string_view name;
  std::string_view value;
  const char* wrongValue;
};

constexpr std::array kFixedItems{
    FixedItem{"mode", "xml", "mode kann nur xml sein"},
    FixedItem{"units", "metric", "units kann nur metric sein"},
    FixedItem{"lang", "de", "lang kann nur de sein"},
};

}  // namespace

ParsedQuery ParseWeatherQuery(std::string_view query) {
  std::optional<std::int64_t> latitude;
  std::optional<std::int64_t> longitude;
  std::array<bool, kFixedItems.size()> fixedSeen{};

  // An empty query has no items; otherwise every "&" ends one, so a final "&" leaves an
  // empty, unknown item.
  bool more = !query.empty();
  while (more) {
    const std::size_t end = query.find('&');
    const std::string_view item = query.substr(0, end);
    const std::size_t equals = item.find('=');
    const std::optional<std::string> key = PercentDecoded(item.substr(0, equals));
    const std::optional<std::string> value = PercentDecoded(
        equals == std::string_view::npos ? std::string_view{} : item.substr(equals + 1));
    if (!key || !value) return BadQuery{"Fehlerhafte Prozent-Kodierung in der Anfrage"};

    bool known = false;
    for (const auto* coordinate : {&kLatitude, &kLongitude}) {
      if (*key != coordinate->name) continue;
      known = true;
      std::optional<std::int64_t>& slot = coordinate == &kLatitude ? latitude : longitude;
      if (slot) return BadQuery{std::string(coordinate->field) + " ist mehrfach angegeben"};
      if (value->size() > kMaxNumberLength) {
        return BadQuery{std::string(coordinate->field) + " ist zu lang"};
      }
      const std::optional<Decimal> number = ReadDecimal(*value);
      if (!number) return BadQuery{std::string(coordinate->field) + " ist keine Dezimalzahl"};
      // The range is checked on the number as written, the rounding comes after it.
      if (number->hundredths > coordinate->limitHundredths ||
          (number->hundredths == coordinate->limitHundredths && number->beyondHundredths)) {
        return BadQuery{coordinate->outOfRange};
      }
      const std::int64_t rounded = number->hundredths + (number->roundsUp ? 1 : 0);
      slot = number->negative ? -rounded : rounded;
    }
    for (std::size_t f = 0; f < kFixedItems.size(); ++f) {
      if (*key != kFixedItems[f].name) continue;
      known = true;
      if (fixedSeen[f])
        return BadQuery{std::string(kFixedItems[f].name) + " ist mehrfach angegeben"};
      fixedSeen[f] = true;
      if (*value != kFixedItems[f].value) return BadQuery{kFixedItems[f].wrongValue};
    }
    if (!known) return BadQuery{"Unbekannter Parameter in der Anfrage"};

    more = end != std::string_view::npos;
    if (more) query.remove_prefix(end + 1);
  }

  if (!latitude) return BadQuery{"Breite fehlt"};
  if (!longitude) return BadQuery{"Länge fehlt"};
  return PositionKey{static_cast<std::int32_t>(*latitude), static_cast<std::int32_t>(*longitude)};
}

}  // namespace gw::wetterdienst
