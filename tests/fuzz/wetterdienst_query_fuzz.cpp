// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Any query part a client sends: the parser must give a position within the ranges or a short
// reason of its own (printable ASCII and the "ä" of "Länge": never a client's bytes), never
// crash; an accepted position written out by the service and read again
// must give the same position, so what goes upstream is what was parsed.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_check.h"
#include "wetterdienst/api/position_query.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view query(reinterpret_cast<const char*>(data), size);
  const gw::wetterdienst::ParsedQuery parsed = gw::wetterdienst::ParseWeatherQuery(query);
  if (const auto* bad = std::get_if<gw::wetterdienst::BadQuery>(&parsed)) {
    FUZZ_CHECK(!bad->reason.empty() && bad->reason.size() < 64);
    const std::string_view umlaut = "ä";
    for (std::size_t i = 0; i < bad->reason.size(); ++i) {
      if (bad->reason.compare(i, umlaut.size(), umlaut) == 0) {
        i += umlaut.size() - 1;
        continue;
      }
      FUZZ_CHECK(bad->reason[i] >= 0x20 && bad->reason[i] < 0x7F);
    }
    return 0;
  }
  const auto key = std::get<gw::wetterdienst::PositionKey>(parsed);
  FUZZ_CHECK(key.latitudeHundredths >= -9000 && key.latitudeHundredths <= 9000);
  FUZZ_CHECK(key.longitudeHundredths >= -18000 && key.longitudeHundredths <= 18000);
  const std::string again = "lat=" + gw::wetterdienst::FormatHundredths(key.latitudeHundredths) +
                            "&lon=" + gw::wetterdienst::FormatHundredths(key.longitudeHundredths);
  const gw::wetterdienst::ParsedQuery reparsed = gw::wetterdienst::ParseWeatherQuery(again);
  FUZZ_CHECK(std::holds_alternative<gw::wetterdienst::PositionKey>(reparsed));
  FUZZ_CHECK(std::get<gw::wetterdienst::PositionKey>(reparsed) == key);
  return 0;
}
