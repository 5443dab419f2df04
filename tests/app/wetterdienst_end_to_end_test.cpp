// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The program and its weather service together: the real window on a real X server (Xvfb, the
// xcb platform) with its weather host set to gradwandler-wetterdienst on loopback, which asks a
// fake Open-Meteo. A click on Button1 brings the upstream's temperature into Edit5, rounded
// half to even; Edit6, Edit7 and the gauges follow. A position the service refuses ends in the
// error box with the service's status line. The BuiltInHost cases use the host the program is
// built with: the service on port 80 of localhost, so they run in a network namespace of their
// own (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/ttgradix.h"
#include "fake_http_server.h"
#include "forecast_body.h"
#include "running_service.h"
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
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    // Error boxes are modal: read and close each as soon as it shows.
    QObject::connect(&boxCloser_, &QTimer::timeout, &window_, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes_.push_back(box->text().toStdString());
        box->accept();
      }
    });
    boxCloser_.start(20);
  }

  // Types into a field as a user does: select all, then key by key.
  void Type(const char* field, const std::string& text) {
    auto* edit = window_.findChild<QLineEdit*>(QString::fromLatin1(field));
    ASSERT_NE(edit, nullptr) << field;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(text));
  }

  void ClickButton1Against(const RunningService& service) {
    weather::QueryOptions options;
    options.host = service.HostAndPort();
    options.totalTimeout = 5s;
    window_.SetWeatherOptions(options);
    auto* button = window_.findChild<QPushButton*>(QStringLiteral("Button1"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }

  std::string Text(const char* field) {
    return window_.findChild<QLineEdit*>(QString::fromLatin1(field))->text().toStdString();
  }

  // The Celsius gauge's bore, `rows` below the row of `celsius`'s column line.
  QRgb BoreBelowLine(int celsius, int rows) {
    return window_.Scene().pixel(159, 15 + 375 - 3 * celsius + rows);
  }

  Ttgradix window_;
  QTimer boxCloser_;
  std::vector<std::string> boxes_;
};

struct ArrivalCase {
  std::string name;
  std::string upstreamTemperature;  // as Open-Meteo writes it
  std::int32_t celsius;
  std::int32_t fahrenheit;
  friend void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }
};

class TemperatureArrives : public EndToEnd, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(TemperatureArrives, InEdit5RoundedHalfToEvenAndEverythingFollows) {
  const ArrivalCase& c = GetParam();
  FakeHttpServer upstream({Reply::Whole(ForecastReply(c.upstreamTemperature))}, 10s);
  wetterdienst::Settings settings = FastSettings(upstream.HostAndPort());
  settings.upstream.timeout = 3s;
  {
    const RunningService service(settings);
    Type("Edit9", "50,833");  // a German decimal comma, as users type it
    ClickButton1Against(service);
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(Text("Edit5"), std::to_string(c.celsius));
  EXPECT_EQ(Text("Edit6"), std::to_string(c.fahrenheit));
  EXPECT_EQ(Text("Edit7"), std::to_string(c.celsius + 273));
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
    Type("Edit9", "95");
    ClickButton1Against(service);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes_.empty(); }, 5000));
  }
  EXPECT_EQ(boxes_.front(), "HTTP/1.1 400 lat liegt nicht zwischen -90 und 90.");
  EXPECT_EQ(Text("Edit5"), "30");
  EXPECT_EQ(Text("Edit6"), "86");
  EXPECT_EQ(Text("Edit7"), "303");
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

  void ClickButton1() {
    auto* button = window_.findChild<QPushButton*>(QStringLiteral("Button1"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }

  static std::vector<boost::asio::ip::tcp::endpoint> Port80() {
    return {{boost::asio::ip::make_address("127.0.0.1"), 80},
            {boost::asio::ip::make_address("::1"), 80}};
  }
};

TEST_F(BuiltInHost, Button1ReachesTheServiceOnPort80OfLocalhost) {
  FakeHttpServer upstream({Reply::Whole(ForecastReply("12.5"))}, 10s);
  {
    const RunningService service(FastSettings(upstream.HostAndPort()), Port80());
    ClickButton1();
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(Text("Edit5"), "12");
  EXPECT_EQ(Text("Edit6"), "54");
  EXPECT_EQ(Text("Edit7"), "285");
  EXPECT_EQ(upstream.Requests().size(), 1U);
}

TEST_F(BuiltInHost, WithoutTheServiceTheErrorBoxSaysSoAndNothingChanges) {
  ClickButton1();
  for (int i = 0; i < 250 && boxes_.empty(); ++i) QTest::qWait(20);
  ASSERT_EQ(boxes_.size(), 1U);
  EXPECT_EQ(boxes_.front(), "Keine Verbindung zu localhost: Verbindung abgelehnt.");
  EXPECT_EQ(Text("Edit5"), "30");
  EXPECT_EQ(Text("Edit6"), "86");
  EXPECT_EQ(Text("Edit7"), "303");
}

}  // namespace
}  // namespace gw::app
