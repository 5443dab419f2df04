// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "control_table.h"

#include <charconv>

namespace gw::app {
namespace {

// The number after `prefix` in `name`, when it is 1 to `count`.
std::optional<int> Ordinal(std::string_view name, std::string_view prefix, int count) {
  if (!name.starts_with(prefix)) return std::nullopt;
  const std::string_view digits = name.substr(prefix.size());
  int n = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  if (n < 1 || n > count) return std::nullopt;
  return n;
}

}  // namespace

std::optional<Field> FieldNamed(std::string_view name) {
  if (const auto n = Ordinal(name, "Edit", kFieldCount)) return static_cast<Field>(*n - 1);
  return std::nullopt;
}

std::optional<Spin> SpinNamed(std::string_view name) {
  if (const auto n = Ordinal(name, "UpDown", kSpinCount)) return static_cast<Spin>(*n - 1);
  return std::nullopt;
}

}  // namespace gw::app
