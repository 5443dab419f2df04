// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The in-memory window against the window-services contract.
#include <memory>
#include <string>

#include "in_memory_window.h"
#include "window_contract.h"

namespace gw::testing {
namespace {

std::unique_ptr<WindowHarness> MakeInMemoryWindow() {
  return std::make_unique<InMemoryWindow>();
}

INSTANTIATE_TEST_SUITE_P(InMemory, WindowContract, ::testing::Values(&MakeInMemoryWindow),
                         [](const auto&) { return std::string("Window"); });

}  // namespace
}  // namespace gw::testing
