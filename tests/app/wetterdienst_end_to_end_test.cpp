// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The program and its weather service together: the real window on a real X server (Xvfb, the
// xcb platform) with its weather host set to gradwandler-wetterdienst on loopback, which asks a
// fake Open-Meteo. A click on the query button brings the upstream's temperature into the Celsius
// field, rounded half to even; the scale field, the kelvin field and the gauges follow. A position
// the service refuses ends in the error box with the service's status line. The BuiltInHost cases
// use the host the program is built with: the service on port 80 of localhost, so they run in a
// network namespace of their own (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_window.h"
#include "fake_http_server.h"
#include "forecast_body.h"
#include "qt_window_harness.h"
#include "running_service.h"
#include "scene_places.h"
#include "weather/current_temperature.h"

namespace gw::app {
namespace {

using namespace std::chrono_literals;
using weather::testing::FakeHttpServer;
using weather::testing::Reply;
using wetterdienst::testing::FastSettings;
using wetterdienst::testing::ForecastReply;
using wetterdienst::testing::RunningService;

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "runs on a real X server (ctest starts it under Xvfb)";
    // The harness shows the window and reads and closes each error box as soon as it shows.
  }

  void ClickQueryButtonAgainst(const RunningService& service) {
    weather::QueryOptions options;
    options.host = service.HostAndPort();
    options.totalTimeout = 5s;
    window_.SetWeatherOptions(options);
    auto* button = harness_.Control<QPushButton>(form::Control::QueryButton);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }

  void Type(Field f, std::string_view text) const { harness_.Type(f, text); }
  std::string Text(Field f) const { return harness_.Text(f); }
  std::vector<std::string> Boxes() const { return harness_.ShownMessages(); }

  // The Celsius gauge's bore, `rows` below the row of `celsius`'s column line.
  QRgb BoreBelowLine(int celsius, int rows) {
    return testing::ColourBelowColumnLine(window_.Scene(), gauge::Gauge::Celsius, celsius, rows);
  }

  testing::QtWindowHarness harness_{testing::QtWindowHarness::Routing::Program};
  MainWindow& window_ = harness_.Window();
};

struct ArrivalCase {
  std::string name;
  std::string upstreamTemperature;  // as Open-Meteo writes it
  std::int32_t celsius;
  std::int32_t fahrenheit;
  friend void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }
};

class TemperatureArrives : public EndToEnd, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(TemperatureArrives, InTheCelsiusFieldRoundedHalfToEvenAndEverythingFollows) {
  const ArrivalCase& c = GetParam();
  FakeHttpServer upstream({Reply::Whole(ForecastReply(c.upstreamTemperature))}, 10s);
  wetterdienst::Settings settings = FastSettings(upstream.HostAndPort());
  settings.upstream.timeout = 3s;
  {
    const RunningService service(settings);
    Type(Field::Latitude, "50,833");  // a German decimal comma, as users type it
    ClickQueryButtonAgainst(service);
  }
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
  EXPECT_EQ(Text(Field::Celsius), std::to_string(c.celsius));
  EXPECT_EQ(Text(Field::Scale), std::to_string(c.fahrenheit));
  EXPECT_EQ(Text(Field::Kelvin), std::to_string(c.celsius + 273));
  EXPECT_EQ(window_.State().CelsiusValue, c.celsius);
  EXPECT_EQ(BoreBelowLine(c.celsius, -1), qRgb(255, 255, 255));
  EXPECT_EQ(BoreBelowLine(c.celsius, 5), qRgb(255, 0, 0));
  const auto asked = upstream.Requests();
  ASSERT_EQ(asked.size(), 1U);
  EXPECT_TRUE(asked[0].starts_with(
      "GET /v1/forecast?latitude=50.83&longitude=12.85&current=temperature_2m HTTP/1.1\r\n"))
      << asked[0];
}

INSTANTIATE_TEST_SUITE_P(Upstream, TemperatureArrives,
                         ::testing::Values(ArrivalCase{"TwelveAndAHalf", "12.5", 12, 54},
                                           ArrivalCase{"ThirteenAndAHalf", "13.5", 14, 57},
                                           ArrivalCase{"MinusThreeAndAHalf", "-3.5", -4, 25},
                                           ArrivalCase{"JustBelowZero", "-0.4", 0, 32},
                                           ArrivalCase{"Hot", "41.6", 42, 108}),
                         [](const auto& info) { return info.param.name; });

TEST_F(EndToEnd, APositionOutOfRangeShowsTheServicesStatusLineAndChangesNothing) {
  FakeHttpServer upstream({Reply::Whole(ForecastReply("20"))}, 10s);
  {
    const RunningService service(FastSettings(upstream.HostAndPort()));
    Type(Field::Latitude, "95");
    ClickQueryButtonAgainst(service);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Boxes().empty(); }, 5000));
  }
  EXPECT_EQ(Boxes().front(), "HTTP/1.1 400 Breite liegt nicht zwischen -90 und 90.");
  EXPECT_EQ(Text(Field::Celsius), "30");
  EXPECT_EQ(Text(Field::Scale), "86");
  EXPECT_EQ(Text(Field::Kelvin), "303");
  EXPECT_TRUE(upstream.Requests().empty());
}

// The program as shipped: no host given, so the button asks localhost on port 80, where the
// service listens on both loopback addresses as its socket unit does.
class BuiltInHost : public EndToEnd {
 protected:
  void SetUp() override {
    if (std::string_view(weather::kWeatherHost) != "localhost") {
      GTEST_SKIP() << "built with the weather host " << weather::kWeatherHost;
    }
    EndToEnd::SetUp();
  }

  void ClickQueryButton() {
    auto* button = harness_.Control<QPushButton>(form::Control::QueryButton);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }

  static std::vector<boost::asio::ip::tcp::endpoint> Port80() {
    return {{boost::asio::ip::make_address("127.0.0.1"), 80},
            {boost::asio::ip::make_address("::1"), 80}};
  }
};

TEST_F(BuiltInHost, QueryButtonReachesTheServiceOnPort80OfLocalhost) {
  FakeHttpServer upstream({Reply::Whole(ForecastReply("12.5"))}, 10s);
  {
    const RunningService service(FastSettings(upstream.HostAndPort()), Port80());
    ClickQueryButton();
  }
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
  EXPECT_EQ(Text(Field::Celsius), "12");
  EXPECT_EQ(Text(Field::Scale), "54");
  EXPECT_EQ(Text(Field::Kelvin), "285");
  EXPECT_EQ(upstream.Requests().size(), 1U);
}

TEST_F(BuiltInHost, WithoutTheServiceTheErrorBoxSaysSoAndNothingChanges) {
  ClickQueryButton();
  for (int i = 0; i < 250 && Boxes().empty(); ++i) QTest::qWait(20);
  ASSERT_EQ(Boxes().size(), 1U);
  // Wrapped as the box wraps a long message.
  EXPECT_EQ(Boxes().front(),
            "Der Wetterdienst gradwandler-wetterdienst läuft nicht (keine Verbindung zu "
            "localhost). Er kommt mit dem\nPaket gradwandler-wetterdienst (sudo apt install "
            "gradwandler-wetterdienst); ist es installiert: sudo\nsystemctl start "
            "gradwandler-wetterdienst.socket.");
  EXPECT_EQ(Text(Field::Celsius), "30");
  EXPECT_EQ(Text(Field::Scale), "86");
  EXPECT_EQ(Text(Field::Kelvin), "303");
}

}  // namespace
}  // namespace gw::app
