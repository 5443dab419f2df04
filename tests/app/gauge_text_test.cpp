// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The gauges' text on the real window follows the screen it is shown on: the palette's
// window-text colour and the screen's logical dots per inch, while the window's own controls
// keep their pixel sizes. ctest runs this at 96 dpi and once more on a 120-dpi screen
// (GW_EXPECTED_DPI).
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPalette>
#include <cstdlib>

#include "app/paint_box.h"
#include "app/scene_input.h"
#include "gauge/scene.h"
#include "qt_window_harness.h"

namespace gw::testing {
namespace {

int ExpectedDpi() {
  const char* dpi = std::getenv("GW_EXPECTED_DPI");
  return dpi != nullptr ? std::atoi(dpi) : 96;
}

TEST(GaugeText, TakesThePalettesTextColourAndTheScreensDotsPerInch) {
  QtWindowHarness harness{QtWindowHarness::Routing::Program};
  app::MainWindow& window = harness.Window();
  constexpr QRgb kNavy = qRgb(0, 0, 128);
  QPalette palette = window.palette();
  palette.setColor(QPalette::WindowText, kNavy);
  window.setPalette(palette);
  harness.UserReplaceText(Field::Celsius, "31");  // composes anew

  auto* paintbox = testing::FindControl<app::PaintBox>(window, form::Control::GaugeArea);
  ASSERT_NE(paintbox, nullptr);
  ASSERT_EQ(paintbox->logicalDpiY(), ExpectedDpi());
  QImage expected;
  gauge::RenderScene(app::MakeSceneInput(window.State(), window.ItemIndex()), paintbox->size(),
                     expected, {.colour = kNavy, .dpi = ExpectedDpi()});
  EXPECT_EQ(window.Scene(), expected);

  // The controls do not scale: their fonts stay at their pixel sizes.
  EXPECT_EQ(harness.FieldWidget(Field::Celsius)->font().pixelSize(), 16);
  EXPECT_EQ(harness.FieldWidget(Field::Celsius)->height(), 26);
  EXPECT_EQ(harness.FieldWidget(Field::CustomBoiling)->font().pixelSize(), 13);
}

}  // namespace
}  // namespace gw::testing
