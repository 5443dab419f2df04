// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window at a size other than its design size, as the maximised start gives it: the client
// panel and the paint box grow with the window, the input panel keeps its height of 132 across the
// full width at the bottom, every control keeps its place in the input panel, and the gauges are
// laid out from the paint box's actual size.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "qt_window_harness.h"
#include "scene_places.h"

namespace gw::testing {
namespace {

class GrownWindow : public ::testing::Test {
 protected:
  // The window as Windows maximises it: no fixed size in the way.
  void ResizeTo(QSize size) {
    window_.setMinimumSize(0, 0);
    window_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window_.resize(size);
    ASSERT_EQ(window_.size(), size);
  }
  QRect Geometry(form::Control c) {
    auto* control = harness_.Control(c);
    EXPECT_NE(control, nullptr) << form::Row(c).key;
    return control != nullptr ? control->geometry() : QRect();
  }
  // The colour in the three gauges' bores, `rows` below the column line of `celsius`, in the
  // scene composed for the paint box size `box`.
  std::vector<QRgb> Bores(QSize box, int celsius, int rows) {
    const QImage& scene = window_.Scene();
    EXPECT_EQ(scene.size(), box);
    std::vector<QRgb> colours;
    for (const auto g : {gauge::Gauge::Celsius, gauge::Gauge::Selected, gauge::Gauge::Kelvin}) {
      colours.push_back(ColourBelowColumnLine(scene, g, celsius, rows));
    }
    return colours;
  }

  QtWindowHarness harness_{QtWindowHarness::Routing::Program};
  app::MainWindow& window_ = harness_.Window();
};

TEST_F(GrownWindow, PanelsFollowTheWindowAndTheControlsStayInTheInputPanel) {
  ResizeTo({1600, 1000});
  EXPECT_EQ(Geometry(form::Control::ClientPanel), QRect(0, 0, 1600, 1000));
  EXPECT_EQ(Geometry(form::Control::GaugeArea), QRect(0, 0, 1600, 868));
  EXPECT_EQ(Geometry(form::Control::InputPanel), QRect(0, 868, 1600, 132));
  EXPECT_EQ(Geometry(form::Control::CelsiusField), QRect(112, 16, 73, 26));
  EXPECT_EQ(Geometry(form::Control::ScaleList), QRect(480, 16, 155, 26));
  EXPECT_EQ(Geometry(form::Control::QueryButton), QRect(720, 56, 249, 25));
  EXPECT_EQ(Geometry(form::Control::LatitudeField), QRect(912, 92, 57, 24));
  EXPECT_EQ(Geometry(form::Control::LongitudeLabel).topLeft(), QPoint(656, 96));

  ResizeTo({1018, 761});  // restored: the design again
  EXPECT_EQ(Geometry(form::Control::GaugeArea), QRect(0, 0, 1018, 629));
  EXPECT_EQ(Geometry(form::Control::InputPanel), QRect(0, 629, 1018, 132));
}

TEST_F(GrownWindow, TheGaugesAreLaidOutFromThePaintBoxSize) {
  for (const QSize window : {QSize(1600, 1000), QSize(1280, 987), QSize(1018, 761)}) {
    SCOPED_TRACE(::testing::Message() << window.width() << "x" << window.height());
    ResizeTo(window);
    harness_.UserReplaceText(Field::Celsius, window.width() == 1018 ? "20" : "31");
    const int celsius = window.width() == 1018 ? 20 : 31;
    const QSize box(window.width(), window.height() - 132);
    ASSERT_EQ(window_.Scene().size(), box);
    EXPECT_EQ(Bores(box, celsius, -2),
              (std::vector<QRgb>{qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(255, 255, 255)}));
    EXPECT_EQ(Bores(box, celsius, 3),
              (std::vector<QRgb>{qRgb(255, 0, 0), qRgb(255, 255, 0), qRgb(0, 128, 0)}));
  }
}

}  // namespace
}  // namespace gw::testing
