// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The button in the real window against a local weather server: the fetched value enters the
// Celsius field, the other fields and the gauges follow; refusals show their boxes and change
// nothing; the wait cursor never outlives the query.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/paint_box.h"
#include "fake_http_server.h"
#include "qt_window_harness.h"
#include "scene_places.h"

namespace gw::testing {
namespace {

using namespace std::chrono_literals;
using weather::testing::FakeHttpServer;
using weather::testing::Reply;

// Content-Length counts the bytes of the body, which is what size() gives; "<x/>" would be
// announced as 4. The empty line after it ends the headers.
std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class WeatherButton : public ::testing::Test {
 protected:
  void ClickAgainst(FakeHttpServer& server) {
    weather::QueryOptions options;
    options.host = server.HostAndPort();
    options.totalTimeout = std::chrono::milliseconds(2000);
    window_.Window().SetWeatherOptions(options);
    auto* button = testing::FindControl<QPushButton>(window_.Window(), form::Control::QueryButton);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  std::string Text(Field f) { return window_.Services().Text(f); }
  // The colour in the Celsius gauge's bore, `rows` below the row of `celsius`'s column line.
  QRgb BoreBelowLine(int celsius, int rows) {
    return ColourBelowColumnLine(window_.Window().Scene(), gauge::Gauge::Celsius, celsius, rows);
  }

  QtWindowHarness window_{QtWindowHarness::Routing::Program};
};

TEST_F(WeatherButton, FetchedValueEntersCelsiusAndEverythingFollows) {
  FakeHttpServer server({Reply::Whole(Ok(R"(<current><temperature value="12.5" min="11" )"
                                         R"(unit="metric"/></current>)"))});
  ClickAgainst(server);
  EXPECT_EQ(Text(Field::Celsius), "12");
  EXPECT_EQ(Text(Field::Scale), "54");
  EXPECT_EQ(Text(Field::Kelvin), "285");
  EXPECT_EQ(window_.Window().State().CelsiusValue, 12);
  EXPECT_EQ(BoreBelowLine(12, -1), qRgb(255, 255, 255));
  EXPECT_EQ(BoreBelowLine(12, 5), qRgb(255, 0, 0));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_TRUE(requests[0].starts_with(
      "GET /data/2.5/weather?lat=50.833&lon=12.85&mode=xml&units=metric&lang=de HTTP/1.1\r\n"));
}

// `reply` holds the raw bytes sent and need not be UTF-8; `boxText` is the UTF-8 text expected on
// screen.
struct RefusalCase {
  const char* name;
  std::string reply;
  std::string boxText;
  QMessageBox::Icon icon;
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class WeatherRefusal : public WeatherButton, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WeatherRefusal, ShowsItsBoxAndKeepsEveryValue) {
  FakeHttpServer server({Reply::Whole(GetParam().reply)});
  ClickAgainst(server);
  ASSERT_TRUE(window_.WaitForBoxes(1));
  EXPECT_EQ(window_.Boxes().front().text, GetParam().boxText);
  EXPECT_EQ(window_.Boxes().front().icon, GetParam().icon);
  EXPECT_FALSE(window_.Boxes().front().waitCursorShown);
  EXPECT_EQ(Text(Field::Celsius), "30");
  EXPECT_EQ(Text(Field::Scale), "86");
  EXPECT_EQ(Text(Field::Kelvin), "303");
  EXPECT_FALSE(window_.Window().State().Updating);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The 204 reply brings a fixed message without an icon; the other two show the status line with a
// full stop added and the critical icon. The last reply has bytes in Windows-1252, such as F6 for
// ö and 80 for €, which must reach the box converted. In these literals a hex escape runs on
// through every following hex digit, so a letter from a to f directly after one would change the
// byte.
INSTANTIATE_TEST_SUITE_P(
    Replies, WeatherRefusal,
    ::testing::Values(RefusalCase{"NoContent", "HTTP/1.1 204 No Content\r\n\r\n",
                                  "Fehler beim Abruf der Wetterdaten!", QMessageBox::NoIcon},
                      RefusalCase{"NotFound", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n",
                                  "HTTP/1.1 404 Not Found.", QMessageBox::Critical},
                      RefusalCase{"ReasonInWindows1252",
                                  "HTTP/1.1 503 Gr\xF6\xDFte St\xF6rung \x80 \x93x\x94\r\n\r\n",
                                  "HTTP/1.1 503 Größte Störung € “x”.", QMessageBox::Critical}),
    [](const auto& info) { return std::string(info.param.name); });

// Passes the events on to the program's handlers and notes whatever reaches them while the query
// button's handler has not yet returned.
class InsideTheQuery final : public WindowEvents {
 public:
  // Keeps a reference, so the handlers passed in must outlive this object.
  explicit InsideTheQuery(WindowEvents& program) : program_(program) {}

  bool running = false;
  bool failNextPaint = false;
  std::vector<std::string> ranInside;
  int paints = 0;

  void FieldChanged(Field f) override { program_.FieldChanged(f); }
  void ScaleListChanged() override { program_.ScaleListChanged(); }
  void CheckBoxToggled() override { program_.CheckBoxToggled(); }
  void ButtonClicked() override {
    running = true;
    program_.ButtonClicked();
    running = false;
  }
  void Activated() override { program_.Activated(); }
  void PaintRequested() override {
    ++paints;
    if (running) ranInside.emplace_back("paint");
    if (std::exchange(failNextPaint, false)) throw std::runtime_error("Bild misslungen");
    program_.PaintRequested();
  }

 private:
  WindowEvents& program_;
};

// While the query runs the window goes on painting, but nothing reaches the handlers: a repaint
// that was due and the error box that a failed paint left for later both wait until the query
// button's handler has returned, and then come.
TEST_F(WeatherButton, NothingReachesTheHandlersBeforeTheQueryReturns) {
  const std::string reply = Ok(R"(<temperature value="12.5"/>)");
  FakeHttpServer server({Reply::Pieces({reply.substr(0, 20), reply.substr(20)}, 200ms)});
  InsideTheQuery probe(window_.Window().ProgramEvents());
  window_.SetEventSink(&probe);
  auto* paintbox = testing::FindControl<app::PaintBox>(window_.Window(), form::Control::GaugeArea);
  ASSERT_NE(paintbox, nullptr);
  // Its error box is due once the paint is over.
  probe.failNextPaint = true;
  paintbox->repaint();
  ASSERT_EQ(probe.paints, 1);
  // Asked for while the query runs.
  QTimer::singleShot(0, paintbox, [paintbox] { paintbox->update(); });
  ClickAgainst(server);
  EXPECT_TRUE(probe.ranInside.empty()) << probe.ranInside.front();
  EXPECT_EQ(Text(Field::Celsius), "12");
  ASSERT_TRUE(window_.WaitForBoxes(1));
  EXPECT_EQ(window_.Boxes().front().text, "Bild misslungen.");
  EXPECT_FALSE(window_.Boxes().front().waitCursorShown) << "the box came inside the query";
  EXPECT_TRUE(QTest::qWaitFor([&] { return probe.paints > 1; }, 2000));
  window_.SetEventSink(nullptr);
}

TEST_F(WeatherButton, GaugesFollowEveryChange) {
  TypeOver(window_.FieldWidget(Field::Celsius), "102");
  EXPECT_EQ(BoreBelowLine(102, -1), qRgb(255, 255, 255));
  EXPECT_EQ(BoreBelowLine(102, 5), qRgb(255, 0, 0));
  TypeOver(window_.FieldWidget(Field::Kelvin), "243");
  EXPECT_EQ(BoreBelowLine(-30, -1), qRgb(255, 255, 255));
  EXPECT_EQ(BoreBelowLine(-30, 5), qRgb(255, 0, 0));
}

}  // namespace
}  // namespace gw::testing
