// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's boxes stand in the middle of the screen on a desktop with a window manager, at
// a screen setting of 144 dots per inch, while every core of the machine is busy: ctest starts
// this on_desktop.sh --dpi 144, and the test keeps the cores busy itself. Where a box stands is
// read from the X server, as the window manager left it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/message_boxes.h"

namespace gw::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The eleven boxes share one deadline for being activated and placed: alone, each wait's own
// bound times eleven would outlast the test's ctest time-out (tests/app/CMakeLists.txt). A box
// normally takes a fraction of a second, under load a few.
constexpr auto kAllBoxes = std::chrono::seconds(50);

// What is left of `deadline`, at most `bound`, in QTest's milliseconds; at least 1.
int Within(Clock::time_point deadline, std::chrono::milliseconds bound) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp(left, std::chrono::milliseconds(1), bound).count());
}

// Busy threads, one per core, for as long as they live.
class BusyCores {
 public:
  BusyCores() {
    for (unsigned i = 0; i < std::max(2U, std::thread::hardware_concurrency()); ++i) {
      threads_.emplace_back([this] {
        while (!stop_.load(std::memory_order_relaxed)) {
        }
      });
    }
  }
  ~BusyCores() {
    stop_ = true;
    for (auto& thread : threads_) thread.join();
  }
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// The X server's view of a window (xwininfo) and of its frame (xprop): where the frame stands.
QRect FrameOnTheServer(WId window) {
  QProcess xwininfo;
  xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
  // Both tools answer at once; the bounds only keep a hung X server from hanging the test.
  xwininfo.waitForFinished(5000);
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  for (const QString& line : QString::fromLatin1(xwininfo.readAllStandardOutput()).split('\n')) {
    const QString name = line.section(':', 0, 0).trimmed();
    const int value = line.section(':', 1).trimmed().toInt();
    if (name == "Absolute upper-left X") x = value;
    if (name == "Absolute upper-left Y") y = value;
    if (name == "Width") width = value;
    if (name == "Height") height = value;
  }
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                        QStringLiteral("_NET_FRAME_EXTENTS")});
  xprop.waitForFinished(5000);
  // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
  const QStringList extents =
      QString::fromLatin1(xprop.readAllStandardOutput()).section('=', 1).split(',');
  if (extents.size() != 4) return {x, y, width, height};
  const int left = extents[0].trimmed().toInt();
  const int right = extents[1].trimmed().toInt();
  const int top = extents[2].trimmed().toInt();
  const int bottom = extents[3].trimmed().toInt();
  return {x - left, y - top, width + left + right, height + top + bottom};
}

TEST(MessageBoxPlacement, BoxesStandInTheMiddleUnderLoad) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
      << "runs on a real X server with a window manager (ctest starts it in on_desktop.sh)";
  app::MainWindow window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const QRect screen = window.screen()->geometry();
  std::vector<std::string> misplaced;
  const BusyCores busy;
  const Clock::time_point deadline = Clock::now() + kAllBoxes;
  for (int i = 0; i < 11; ++i) {
    if (Clock::now() >= deadline) {
      misplaced.push_back("out of time before box " + std::to_string(i + 1));
      break;
    }
    QTimer::singleShot(0, &window, [&] {
      // Runs inside the box's own event loop: waits for the box as the window manager shows
      // it, then for it to stand in the middle.
      // The box is modal from its show, before its event loop runs this: at once.
      const bool shown =
          QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 10000);
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!shown || box == nullptr) {
        misplaced.emplace_back("no box");
        return;
      }
      if (!QTest::qWaitForWindowActive(box, Within(deadline, std::chrono::seconds(10)))) {
        misplaced.emplace_back("never active");
      }
      QRect frame;
      const bool centred = QTest::qWaitFor(
          [&] {
            frame = FrameOnTheServer(box->winId());
            return std::abs(frame.center().x() - screen.center().x()) <= 1 &&
                   std::abs(frame.center().y() - screen.center().y()) <= 1;
          },
          Within(deadline, std::chrono::seconds(5)));
      if (!centred) {
        misplaced.push_back(std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
                            std::to_string(frame.width()) + "x" + std::to_string(frame.height()));
      }
      box->accept();
    });
    if (i % 2 == 0) {
      app::ShowMessageBox(&window,
                          QStringLiteral("Siede- und Schmelztemperatur müssen verschieden sein"));
    } else {
      app::ShowErrorBox(&window, "Keine Verbindung zu localhost: Verbindung abgelehnt");
    }
  }
  EXPECT_TRUE(misplaced.empty()) << misplaced.size() << " of 11 boxes off the middle, first at "
                                 << misplaced.front();
}

}  // namespace
}  // namespace gw::testing
