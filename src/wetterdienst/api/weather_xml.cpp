// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/api/weather_xml.h"

#include <array>
#include <charconv>
#include <system_error>

namespace gw::wetterdienst {

std::string CelsiusText(double celsius) {
  if (celsius == 0.0) celsius = 0.0;  // no "-0"
  // Wide enough for the plain form of any double up to 10^3, the smallest subnormal included
  // (0. and 323 zeros before its digits).
  std::array<char, 400> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), celsius,
                              std::chars_format::fixed);
  if (result.ec != std::errc{}) {
    // Larger values never pass the plausibility check; should one come, the exponent form is
    // still read exactly by the program.
    result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), celsius);
  }
  return {buffer.data(), result.ptr};
}

std::string XmlEscaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        escaped += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
        break;
    }
  }
  return escaped;
}

std::string WeatherXml(PositionKey position, const Observation& observation) {
  // Appended piece by piece: GCC 12 at -O3 (the Windows build) takes " " + std::string for an
  // overlapping copy and warns (-Wrestrict) where there is none.
  const auto attribute = [](std::string_view name, std::string_view value) {
    std::string text(1, ' ');
    text.append(name);
    text.append("=\"");
    text.append(XmlEscaped(value));
    text.push_back('"');
    return text;
  };
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<current>\n";
  xml += "  <position" + attribute("lat", FormatHundredths(position.latitudeHundredths)) +
         attribute("lon", FormatHundredths(position.longitudeHundredths)) + "/>\n";
  xml += "  <temperature" + attribute("value", CelsiusText(observation.celsius)) +
         attribute("unit", "celsius") + "/>\n";
  if (!observation.time.empty()) {
    xml += "  <lastupdate" + attribute("value", observation.time + "Z") + "/>\n";
  }
  xml += "  <credit" + attribute("href", kCreditLink) + attribute("license", kDataLicence) + ">" +
         XmlEscaped(kCreditText) + "</credit>\n</current>\n";
  return xml;
}

}  // namespace gw::wetterdienst
