// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "weather/request_url.h"

#include <algorithm>

#include "weather/query_error.h"

namespace gw::weather {
namespace {

bool IsUnsafeInTarget(unsigned char byte) {
  return byte <= 0x20 || byte >= 0x7F;
}

// A host that would add a path, query, fragment or user part to the URL, or could not go into
// the Host header line, is a build or test mistake; it must not reach the network.
bool IsPlainHost(std::string_view host) {
  return !host.empty() && std::ranges::none_of(host, [](char c) {
    return IsUnsafeInTarget(static_cast<unsigned char>(c)) || c == '/' || c == '?' || c == '#' ||
           c == '@' || c == '\\';
  });
}

}  // namespace

std::string PercentEncodeUnsafe(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnsafeInTarget(byte)) {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    } else {
      encoded += c;
    }
  }
  return encoded;
}

std::string WeatherUrl(std::string_view host, std::string_view latitude,
                       std::string_view longitude) {
  if (!IsPlainHost(host)) {
    throw QueryError("Ungültiger Servername für den Wetterdienst: \"" + PercentEncodeUnsafe(host) +
                     "\"");
  }
  std::string url = "http://";
  url += host;
  url += "/data/2.5/weather?lat=";
  url += PercentEncodeUnsafe(latitude);
  url += "&lon=";
  url += PercentEncodeUnsafe(longitude);
  url += "&mode=xml&units=metric&lang=de";
  return url;
}

std::string_view WithoutFragment(std::string_view url) {
  return url.substr(0, url.find('#'));
}

}  // namespace gw::weather
