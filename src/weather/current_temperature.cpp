// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "weather/current_temperature.h"

#include "weather/http_get.h"
#include "weather/listener_check.h"
#include "weather/reply_text.h"
#include "weather/request_url.h"
#include "weather/value_conversion.h"

namespace gw::weather {

// Turns a position into the text of a rounded temperature in one straight pass: build the URL,
// fetch it, take the quoted value after the key from the reply, convert and round it. No state is
// kept between calls. The host defined here also serves as the reference that `options.host` is
// compared with to set `builtInService`.
const char kWeatherHost[] = GRADWANDLER_WEATHER_HOST;

namespace {
constexpr std::string_view kTemperatureKey = "temperature";
}  // namespace

std::optional<std::string> CurrentTemperatureText(std::string_view latitude,
                                                  std::string_view longitude,
                                                  const QueryOptions& options) {
  const std::string url = WeatherUrl(options.host, latitude, longitude);
  const HttpReply reply = HttpGet({.url = url,
                                   .host = options.host,
                                   .connectTimeout = options.connectTimeout,
                                   .totalTimeout = options.totalTimeout,
                                   .maxBodyBytes = options.maxBodyBytes,
                                   .builtInService = options.host == kWeatherHost,
                                   .peerCheck = ServicePeerCheck(options.host),
                                   .whileWaiting = options.whileWaiting});
  // HttpGet throws for statuses outside 200 to 299, so an empty result here means 201 to 299, and
  // the body is not parsed.
  if (reply.status != 200) return std::nullopt;
  const std::string text = ReplyText(reply.body);
  const double value = TextToDouble(QuotedValueAfter(text, kTemperatureKey));
  return std::to_string(RoundHalfEvenToInt64(value));
}

}  // namespace gw::weather
