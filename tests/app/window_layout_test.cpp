// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window at a size other than its design size, as the maximised start gives it: the client
// panel and the paint box grow with the window, Panel2 keeps its height of 132 across the
// full width at the bottom, every control keeps its place in Panel2, and the gauges are laid
// out from the paint box's actual size.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "qt_window_harness.h"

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
  QRect Geometry(const char* name) {
    auto* control = window_.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control != nullptr ? control->geometry() : QRect();
  }
  // The colour in the gauges' bores, `rows` below the column line of `celsius`, for the
  // paint box size `box`: axes at x0, 3 x0 and 5 x0, the 0 °C line at y0 + 375.
  std::vector<QRgb> Bores(QSize box, int celsius, int rows) {
    const int x0 = box.width() / 6 - 10;
    const int y0 = (box.height() - 578) / 2 - 10;
    const int row = y0 + 375 - 3 * celsius + rows;
    const QImage& scene = window_.Scene();
    return {scene.pixel(x0, row), scene.pixel(3 * x0, row), scene.pixel(5 * x0, row)};
  }

  QtWindowHarness harness_{QtWindowHarness::Routing::Program};
  app::Ttgradix& window_ = harness_.Window();
};

TEST_F(GrownWindow, PanelsFollowTheWindowAndTheControlsStayInPanel2) {
  ResizeTo({1600, 1000});
  EXPECT_EQ(Geometry("ClientPanel"), QRect(0, 0, 1600, 1000));
  EXPECT_EQ(Geometry("Paintbox"), QRect(0, 0, 1600, 868));
  EXPECT_EQ(Geometry("Panel2"), QRect(0, 868, 1600, 132));
  EXPECT_EQ(Geometry("Edit5"), QRect(112, 16, 73, 26));
  EXPECT_EQ(Geometry("Combobox1"), QRect(480, 16, 155, 26));
  EXPECT_EQ(Geometry("Button1"), QRect(720, 56, 249, 25));
  EXPECT_EQ(Geometry("Edit9"), QRect(912, 92, 57, 24));
  EXPECT_EQ(Geometry("Label7").topLeft(), QPoint(656, 96));

  ResizeTo({1018, 761});  // restored: the design again
  EXPECT_EQ(Geometry("Paintbox"), QRect(0, 0, 1018, 629));
  EXPECT_EQ(Geometry("Panel2"), QRect(0, 629, 1018, 132));
}

TEST_F(GrownWindow, TheGaugesAreLaidOutFromThePaintBoxSize) {
  for (const QSize window : {QSize(1600, 1000), QSize(1280, 987), QSize(1018, 761)}) {
    SCOPED_TRACE(::testing::Message() << window.width() << "x" << window.height());
    ResizeTo(window);
    harness_.UserReplaceText(Field::Edit5, window.width() == 1018 ? "20" : "31");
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
