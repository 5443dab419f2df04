// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A site's weather service's reply, read.
//
// Reading the answer of a site's weather service (--site-service) to a desktop's service: the
// XML that weather_xml.h writes, or the site's refusal. The site is another machine on the
// network, so its answer is read as strictly as Open-Meteo's: bounded in size, depth and
// element count, no document type, no comments, no entities beyond XML's five (nothing is ever
// expanded), and the value passes the same checks (forecast_reply.h) before it is served.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

#include "wetterdienst/types/position.h"
#include "wetterdienst/types/weather_result.h"
#include "wetterdienst/upstream/upstream_client.h"

namespace gw::wetterdienst {

// Far more than the site ever writes (a few hundred bytes).
inline constexpr std::size_t kMaxSiteReplyBytes = std::size_t{16} * 1024;
// The longest wait a site may ask for: its budget's longest window.
inline constexpr std::chrono::seconds kLongestSiteRetry{86'400};

// The seconds of a Retry-After field in its delay form (digits only; the site writes no dates),
// clamped to 1 .. kLongestSiteRetry; nullopt for anything else.
[[nodiscard]] std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view field);

// The site's 200 body for the position asked: its temperature as an Observation (with the
// time of lastupdate, without its "Z"), or a Fault of kind kBadGateway naming what is wrong,
// also when the answer is for another position.
[[nodiscard]] WeatherResult ReadSiteXml(std::string_view body, PositionKey asked);

// The site's whole answer: 200 → ReadSiteXml; 503 and 429 → kSiteBusy with the site's
// Retry-After (1 s without one: the program's own rate is this service's, so a 429 of the
// site's becomes a 503 here); 504 and time-outs → kTimeout; everything else → kBadGateway.
[[nodiscard]] WeatherResult ReadSiteAnswer(const UpstreamResponse& response, PositionKey asked);

}  // namespace gw::wetterdienst
