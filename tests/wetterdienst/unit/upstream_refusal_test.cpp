// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Open-Meteo's refusals read: which window a 429 spends (with Open-Meteo's own texts), the
// reason kept for the log whatever the body holds, where each window ends on the UTC clock, and
// the pause after a 503.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "wetterdienst/upstream/upstream_refusal.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;

std::string Body(const std::string& reason) {
  return R"({"error":true,"reason":")" + reason + R"("})";
}

TEST(UpstreamRefusal, EachReplyMeansItsKindAndWindow) {
  struct Row {
    long status;
    std::string body;
    RefusalKind kind;
    // Empty for the kinds that no turn of the clock ends, such as too many concurrent calls or an
    // overloaded service.
    std::optional<std::chrono::seconds> window;
  };
  for (const Row& row : {
           Row{429, Body("Minutely API request limit exceeded. Please try again in one minute."),
               RefusalKind::kMinutely, 60s},
           Row{429, Body("Hourly API request limit exceeded. Please try again in the next hour."),
               RefusalKind::kHourly, 1h},
           Row{429, Body("Daily API request limit exceeded. Please try again tomorrow."),
               RefusalKind::kDaily, 24h},
           Row{429, Body("Too many concurrent requests"), RefusalKind::kConcurrent, std::nullopt},
           // Not Open-Meteo's words: the shortest window.
           Row{429, "", RefusalKind::kMinutely, 60s},
           Row{429, "<html><body>429 Too Many Requests</body></html>", RefusalKind::kMinutely, 60s},
           Row{429, Body("daily limit? not ours"), RefusalKind::kMinutely, 60s},
           Row{429, R"({"error":true,"reason":["Daily "]})", RefusalKind::kMinutely, 60s},
           Row{503, Body("The service is overloaded"), RefusalKind::kOverloaded, std::nullopt},
           Row{503, "", RefusalKind::kOverloaded, std::nullopt},
           Row{400, Body("Parameter 'current' is invalid"), RefusalKind::kBadRequest, std::nullopt},
           Row{401, Body("API key required. Please add &apikey= to the URL."),
               RefusalKind::kUnauthorized, std::nullopt},
           Row{403, Body("This API endpoint requires the API Enterprise plan"),
               RefusalKind::kForbidden, std::nullopt},
           Row{500, Body("Something went wrong."), RefusalKind::kOther, std::nullopt},
           Row{302, "", RefusalKind::kOther, std::nullopt},
       }) {
    SCOPED_TRACE(std::to_string(row.status) + " " + row.body);
    // The kind depends on the parsed reason, not on the raw body: the row whose reason is an array
    // contains "Daily " in its bytes, yet must come out as kMinutely.
    const RefusalKind kind = KindOfRefusal(row.status, RefusalReason(row.body));
    EXPECT_EQ(kind, row.kind);
    EXPECT_EQ(WindowOf(kind), row.window);
  }
}

// Whatever the body, what is kept is one line of valid UTF-8 of bounded length, without the key.
TEST(UpstreamRefusal, TheReasonKeptIsOneBoundedLineWithoutTheKey) {
  struct Row {
    const char* name;
    std::string body;
    std::string reason;
  };
  for (const Row& row : {
           Row{"Open-Meteo's", Body("Latitude must be in range of -90 to 90°. Given: 91.0."),
               "Latitude must be in range of -90 to 90°. Given: 91.0."},
           Row{"controls left out", Body(R"(a\u0000b\u001b[2Jc\nd\re\u007ff\u0085g\u009fh)"),
               "ab[2Jcdefgh"},
           Row{"the key cut out, also where controls split it",
               Body(R"(key geheim-123 and gehe\u0007im-123)"), "key *** and ***"},
           Row{"cut between characters", Body(std::string(199, 'x') + "ää"),
               std::string(199, 'x') + "…"},
           Row{"cut at the bound", Body(std::string(250, 'y')), std::string(200, 'y') + "…"},
           Row{"not JSON", "Unauthorized", ""},
           Row{"not an object", R"(["reason"])", ""},
           Row{"no reason", R"({"error":true})", ""},
           Row{"reason not text", R"({"error":true,"reason":42})", ""},
           Row{"too large to be Open-Meteo's", Body(std::string(5000, 'z')), ""},
           Row{"invalid UTF-8", "{\"reason\":\"\xff\xfe\"}", ""},
       }) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RefusalReason(row.body, "geheim-123"), row.reason);
  }
}

// Open-Meteo's windows are the UTC clock's minutes, hours and days; the service asks again a
// little after the window's turn, when Open-Meteo's own reset has surely run.
TEST(UpstreamRefusal, AWindowEndsAtTheTurnOfTheUtcClockAndAMargin) {
  using Wall = std::chrono::system_clock;
  const Wall::time_point day{std::chrono::seconds(1'767'225'600)};  // 2026-01-01T00:00:00Z
  struct Row {
    std::chrono::seconds period;
    // Milliseconds, so that a row can stand at 59.999 s, just before the turn.
    std::chrono::milliseconds at;  // since the day began
    std::chrono::seconds end;
  };
  for (const Row& row : {
           // A window includes its start but not its end: 10:20:00 exactly already belongs to the
           // minute that ends at 10:21.
           Row{60s, 10h + 20min + 30s, 10h + 21min},
           Row{60s, 10h + 20min, 10h + 21min},
           Row{60s, 10h + 20min + 59s + 999ms, 10h + 21min},
           Row{1h, 10h + 20min + 30s, 11h},
           Row{24h, 10h + 20min + 30s, 24h},
           Row{24h, 0ms, 24h},
       }) {
    SCOPED_TRACE(row.at.count());
    EXPECT_EQ(WindowEnd(row.period, day + row.at), day + row.end + kWindowMargin);
  }
}

TEST(UpstreamGate, APauseDoublesUpToAMinuteAndIsForgottenWhenACallWorks) {
  UpstreamGate gate;
  const UpstreamGate::Wall::time_point wall{};
  UpstreamGate::Steady::time_point now{};
  EXPECT_EQ(gate.Closed(wall, now), std::nullopt);
  // Doubling 32 s would give 64 s, so the pause is capped at 60 s and stays there when repeated.
  for (const auto pause : {1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s}) {
    EXPECT_EQ(gate.Pause(now), pause);
    EXPECT_EQ(gate.Closed(wall, now), pause);
    // Moving on by exactly the pause opens the gate, yet the next Pause is still twice as long: a
    // pause running out does not reset the doubling, Succeeded does.
    now += pause;
    EXPECT_EQ(gate.Closed(wall, now), std::nullopt);
  }
  gate.Succeeded();
  EXPECT_EQ(gate.Pause(now), 1s);
}

TEST(UpstreamGate, AWindowHoldsCallsBackUntilItsEndWhicheverIsLonger) {
  UpstreamGate gate;
  const UpstreamGate::Wall::time_point wall{std::chrono::hours(1000)};
  const UpstreamGate::Steady::time_point now{};
  gate.CloseUntil(wall + 30s);
  gate.CloseUntil(wall + 10s);  // an earlier end changes nothing
  EXPECT_EQ(gate.Closed(wall, now), 30s);
  // Closed gives the time left, ClosedUntil the wall-clock moment at which the window ends.
  EXPECT_EQ(gate.ClosedUntil(wall), wall + 30s);
  EXPECT_EQ(gate.Pause(now), 1s);
  // The pause and the window run side by side: the longer one counts, so 1 s and 30 s give 30 s,
  // not 31 s.
  EXPECT_EQ(gate.Closed(wall, now), 30s);
  // Both clocks have to move, since the window is measured on the wall clock and the pause on the
  // steady one.
  EXPECT_EQ(gate.Closed(wall + 30s, now + 30s), std::nullopt);
  EXPECT_EQ(gate.ClosedUntil(wall + 30s), std::nullopt);
}

}  // namespace
}  // namespace gw::wetterdienst
