// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/types/refusal_kind.h"

#include <array>

namespace gw::wetterdienst {
namespace {

// Gives each refusal kind its name and status text from one table indexed by the enum's value. A
// value past the table makes at() throw std::out_of_range.
struct KindText {
  const char* name;
  const char* status;
};
// The rows must keep the order of RefusalKind. A missing row would still compile and leave null
// pointers in the last one.
constexpr std::array<KindText, kRefusalKinds> kKindTexts{{
    {"minutely", "429"},
    {"hourly", "429"},
    {"daily", "429"},
    {"concurrent", "429"},
    {"overloaded", "503"},
    {"bad_request", "400"},
    {"unauthorized", "401"},
    {"forbidden", "403"},
    {"other", "other"},
}};

}  // namespace

const char* RefusalKindName(RefusalKind kind) {
  return kKindTexts.at(static_cast<std::size_t>(kind)).name;
}

const char* RefusalKindStatus(RefusalKind kind) {
  return kKindTexts.at(static_cast<std::size_t>(kind)).status;
}

}  // namespace gw::wetterdienst
