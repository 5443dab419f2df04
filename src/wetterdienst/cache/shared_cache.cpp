// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/cache/shared_cache.h"

#include <algorithm>
#include <array>
#include <boost/asio/ip/address.hpp>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <stdexcept>

#include "wetterdienst/types/weather_result.h"

namespace gw::wetterdienst {
namespace {

// The whole of `text` as one number: not empty, nothing before or after it.
template <typename Number>
bool ReadWhole(std::string_view text, Number& value) {
  const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && read.ec == std::errc{} && read.ptr == text.data() + text.size();
}

}  // namespace

std::string EncodeSharedValue(const Observation& observation,
                              std::chrono::system_clock::time_point now) {
  std::array<char, 32> digits{};
  const auto written =
      std::to_chars(digits.data(), digits.data() + digits.size(), observation.celsius);
  const auto fetched =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) -
      observation.age;
  std::string text = "2 ";
  text.append(digits.data(), written.ptr);
  text += ' ';
  text += std::to_string(fetched.count());
  text += ' ';
  text += observation.time;
  return text;
}

std::optional<Observation> DecodeSharedValue(std::string_view text,
                                             std::chrono::system_clock::time_point now,
                                             std::chrono::milliseconds oldest) {
  if (!text.starts_with("2 ")) return std::nullopt;
  text.remove_prefix(2);
  // The next word, and the text after its space; nothing without the space.
  const auto word = [&text]() -> std::optional<std::string_view> {
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view found = text.substr(0, space);
    text.remove_prefix(space + 1);
    return found;
  };
  Observation observation;
  const auto celsius = word();
  if (!celsius || !ReadWhole(*celsius, observation.celsius) ||
      !IsPlausibleCelsius(observation.celsius)) {
    return std::nullopt;
  }
  const auto fetched = word();
  std::int64_t fetchedMs = 0;
  if (!fetched || !ReadWhole(*fetched, fetchedMs)) return std::nullopt;
  const std::int64_t nowMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  // Compared as differences of values both in range: a forged fetch time cannot overflow them.
  if (fetchedMs > nowMs + kSharedClockSkew.count() || fetchedMs < nowMs - oldest.count()) {
    return std::nullopt;
  }
  observation.age = std::chrono::milliseconds(std::max<std::int64_t>(0, nowMs - fetchedMs));
  // The time as the reader of Open-Meteo's replies accepts it, or none.
  if (!text.empty() && !IsIsoDateTime(text)) return std::nullopt;
  observation.time = std::string(text);
  return observation;
}

}  // namespace gw::wetterdienst
