// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The Qt window against the window-services contract, acted on through real widget input.
#include <memory>
#include <string>

#include "qt_window_harness.h"
#include "window_contract.h"

namespace gw::testing {
namespace {

std::unique_ptr<WindowHarness> MakeQtWindow() {
  return std::make_unique<QtWindowHarness>();
}

INSTANTIATE_TEST_SUITE_P(Qt, WindowContract, ::testing::Values(&MakeQtWindow),
                         [](const auto&) { return std::string("Window"); });

}  // namespace
}  // namespace gw::testing
