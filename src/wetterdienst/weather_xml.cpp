// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/weather_xml.h"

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

std::string WeatherXml(PositionKey position, const Observation& observation) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<current>\n";
  xml += "  <position lat=\"" + FormatHundredths(position.latitudeHundredths) + "\" lon=\"" +
         FormatHundredths(position.longitudeHundredths) + "\"/>\n";
  xml += "  <temperature value=\"" + CelsiusText(observation.celsius) + "\" unit=\"celsius\"/>\n";
  // The time passed the reader's check for digits, "-", "T" and ":" only: nothing to escape.
  if (!observation.time.empty()) xml += "  <lastupdate value=\"" + observation.time + "Z\"/>\n";
  xml += std::string("  <credit href=\"") + kCreditLink + "\" license=\"" + kDataLicence + "\">" +
         kCreditText + "</credit>\n</current>\n";
  return xml;
}

}  // namespace gw::wetterdienst
