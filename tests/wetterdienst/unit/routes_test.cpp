// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The service's answers without a network, with a clock and an upstream the test moves by hand:
// who may see /healthz and /metrics, that they never meet the rate limit, the Retry-After of
// a refusal, the last value standing in for a failed upstream call, and what goes to the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forecast_body.h"
#include "wetterdienst/api/routes.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;
using Method = Routes::Method;

const Client kLocal = ClientOf(boost::asio::ip::make_address("127.0.0.1"));
const Client kRemote = ClientOf(boost::asio::ip::make_address("192.0.2.7"));

constexpr char kChemnitzTarget[] = "/data/2.5/weather?lat=50.833&lon=12.85";

UpstreamResponse Forecast(const std::string& temperature) {
  return {UpstreamResponse::Outcome::kReply, 200, testing::ForecastBody(temperature), {}, 10ms, {}};
}
UpstreamResponse Status(long status) {
  return {UpstreamResponse::Outcome::kReply, status, "{}", {}, 10ms, {}};
}

Routes::Settings WithCache(std::chrono::seconds lifetime, std::chrono::seconds staleIfError) {
  Routes::Settings settings;
  settings.cache.lifetime = lifetime;
  settings.cache.staleIfError = staleIfError;
  return settings;
}

Routes::Settings WithRate(double perSecond) {
  Routes::Settings settings;
  settings.rate = {.perSecond = perSecond, .burst = 1, .maxClients = 10};
  return settings;
}

class RoutesTest : public ::testing::Test {
 protected:
  Routes& Service(Routes::Settings settings = {}) {
    settings.upstreamBase = "http://upstream.invalid";
    service_.emplace(
        std::move(settings),
        [this](std::string url, std::function<void(UpstreamResponse)> done) {
          urls_.push_back(std::move(url));
          calls_.push_back(std::move(done));
        },
        [this](const LogEntry& entry) { log_.push_back(entry.text); }, [this] { return now_; },
        [this] { return wall_; });
    return *service_;
  }

  Answer Ask(const std::string& target, const Client& client = kLocal) {
    std::optional<Answer> answer;
    service_->Handle(Method::kGet, target, client, [&answer](Answer a) { answer = std::move(a); });
    if (!answer && !calls_.empty()) {
      auto done = std::move(calls_.front());
      calls_.erase(calls_.begin());
      done(upstream_.value());
    }
    EXPECT_TRUE(answer) << target;
    return answer.value_or(Answer{});
  }

  static std::string Header(const Answer& answer, const std::string& name) {
    for (const auto& [key, value] : answer.headers) {
      if (key == name) return value;
    }
    return {};
  }

  std::optional<Routes> service_;
  Routes::Clock::time_point now_{};
  // 2026-01-01T10:09:30Z unless a test sets it.
  UpstreamBudget::Clock::time_point wall_{std::chrono::seconds(1'767'225'600 + 36'570)};
  std::optional<UpstreamResponse> upstream_;  // what the next upstream call ends in
  std::vector<std::string> urls_;
  std::vector<std::function<void(UpstreamResponse)>> calls_;
  std::vector<std::string> log_;
};

TEST_F(RoutesTest, ShowsHealthAndMetricsToLoopbackClientsOnly) {
  Service();
  for (const char* path : {"/healthz", "/metrics"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Ask(path, kLocal).status, 200U);
    const Answer remote = Ask(path, kRemote);
    EXPECT_EQ(remote.status, 404U);
    EXPECT_EQ(remote.reason, "Nicht gefunden");
  }
}

TEST_F(RoutesTest, ShowsHealthAndMetricsToEveryoneWhenAllowed) {
  Routes::Settings settings;
  settings.metricsFromAnywhere = true;
  Service(settings);
  EXPECT_EQ(Ask("/healthz", kRemote).status, 200U);
  EXPECT_EQ(Ask("/metrics", kRemote).status, 200U);
}

TEST_F(RoutesTest, NeverRateLimitsHealthAndMetrics) {
  Service(WithRate(0.001));
  upstream_ = Forecast("3.5");
  EXPECT_EQ(Ask(kChemnitzTarget).status, 200U);
  EXPECT_EQ(Ask(kChemnitzTarget).status, 429U);
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(Ask("/healthz").status, 200U);
    ASSERT_EQ(Ask("/metrics").status, 200U);
  }
}

TEST_F(RoutesTest, RetryAfterStaysWithinADayWhateverTheRate) {
  Service(WithRate(1e-30));
  upstream_ = Forecast("3.5");
  Ask(kChemnitzTarget);
  const Answer refused = Ask(kChemnitzTarget);
  EXPECT_EQ(refused.status, 429U);
  EXPECT_EQ(Header(refused, "Retry-After"), "86400");
}

// Open-Meteo down for a while: the last value answers in its place as long as it is at most
// --stale-if-error old, and the first value that comes through again replaces it.
TEST_F(RoutesTest, AnswersAFailedUpstreamWithTheLastValueWhileItIsYoungEnough) {
  Service(WithCache(10min, 1h));
  upstream_ = Forecast("12.5");
  EXPECT_NE(Ask(kChemnitzTarget).body.find("value=\"12.5\""), std::string::npos);

  now_ += 59min;
  upstream_ = Status(500);
  const Answer stale = Ask(kChemnitzTarget);
  EXPECT_EQ(stale.status, 200U);
  EXPECT_NE(stale.body.find("value=\"12.5\""), std::string::npos) << stale.body;
  EXPECT_NE(stale.body.find("<lastupdate value=\"2024-01-31T14:15Z\"/>"), std::string::npos)
      << "the time of the value, not of the answer";
  EXPECT_NE(Ask("/metrics").body.find("wetterdienst_cache_lookups_total{source=\"stale\"} 1\n"),
            std::string::npos);

  upstream_ = Forecast("14");
  EXPECT_NE(Ask(kChemnitzTarget).body.find("value=\"14\""), std::string::npos);
  EXPECT_EQ(urls_.size(), 3U);
}

// Requests for one position while its upstream call runs share that call, and the metrics tell
// how each was answered; a new position beyond the calls allowed at once is refused with 503 and
// asked to come again in a second.
TEST_F(RoutesTest, LookupsShareARunningCallAndTooManyPositionsAtOnceAre503) {
  Routes::Settings settings;
  settings.cache.maxFetches = 1;
  Service(std::move(settings));
  std::vector<Answer> answers;
  const auto keep = [&answers](Answer a) { answers.push_back(std::move(a)); };
  for (int i = 0; i < 3; ++i) service_->Handle(Method::kGet, kChemnitzTarget, kLocal, keep);
  const Answer refused = Ask("/data/2.5/weather?lat=10&lon=20");
  EXPECT_EQ(refused.status, 503U);
  EXPECT_EQ(Header(refused, "Retry-After"), "1");
  ASSERT_EQ(calls_.size(), 1U);
  EXPECT_TRUE(answers.empty());
  calls_.front()(Forecast("8.5"));
  ASSERT_EQ(answers.size(), 3U);
  for (const Answer& answer : answers) {
    EXPECT_EQ(answer.status, 200U);
    EXPECT_NE(answer.body.find("value=\"8.5\""), std::string::npos) << answer.body;
  }
  EXPECT_EQ(Ask(kChemnitzTarget).status, 200U);
  const std::string metrics = Ask("/metrics").body;
  for (const char* line : {"wetterdienst_cache_lookups_total{source=\"fetch\"} 2\n",
                           "wetterdienst_cache_lookups_total{source=\"shared\"} 2\n",
                           "wetterdienst_cache_lookups_total{source=\"hit\"} 1\n"}) {
    EXPECT_NE(metrics.find(line), std::string::npos) << line << " in\n" << metrics;
  }
  EXPECT_EQ(urls_.size(), 1U);
}

TEST_F(RoutesTest, AnswersAFailedUpstreamWithItsErrorOnceTheLastValueIsTooOld) {
  struct Row {
    const char* name;
    std::chrono::seconds staleIfError;
    std::chrono::minutes age;
    UpstreamResponse failure;
    unsigned status;
  };
  for (const Row& row : {
           Row{"older than an hour", 1h, 61min, Status(500), 502},
           Row{"switched off", 0s, 11min, Status(500), 502},
           Row{"timed out, switched off",
               0s,
               11min,
               {UpstreamResponse::Outcome::kTimeout, 0, {}, "Timeout was reached", 5s, {}},
               504},
       }) {
    SCOPED_TRACE(row.name);
    Service(WithCache(10min, row.staleIfError));
    upstream_ = Forecast("12.5");
    Ask(kChemnitzTarget);
    now_ += row.age;
    upstream_ = row.failure;
    EXPECT_EQ(Ask(kChemnitzTarget).status, row.status);
  }
}

// One line per failed upstream call, with its reason and the status it led to; the position
// (personal data) stays out. A request that goes well writes nothing.
TEST_F(RoutesTest, LogsAFailedUpstreamCallOnceWithoutThePosition) {
  Service();
  upstream_ = Forecast("7");
  Ask(kChemnitzTarget);
  EXPECT_TRUE(log_.empty());
  now_ += 11min;
  upstream_ = Status(500);
  Ask(kChemnitzTarget);  // answered with the last value
  Ask("/data/2.5/weather?lat=-33.87&lon=151.21");
  ASSERT_EQ(log_.size(), 2U);
  EXPECT_NE(log_[0].find("Status 500"), std::string::npos) << log_[0];
  EXPECT_NE(log_[0].find("Wert von vor 660 s"), std::string::npos) << log_[0];
  EXPECT_NE(log_[1].find("Status 500"), std::string::npos) << log_[1];
  EXPECT_NE(log_[1].find("beantwortet mit 502"), std::string::npos) << log_[1];
  for (const std::string& line : log_) {
    for (const char* part : {"50.8", "12.8", "33.8", "151.2", "latitude"}) {
      EXPECT_EQ(line.find(part), std::string::npos) << part << " in " << line;
    }
  }
}

}  // namespace
}  // namespace gw::wetterdienst

namespace gw::wetterdienst {
namespace {

// The upstream budget spent: a position with a value answers with it, however old within
// --stale-if-error; one without gets 503 and the time until a call is allowed again; the log
// says so once; the key of commercial use goes with every call and never into the log.
TEST_F(RoutesTest, ASpentBudgetAnswersStaleOr503WithRetryAfter) {
  Routes::Settings settings = WithCache(60s, 3600s);
  settings.upstreamBase = "http://upstream.invalid";
  settings.upstreamLimits = {{1, 1h}};
  settings.apiKey = "geheim-123";
  // 2026-01-01T00:59:30Z: half a minute before the hour's window ends.
  const UpstreamBudget::Clock::time_point wall{std::chrono::seconds(1'767'225'600 + 3570)};
  service_.emplace(
      std::move(settings),
      [this](std::string url, std::function<void(UpstreamResponse)> done) {
        urls_.push_back(std::move(url));
        calls_.push_back(std::move(done));
      },
      [this](const LogEntry& entry) { log_.push_back(entry.text); }, [this] { return now_; },
      [wall] { return wall; });
  upstream_ = Forecast("4.5");
  EXPECT_EQ(Ask(kChemnitzTarget).status, 200U);
  ASSERT_EQ(urls_.size(), 1U);
  EXPECT_NE(urls_[0].find("&apikey=geheim-123"), std::string::npos) << urls_[0];

  now_ += 2min;  // no longer fresh: a call is due, but the budget is spent
  const Answer stale = Ask(kChemnitzTarget);
  EXPECT_EQ(stale.status, 200U);
  EXPECT_NE(stale.body.find("4.5"), std::string::npos);
  const Answer refused = Ask("/data/2.5/weather?lat=10&lon=10");
  EXPECT_EQ(refused.status, 503U);
  EXPECT_EQ(Header(refused, "Retry-After"), "30");
  EXPECT_EQ(urls_.size(), 1U);
  ASSERT_EQ(log_.size(), 1U);
  EXPECT_NE(log_[0].find("Budget"), std::string::npos) << log_[0];
  EXPECT_NE(Ask("/metrics").body.find("wetterdienst_upstream_budget_left{period=\"3600\"} 0"),
            std::string::npos);
  for (const std::string& line : log_) EXPECT_EQ(line.find("geheim"), std::string::npos) << line;
}

}  // namespace
}  // namespace gw::wetterdienst

namespace gw::wetterdienst {
namespace {

UpstreamResponse Refusal(long status, const std::string& body) {
  return {UpstreamResponse::Outcome::kReply, status, body, {}, 10ms, {}};
}

std::string Reason(const std::string& reason) {
  return R"({"error":true,"reason":")" + reason + R"("})";
}

bool Counted(const std::string& metrics, const std::string& sample) {
  return metrics.find(sample + "\n") != std::string::npos;
}

// Open-Meteo's 429 says which of the address's windows is spent (by the UTC clock, as it counts
// them): no call until that window ends, a position with a value answers with it, one without
// gets 503 with Retry-After to the window's end (and Open-Meteo's reset a moment later). A 429
// for too many calls at once only pauses; one of unknown reason spends the minute.
TEST_F(RoutesTest, OpenMeteosRefusalHoldsEveryCallBackUntilItsWindowEnds) {
  struct Row {
    const char* name;
    std::string body;
    std::chrono::seconds retryAfter;  // from 10:20:30Z
    const char* reason;
    const char* kind;
  };
  const auto start = wall_;
  for (const Row& row : {
           Row{"minutely",
               Reason("Minutely API request limit exceeded. Please try again in one minute."), 32s,
               "Open-Meteo-Kontingent aufgebraucht", "minutely"},
           Row{"hourly",
               Reason("Hourly API request limit exceeded. Please try again in the next hour."),
               2372s, "Open-Meteo-Kontingent aufgebraucht", "hourly"},
           Row{"daily", Reason("Daily API request limit exceeded. Please try again tomorrow."),
               49172s, "Open-Meteo-Kontingent aufgebraucht", "daily"},
           Row{"no reason", "", 32s, "Open-Meteo-Kontingent aufgebraucht", "minutely"},
           Row{"a proxy's page", "<html>Too Many Requests</html>", 32s,
               "Open-Meteo-Kontingent aufgebraucht", "minutely"},
           Row{"too many at once", Reason("Too many concurrent requests"), 1s,
               "Open-Meteo ist überlastet", "concurrent"},
       }) {
    SCOPED_TRACE(row.name);
    urls_.clear();
    now_ = {};
    wall_ = start;
    Service(WithCache(10min, 1h));
    upstream_ = Forecast("4.5");
    ASSERT_EQ(Ask(kChemnitzTarget).status, 200U);
    now_ += 11min;
    wall_ += 11min;  // 10:20:30Z
    upstream_ = Refusal(429, row.body);
    const Answer stale = Ask(kChemnitzTarget);
    EXPECT_EQ(stale.status, 200U);
    EXPECT_NE(stale.body.find("4.5"), std::string::npos);
    EXPECT_EQ(urls_.size(), 2U);
    for (const auto wait : {std::chrono::seconds(0), row.retryAfter - 1s}) {
      now_ += wait;
      wall_ += wait;
      const Answer refused = Ask("/data/2.5/weather?lat=10&lon=10");
      EXPECT_EQ(refused.status, 503U);
      EXPECT_EQ(refused.reason, row.reason);
      EXPECT_EQ(Header(refused, "Retry-After"), std::to_string((row.retryAfter - wait).count()));
      EXPECT_EQ(urls_.size(), 2U) << "no call before the window ends";
    }
    now_ += 1s;
    wall_ += 1s;
    upstream_ = Forecast("6");
    EXPECT_EQ(Ask("/data/2.5/weather?lat=10&lon=10").status, 200U);
    EXPECT_EQ(urls_.size(), 3U);
    EXPECT_TRUE(Counted(Ask("/metrics").body,
                        std::string("wetterdienst_upstream_refusals_total{status=\"429\",kind=\"") +
                            row.kind + "\"} 1"));
  }
}

// Open-Meteo overloaded (503): no call for a pause of a second, doubling with each 503 up to a
// minute; meanwhile 503 with Retry-After to the pause's end. The first call that works again
// makes the next pause a second.
TEST_F(RoutesTest, AnOverloadedUpstreamIsLeftAloneForAGrowingPause) {
  Service(WithCache(10min, 0s));
  upstream_ = Refusal(503, Reason("The service is overloaded"));
  int position = 0;
  const auto next = [&position] {
    ++position;
    return "/data/2.5/weather?lat=" + std::to_string(position) + "&lon=10";
  };
  for (const int pause : {1, 2, 4, 8, 16, 32, 60, 60}) {
    SCOPED_TRACE(pause);
    const std::size_t calls = urls_.size();
    const Answer refused = Ask(next());
    EXPECT_EQ(urls_.size(), calls + 1);
    EXPECT_EQ(refused.status, 503U);
    EXPECT_EQ(refused.reason, "Open-Meteo ist überlastet");
    EXPECT_EQ(Header(refused, "Retry-After"), std::to_string(pause));
    now_ += std::chrono::seconds(pause) - 1ms;
    const Answer waiting = Ask(next());
    EXPECT_EQ(waiting.status, 503U);
    EXPECT_EQ(Header(waiting, "Retry-After"), "1");
    EXPECT_EQ(urls_.size(), calls + 1) << "no call during the pause";
    now_ += 1ms;
  }
  upstream_ = Forecast("3");
  EXPECT_EQ(Ask(next()).status, 200U);
  upstream_ = Refusal(503, Reason("The service is overloaded"));
  EXPECT_EQ(Header(Ask(next()), "Retry-After"), "1");
  EXPECT_TRUE(Counted(Ask("/metrics").body,
                      R"(wetterdienst_upstream_refusals_total{status="503",kind="overloaded"} 9)"));
}

// A call Open-Meteo refuses as such (a bad parameter, a missing or invalid key): its reason goes
// to the log, fit for one line and without the key, and /metrics counts it by status.
TEST_F(RoutesTest, RefusedCallsAreLoggedWithTheirReasonButNotTheKey) {
  Routes::Settings settings = WithCache(10min, 0s);
  settings.apiKey = "geheim-123";
  Service(settings);
  struct Row {
    long status;
    std::string body;
    std::string logged;
  };
  const std::string longReason = "Ü" + std::string(300, 'x');
  for (const Row& row : {
           Row{400, Reason("Latitude must be in range of -90 to 90°. Given: 91.0."),
               "Status 400 „Latitude must be in range of -90 to 90°. Given: 91.0.“"},
           Row{401, Reason("API key required. Please add &apikey= to the URL."),
               "Status 401 „API key required. Please add &apikey= to the URL.“"},
           Row{400, Reason("The supplied API key geheim-123 is invalid."),
               "Status 400 „The supplied API key *** is invalid.“"},
           Row{400, Reason(R"(rot\u001b[31m\nneue Zeile\r\u0085)"),
               "Status 400 „rot[31mneue Zeile“"},
           Row{400, Reason(longReason), "Status 400 „Ü" + std::string(198, 'x') + "…“"},
           Row{401, "Unauthorized", "Status 401),"},
           Row{403, Reason("This API endpoint requires the API Professional or Enterprise plan"),
               "Status 403 „This API endpoint requires"},
       }) {
    SCOPED_TRACE(row.logged);
    log_.clear();
    upstream_ = Refusal(row.status, row.body);
    EXPECT_EQ(Ask("/data/2.5/weather?lat=" + std::to_string(urls_.size()) + "&lon=1").status, 502U);
    ASSERT_EQ(log_.size(), 1U);
    EXPECT_NE(log_[0].find(row.logged), std::string::npos) << log_[0];
    EXPECT_EQ(log_[0].find("geheim"), std::string::npos) << log_[0];
    EXPECT_EQ(std::count_if(log_[0].begin(), log_[0].end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
              0);
  }
  const std::string metrics = Ask("/metrics").body;
  EXPECT_TRUE(Counted(metrics,
                      R"(wetterdienst_upstream_refusals_total{status="400",kind="bad_request"} 4)"))
      << metrics;
  EXPECT_TRUE(Counted(
      metrics, R"(wetterdienst_upstream_refusals_total{status="401",kind="unauthorized"} 2)"));
  EXPECT_TRUE(
      Counted(metrics, R"(wetterdienst_upstream_refusals_total{status="403",kind="forbidden"} 1)"));
}

}  // namespace
}  // namespace gw::wetterdienst
