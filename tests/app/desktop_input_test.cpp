// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real window on a desktop (Xvfb with openbox, the xcb platform; ctest starts it through
// on_desktop.sh), worked with a real pointer and keyboard (xdotool), so that Qt's own handling
// of spontaneous input (focus on wheel turns, input that waits in the queue while the UI
// thread is blocked) takes part as it does for a user.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "fake_http_server.h"
#include "qt_window_harness.h"
#include "x_client.h"

namespace gw::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using weather::testing::FakeHttpServer;
using weather::testing::Reply;

// One run of an X tool (xdotool, xmodmap); true when it succeeded. Safe on any thread: it only
// talks to the X server, never to the window's objects. The tool runs in the UTF-8 locale
// whatever the test's own: xdotool turns the text it types into key symbols through the
// locale's character set, and under the C locale (no LANG at all) refuses every character beyond
// ASCII ("Invalid multi-byte sequence"). The window under test keeps the caller's locale.
bool RunXTool(const QString& program, const QStringList& arguments) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  QProcess tool;
  tool.setProcessEnvironment(environment);
  tool.setProcessChannelMode(QProcess::ForwardedChannels);
  tool.start(program, arguments);
  return tool.waitForFinished(-1) && tool.exitStatus() == QProcess::NormalExit &&
         tool.exitCode() == 0;
}

bool Xdotool(const QStringList& arguments) {
  return RunXTool(QStringLiteral("xdotool"), arguments);
}

// Waits, off the window's thread, until the fake server has read `count` requests: then the
// query button's handler is blocked inside its request. False when that has not happened in
// 20 s.
bool ServerHasRead(const FakeHttpServer& server, std::size_t count) {
  const auto deadline = Clock::now() + 20s;
  while (server.RequestsReceived() < count) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Passes every event on to the program's handlers and notes what would run inside the query
// button's handler other than its own write of the Celsius field, and when each query ended.
class QueryProbe final : public WindowEvents {
 public:
  explicit QueryProbe(WindowEvents& program) : program_(program) {}

  std::vector<std::string> nested;
  std::vector<Clock::time_point> queryEnds;

  void FieldChanged(Field f) override { program_.FieldChanged(f); }
  void ScaleListChanged() override {
    Note("list");
    program_.ScaleListChanged();
  }
  void CheckBoxToggled() override {
    Note("check");
    program_.CheckBoxToggled();
  }
  void ButtonClicked() override {
    Note("button");
    inQuery_ = true;
    // Also when the query fails: its error box comes once the handler has ended.
    const struct End {
      QueryProbe& probe;
      ~End() {
        probe.inQuery_ = false;
        probe.queryEnds.push_back(Clock::now());
      }
    } end{*this};
    program_.ButtonClicked();
  }
  void Activated() override {
    Note("activate");
    program_.Activated();
  }
  void PaintRequested() override {
    Note("paint");
    program_.PaintRequested();
  }

 private:
  void Note(const char* event) {
    if (inQuery_) nested.emplace_back(event);
  }

  WindowEvents& program_;
  bool inQuery_ = false;
};

std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The header at once, the body with the temperature only after `delay`.
Reply SlowTemperature(const char* value, std::chrono::milliseconds delay) {
  const std::string body =
      std::string(R"(<current><temperature value=")") + value + R"("/></current>)";
  const std::string whole = Ok(body);
  const std::size_t header = whole.size() - body.size();
  return Reply::Pieces({whole.substr(0, header), body}, delay);
}

// The header at once, the body with the temperature only once the test calls Release().
Reply HeldTemperature(const char* value) {
  const std::string body =
      std::string(R"(<current><temperature value=")") + value + R"("/></current>)";
  const std::string whole = Ok(body);
  const std::size_t header = whole.size() - body.size();
  return Reply::UntilReleased(whole.substr(0, header), body);
}

// How long the desktop waits for the window, in a query that waits for the test itself: the
// waits of one case together stay well inside the query's time-out (UseServer).
constexpr auto kPatience = 5s;

class OnTheDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "runs on a real X server with a window manager (ctest starts it in on_desktop.sh)";
    // A box that should not come is recorded and closed by the harness, so a failure cannot
    // hang the test.
    harness_.SetEventSink(&probe_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  template <typename Widget = QWidget>
  Widget* Control(form::Control c) {
    auto* control = harness_.Control<Widget>(c);
    EXPECT_NE(control, nullptr) << form::Row(c).key;
    return control;
  }
  // The pointer to the middle of a control, as xdotool arguments.
  QStringList PointerTo(form::Control c) {
    QWidget* control = Control(c);
    const QPoint at = control->mapToGlobal(control->rect().center());
    return {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
            QString::number(at.y())};
  }
  QStringList ClickOn(form::Control c) {
    return PointerTo(c) << QStringLiteral("click") << QStringLiteral("1");
  }
  // The same from the screen's corner: a pointer that is there already (from the case before)
  // would keep mousemove --sync waiting for a move.
  QStringList ClickAfreshOn(form::Control c) {
    return QStringList{QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}
           << ClickOn(c);
  }
  // A click on the up arrow of a spin control.
  QStringList ClickOnUpArrow(form::Control spin) {
    auto* arrow = Control(spin)->findChild<QWidget*>(QStringLiteral("Up"));
    EXPECT_NE(arrow, nullptr) << form::Row(spin).key;
    const QPoint at = arrow->mapToGlobal(arrow->rect().center());
    return {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
            QString::number(at.y()),     QStringLiteral("click"),  QStringLiteral("1")};
  }
  // The window as the X server knows it.
  xcb_window_t XWindow() { return static_cast<xcb_window_t>(window_.winId()); }
  std::string Text(Field f) const { return harness_.Text(f); }
  std::string ListText() const { return harness_.ListText(); }
  std::vector<std::string> Boxes() const { return harness_.ShownMessages(); }
  void UseServer(const FakeHttpServer& server) {
    weather::QueryOptions options;
    options.host = server.HostAndPort();
    options.totalTimeout = 15s;
    window_.SetWeatherOptions(options);
  }

  testing::QtWindowHarness harness_{testing::QtWindowHarness::Routing::Program};
  app::MainWindow& window_ = harness_.Window();
  QueryProbe probe_{window_.ProgramEvents()};
};

TEST_F(OnTheDesktop, AWheelTurnOverTheListLeavesTheFocusInTheField) {
  ASSERT_TRUE(Xdotool(ClickOn(form::Control::CelsiusField)
                      << QStringLiteral("key") << QStringLiteral("ctrl+a")));
  ASSERT_TRUE(Xdotool(PointerTo(form::Control::ScaleList)
                      << QStringLiteral("click") << QStringLiteral("4") << QStringLiteral("click")
                      << QStringLiteral("5")));
  ASSERT_TRUE(Xdotool({QStringLiteral("type"), QStringLiteral("7")}));
  // The "7" lands in the Celsius field or, with the fault, in the list's text.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Text(Field::Celsius) != "30" || ListText() != "°Fahrenheit"; }, 5000));
  EXPECT_EQ(QApplication::focusWidget(), Control(form::Control::CelsiusField));
  EXPECT_EQ(Text(Field::Celsius), "7");
  EXPECT_EQ(Text(Field::Scale), "45");
  EXPECT_EQ(Text(Field::Kelvin), "280");
  EXPECT_EQ(ListText(), "°Fahrenheit");
  EXPECT_EQ(window_.ItemIndex(), 0);
}

// At the start the list has the focus and its text "°Fahrenheit" is selected, as a Windows
// combo box selects it: typing replaces it.
TEST_F(OnTheDesktop, TheListsTextIsSelectedAtTheStart) {
  ASSERT_EQ(QApplication::focusWidget(), Control(form::Control::ScaleList));
  EXPECT_EQ(Control<QComboBox>(form::Control::ScaleList)->lineEdit()->selectedText(),
            QStringLiteral("°Fahrenheit"));
  ASSERT_TRUE(Xdotool({QStringLiteral("type"), QStringLiteral("x")}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return ListText() == "x"; }, 5000)) << ListText();
}

// The symbol field takes two characters of the Windows code page 1252, as typed on a real
// keyboard: a letter outside the code page and an emoji are refused, the euro sign goes in, and
// a third character finds no room.
TEST_F(OnTheDesktop, TheSymbolFieldTakesTwoCharactersOfItsCodePage) {
  ASSERT_TRUE(Xdotool(ClickOn(form::Control::CustomSymbolField)
                      << QStringLiteral("key") << QStringLiteral("ctrl+a")));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return QApplication::focusWidget() == Control(form::Control::CustomSymbolField); }));
  // Keys of their own for the characters the test keyboard lacks: xdotool would map each one
  // to a spare key for its moment, and the window, which reads its input only after the last
  // call, would read them all through the last mapping.
  ASSERT_TRUE(RunXTool(QStringLiteral("xmodmap"),
                       {QStringLiteral("-e"), QStringLiteral("keycode 200 = lstroke"),
                        QStringLiteral("-e"), QStringLiteral("keycode 201 = EuroSign"),
                        QStringLiteral("-e"), QStringLiteral("keycode 202 = U1F600")}));
  ASSERT_TRUE(Xdotool({QStringLiteral("type"), QStringLiteral("ł😀€x€")}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Text(Field::CustomSymbol) == "€x"; }, 5000))
      << Text(Field::CustomSymbol);
}

// Alt with a letter, on a real keyboard, types nothing into the field that has the focus:
// Qt's line edits on X11 would take the letter, as Windows' edit controls do not.
TEST_F(OnTheDesktop, AltWithALetterTypesNothing) {
  ASSERT_TRUE(Xdotool(ClickOn(form::Control::CelsiusField)
                      << QStringLiteral("key") << QStringLiteral("ctrl+a")));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return QApplication::focusWidget() == Control(form::Control::CelsiusField); }));
  ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("alt+e"), QStringLiteral("alt+k"),
                       QStringLiteral("7")}));
  // The "7" after them shows that the keys have been read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Text(Field::Celsius) != "30"; }, 5000));
  EXPECT_EQ(Text(Field::Celsius), "7");
  EXPECT_EQ(Text(Field::Scale), "45");
  EXPECT_EQ(Text(Field::Kelvin), "280");
}

// A click on a spin arrow moves the focus into its field first, as the up-down control does,
// and selects the field's text once the button is up: the next Up key steps that field, and
// typing replaces its value.
TEST_F(OnTheDesktop, AnArrowClickMovesTheFocusIntoItsField) {
  ASSERT_TRUE(Xdotool(ClickOn(form::Control::LatitudeField)));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return QApplication::focusWidget() == Control(form::Control::LatitudeField); }));
  ASSERT_TRUE(Xdotool(ClickOnUpArrow(form::Control::CelsiusSpin)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Text(Field::Celsius) == "31"; }, 5000));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return QApplication::focusWidget() == Control(form::Control::CelsiusField); }));
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return Control<QLineEdit>(form::Control::CelsiusField)->selectedText() == QStringLiteral("31");
  }));
  ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("Up")}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Text(Field::Celsius) == "32"; }, 5000));
  EXPECT_EQ(Text(Field::Latitude), "50.833") << "the key reached the latitude field";
}

// Input given while a slow reply keeps the UI thread blocked waits in the queue and is handled,
// in order, once the query button's handler has returned: the fetched value first, then the click
// into the kelvin field and the keys typed there.
TEST_F(OnTheDesktop, InputGivenDuringTheQueryIsHandledAfterItInOrder) {
  FakeHttpServer server({SlowTemperature("12.5", 3000ms)}, 20s);
  UseServer(server);
  std::atomic<bool> injected{false};
  Clock::time_point injectedAt;
  std::thread user([&] {
    if (!Xdotool(ClickOn(form::Control::QueryButton))) return;
    if (!ServerHasRead(server, 1)) return;
    if (!Xdotool(ClickOn(form::Control::KelvinField)
                 << QStringLiteral("key") << QStringLiteral("ctrl+a") << QStringLiteral("type")
                 << QStringLiteral("300"))) {
      return;
    }
    injectedAt = Clock::now();
    injected = true;
  });
  const bool done = QTest::qWaitFor([&] { return Text(Field::Kelvin) == "300"; }, 10000);
  user.join();
  ASSERT_TRUE(injected);
  ASSERT_EQ(probe_.queryEnds.size(), 1U);
  ASSERT_LT(injectedAt, probe_.queryEnds.front()) << "the input came after the query";
  EXPECT_TRUE(done);
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
  EXPECT_TRUE(probe_.nested.empty()) << probe_.nested.front();
  EXPECT_EQ(server.Requests().size(), 1U);
  // 12 from the reply, then 300 K typed: 27 °C, 81 °F.
  EXPECT_EQ(Text(Field::Kelvin), "300");
  EXPECT_EQ(Text(Field::Celsius), "27");
  EXPECT_EQ(Text(Field::Scale), "81");
  EXPECT_EQ(QApplication::focusWidget(), Control(form::Control::KelvinField));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A second click on the query button during a query is a second query, started after the first
// ended.
TEST_F(OnTheDesktop, ASecondClickDuringTheQueryQueriesAgainAfterwards) {
  FakeHttpServer server({SlowTemperature("12.5", 2000ms), SlowTemperature("20.5", 200ms)}, 20s);
  UseServer(server);
  std::atomic<bool> clicked{false};
  Clock::time_point clickedAt;
  std::thread user([&] {
    if (!Xdotool(ClickOn(form::Control::QueryButton)) || !ServerHasRead(server, 1)) return;
    // The pointer is still there (moving it to where it is would wait for a move forever).
    if (!Xdotool({QStringLiteral("click"), QStringLiteral("1")})) return;
    clickedAt = Clock::now();
    clicked = true;
  });
  const bool done = QTest::qWaitFor([&] { return probe_.queryEnds.size() == 2; }, 10000);
  user.join();
  ASSERT_TRUE(clicked);
  ASSERT_FALSE(probe_.queryEnds.empty());
  ASSERT_LT(clickedAt, probe_.queryEnds.front()) << "the second click came after the query";
  EXPECT_TRUE(done);
  EXPECT_TRUE(probe_.nested.empty()) << probe_.nested.front();
  EXPECT_EQ(server.Requests().size(), 2U);
  EXPECT_EQ(Text(Field::Celsius), "20");
  EXPECT_EQ(Text(Field::Kelvin), "293");
}

// While the query waits for its reply, the window answers the desktop's ping and draws itself
// again when uncovered, so the desktop never takes it for hung; nothing reaches a handler
// meanwhile, and the value comes as before.
TEST_F(OnTheDesktop, TheWindowAnswersAPingAndRedrawsItselfDuringTheQuery) {
  FakeHttpServer server({HeldTemperature("12.5")}, 60s);
  UseServer(server);
  const QStringList click = ClickAfreshOn(form::Control::QueryButton);
  const xcb_window_t window = XWindow();
  std::atomic<bool> inQuery{false};
  std::atomic<bool> answered{false};
  std::atomic<bool> covered{false};
  std::atomic<bool> redrawn{false};
  std::thread desktop([&] {
    XClient x;
    if (x.Connected() && Xdotool(click) && ServerHasRead(server, 1)) {
      inQuery = true;
      answered = x.Ping(window, kPatience);
      covered = x.CoverAndUncover(window);
      redrawn = covered && x.RedrawnWithin(window, kPatience);
    }
    server.Release();
  });
  const bool done = QTest::qWaitFor([&] { return probe_.queryEnds.size() == 1; }, 30000);
  desktop.join();
  ASSERT_TRUE(inQuery) << "the query did not start";
  EXPECT_TRUE(answered) << "no answer to the ping while the query ran";
  EXPECT_TRUE(covered) << "the cover did not show";
  EXPECT_TRUE(redrawn) << "the window stayed covered while the query ran";
  EXPECT_TRUE(done);
  EXPECT_TRUE(probe_.nested.empty()) << probe_.nested.front();
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
  EXPECT_EQ(Text(Field::Celsius), "12");
  EXPECT_EQ(Text(Field::Kelvin), "285");
}

struct CloseCase {
  const char* name;
  Reply reply;
  std::string celsius;             // the Celsius field once the query is over
  std::vector<std::string> boxes;  // the boxes the query showed
  friend void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
};

class CloseDuringTheQuery : public OnTheDesktop, public ::testing::WithParamInterface<CloseCase> {};

// Alt+F4 while the query runs: the window manager asks the window to close and pings it, the
// window answers the ping at once and closes when the query is over, with what the query
// brought in place: the fetched value, or the error box the user has seen.
TEST_P(CloseDuringTheQuery, ClosesTheWindowWhenTheQueryIsOver) {
  const CloseCase& c = GetParam();
  FakeHttpServer server({c.reply}, 60s);
  UseServer(server);
  const QStringList click = ClickAfreshOn(form::Control::QueryButton);
  const xcb_window_t window = XWindow();
  Clock::time_point hiddenAt;
  std::vector<std::string> boxesWhenHidden;
  QObject::connect(window_.windowHandle(), &QWindow::visibleChanged, &window_, [&](bool visible) {
    if (visible) return;
    hiddenAt = Clock::now();
    boxesWhenHidden = Boxes();
  });
  std::atomic<bool> inQuery{false};
  std::atomic<bool> answered{false};
  std::thread desktop([&] {
    XClient x;
    if (x.Connected() && Xdotool(click) && ServerHasRead(server, 1) &&
        Xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")})) {
      inQuery = true;
      // openbox sends the close request and then pings the window to see that it is alive.
      answered = x.AnswerSeen(window, kPatience);
    }
    server.Release();
  });
  const bool closed = QTest::qWaitFor([&] { return !window_.isVisible(); }, 30000);
  desktop.join();
  ASSERT_TRUE(inQuery) << "the query did not start";
  EXPECT_TRUE(answered) << "no answer to the window manager's ping while the query ran";
  ASSERT_TRUE(closed) << "the window is still open";
  ASSERT_EQ(probe_.queryEnds.size(), 1U);
  EXPECT_LT(probe_.queryEnds.front(), hiddenAt) << "closed before the query was over";
  EXPECT_EQ(boxesWhenHidden, c.boxes) << "closed before the query's box was over";
  EXPECT_TRUE(probe_.nested.empty()) << probe_.nested.front();
  EXPECT_EQ(Text(Field::Celsius), c.celsius);
  EXPECT_EQ(Boxes(), c.boxes);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, CloseDuringTheQuery,
    ::testing::Values(CloseCase{"AfterTheValue", HeldTemperature("12.5"), "12", {}},
                      CloseCase{
                          "AfterTheErrorBox",
                          Reply::UntilReleased("", "HTTP/1.1 503 Service Unavailable\r\n\r\n"),
                          "30",
                          {"HTTP/1.1 503 Service Unavailable."}}),
    [](const auto& info) { return std::string(info.param.name); });

// Waits, off the window's thread, until `flag` is set; false when that has not happened in 20 s.
bool WaitUntilSet(const std::atomic<bool>& flag) {
  const auto deadline = Clock::now() + 20s;
  while (!flag) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// A close request that reaches the window only while the failed query's error box shows (the
// window manager sent it late, or the window read it only then): Qt drops a close request for a
// window that a modal box blocks, and the program would go on running. It closes once the box
// is gone.
TEST_F(OnTheDesktop, ACloseRequestUnderTheQuerysBoxClosesTheWindowAfterTheBox) {
  FakeHttpServer server({Reply::UntilReleased("", "HTTP/1.1 503 Service Unavailable\r\n\r\n")},
                        60s);
  UseServer(server);
  const QStringList click = ClickAfreshOn(form::Control::QueryButton);
  const xcb_window_t window = XWindow();
  harness_.HoldBoxes(true);
  std::atomic<bool> boxShown{false};
  std::atomic<bool> letTheBoxGo{false};
  // Runs in the box's event loop as well.
  QTimer watcher;
  watcher.setInterval(5);
  QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
    if (QApplication::activeModalWidget() != nullptr) boxShown = true;
    if (letTheBoxGo) harness_.HoldBoxes(false);
  });
  watcher.start();
  std::vector<std::string> boxesWhenHidden;
  QObject::connect(window_.windowHandle(), &QWindow::visibleChanged, &window_, [&](bool visible) {
    if (!visible) boxesWhenHidden = Boxes();
  });
  std::atomic<bool> underTheBox{false};
  std::atomic<bool> answered{false};
  std::thread desktop([&] {
    XClient x;
    if (x.Connected() && Xdotool(click) && ServerHasRead(server, 1)) {
      server.Release();
      if (WaitUntilSet(boxShown)) {
        underTheBox = true;
        x.RequestClose(window);
        // The window has read the request once it answers a ping sent after it.
        answered = x.Ping(window, kPatience);
      }
    }
    server.Release();
    letTheBoxGo = true;
  });
  const bool closed = QTest::qWaitFor([&] { return !window_.isVisible(); }, 30000);
  desktop.join();
  ASSERT_TRUE(underTheBox) << "the box did not show";
  EXPECT_TRUE(answered) << "no answer to the ping under the box";
  ASSERT_TRUE(closed) << "the window is still open";
  EXPECT_EQ(boxesWhenHidden, std::vector<std::string>{"HTTP/1.1 503 Service Unavailable."})
      << "closed before the box was over";
  EXPECT_TRUE(probe_.nested.empty()) << probe_.nested.front();
}

}  // namespace
}  // namespace gw::testing
