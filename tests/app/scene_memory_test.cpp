// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window keeps the scene's image only until the paint box has copied it. Whenever it is
// wanted again (Scene(), a paint that composes nothing), it is drawn again from what it was last
// composed from; these tests hold that drawing to the pixels of the composition itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include "app/main_window.h"
#include "app/scene_input.h"
#include "gauge/scene.h"
#include "qt_window_harness.h"

namespace gw::testing {
namespace {

constexpr QSize kPaintBox(1018, 629);

// What the screen shows of the paint box, without asking the window to paint.
QImage ShownScene(const app::MainWindow& window) {
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(window.winId());
  return shot.toImage().copy(QRect(QPoint(0, 0), kPaintBox)).convertToFormat(QImage::Format_RGB32);
}

QImage FreshScene(const app::MainWindow& window) {
  QImage fresh;
  gauge::RenderScene(app::MakeSceneInput(window.State(), window.ItemIndex()), kPaintBox, fresh);
  return fresh;
}

class SceneMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    // A Celsius value and a middle scale other than the start's, by keyboard as a user would.
    auto* celsius = testing::FindControl<QLineEdit>(window_, form::Control::CelsiusField);
    celsius->setFocus();
    celsius->selectAll();
    QTest::keyClicks(celsius, QStringLiteral("57"));
    auto* list = testing::FindControl<QComboBox>(window_, form::Control::ScaleList);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QApplication::processEvents();
    ASSERT_EQ(window_.State().CelsiusValue, 57);
    ASSERT_EQ(window_.ItemIndex(), 1);
  }
  void TearDown() override { window_.SetEventSink(nullptr); }

  app::MainWindow window_;
};

TEST_F(SceneMemory, TheSceneDrawnAgainIsTheOneOnTheScreen) {
  const QImage& scene = window_.Scene();
  ASSERT_EQ(scene.size(), kPaintBox);
  EXPECT_EQ(scene, FreshScene(window_));
  EXPECT_EQ(scene, ShownScene(window_));
}

// A platform paint while nothing composes (no event sink) still shows the last composed scene,
// not an empty paint box.
TEST_F(SceneMemory, APaintWithoutCompositionShowsTheLastScene) {
  const QImage before = ShownScene(window_);
  window_.SetEventSink(nullptr);
  window_.repaint();
  QApplication::processEvents();
  EXPECT_EQ(ShownScene(window_), before);
  EXPECT_EQ(window_.Scene(), before);
}

}  // namespace
}  // namespace gw::testing
