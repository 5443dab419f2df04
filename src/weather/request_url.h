// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The URL of one weather query, built from the two position fields as the user typed them.
#pragma once

#include <string>
#include <string_view>

namespace gw::weather {

// The text with every byte that cannot stand in an HTTP request target replaced by "%XX"
// (uppercase hex): control bytes 0x00-0x1F (CR and LF among them), space, DEL and bytes from
// 0x80 on. Every other byte stays as typed, "&", "#", "%", "?" and "," included, so the typed
// text keeps its meaning in the URL but can never end the request line or add a header line.
std::string PercentEncodeUnsafe(std::string_view text);

// "http://" host "/data/2.5/weather?lat=" latitude "&lon=" longitude
// "&mode=xml&units=metric&lang=de". The texts are neither trimmed nor validated: an "&" in
// them starts another query item, a "#" starts the fragment. Throws QueryError when host is not
// a plain "host" or "host:port" (empty, or holding a byte that would change the URL's shape).
std::string WeatherUrl(std::string_view host, std::string_view latitude,
                       std::string_view longitude);

// The part of a URL that goes out in a request: everything before the first "#".
std::string_view WithoutFragment(std::string_view url);

}  // namespace gw::weather
