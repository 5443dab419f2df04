// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The service's answers without a network, with a clock and an upstream the test moves by hand:
// who may see /healthz and /metrics, that they never meet the rate limit, the Retry-After of
// a refusal, the last value standing in for a failed upstream call, and what goes to the log.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forecast_body.h"
#include "wetterdienst/weather_service.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;
using Method = WeatherService::Method;

const Client kLocal = ClientOf(boost::asio::ip::make_address("127.0.0.1"));
const Client kRemote = ClientOf(boost::asio::ip::make_address("192.0.2.7"));

constexpr char kChemnitzTarget[] = "/data/2.5/weather?lat=50.833&lon=12.85";

UpstreamResponse Forecast(const std::string& temperature) {
  return {UpstreamResponse::Outcome::kReply, 200, testing::ForecastBody(temperature), {}, 10ms, {}};
}
UpstreamResponse Status(long status) {
  return {UpstreamResponse::Outcome::kReply, status, "{}", {}, 10ms, {}};
}

WeatherService::Settings WithCache(std::chrono::seconds lifetime,
                                   std::chrono::seconds staleIfError) {
  WeatherService::Settings settings;
  settings.cache.lifetime = lifetime;
  settings.cache.staleIfError = staleIfError;
  return settings;
}

WeatherService::Settings WithRate(double perSecond) {
  WeatherService::Settings settings;
  settings.rate = {.perSecond = perSecond, .burst = 1, .maxClients = 10};
  return settings;
}

class ServiceTest : public ::testing::Test {
 protected:
  WeatherService& Service(WeatherService::Settings settings = {}) {
    settings.upstreamBase = "http://upstream.invalid";
    service_.emplace(
        std::move(settings),
        [this](std::string url, std::function<void(UpstreamResponse)> done) {
          urls_.push_back(std::move(url));
          calls_.push_back(std::move(done));
        },
        [this](const LogEntry& entry) { log_.push_back(entry.text); }, [this] { return now_; });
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

  std::optional<WeatherService> service_;
  WeatherService::Clock::time_point now_{};
  std::optional<UpstreamResponse> upstream_;  // what the next upstream call ends in
  std::vector<std::string> urls_;
  std::vector<std::function<void(UpstreamResponse)>> calls_;
  std::vector<std::string> log_;
};

TEST_F(ServiceTest, ShowsHealthAndMetricsToLoopbackClientsOnly) {
  Service();
  for (const char* path : {"/healthz", "/metrics"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Ask(path, kLocal).status, 200U);
    const Answer remote = Ask(path, kRemote);
    EXPECT_EQ(remote.status, 404U);
    EXPECT_EQ(remote.reason, "Nicht gefunden");
  }
}

TEST_F(ServiceTest, ShowsHealthAndMetricsToEveryoneWhenAllowed) {
  WeatherService::Settings settings;
  settings.metricsFromAnywhere = true;
  Service(settings);
  EXPECT_EQ(Ask("/healthz", kRemote).status, 200U);
  EXPECT_EQ(Ask("/metrics", kRemote).status, 200U);
}

TEST_F(ServiceTest, NeverRateLimitsHealthAndMetrics) {
  Service(WithRate(0.001));
  upstream_ = Forecast("3.5");
  EXPECT_EQ(Ask(kChemnitzTarget).status, 200U);
  EXPECT_EQ(Ask(kChemnitzTarget).status, 429U);
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(Ask("/healthz").status, 200U);
    ASSERT_EQ(Ask("/metrics").status, 200U);
  }
}

TEST_F(ServiceTest, RetryAfterStaysWithinADayWhateverTheRate) {
  Service(WithRate(1e-30));
  upstream_ = Forecast("3.5");
  Ask(kChemnitzTarget);
  const Answer refused = Ask(kChemnitzTarget);
  EXPECT_EQ(refused.status, 429U);
  EXPECT_EQ(Header(refused, "Retry-After"), "86400");
}

// Open-Meteo down for a while: the last value answers in its place as long as it is at most
// --stale-if-error old, and the first value that comes through again replaces it.
TEST_F(ServiceTest, AnswersAFailedUpstreamWithTheLastValueWhileItIsYoungEnough) {
  Service(WithCache(10min, 1h));
  upstream_ = Forecast("12.5");
  EXPECT_NE(Ask(kChemnitzTarget).body.find("value=\"12.5\""), std::string::npos);

  now_ += 59min;
  upstream_ = Status(503);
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

TEST_F(ServiceTest, AnswersAFailedUpstreamWithItsErrorOnceTheLastValueIsTooOld) {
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
TEST_F(ServiceTest, LogsAFailedUpstreamCallOnceWithoutThePosition) {
  Service();
  upstream_ = Forecast("7");
  Ask(kChemnitzTarget);
  EXPECT_TRUE(log_.empty());
  now_ += 11min;
  upstream_ = Status(503);
  Ask(kChemnitzTarget);  // answered with the last value
  Ask("/data/2.5/weather?lat=-33.87&lon=151.21");
  ASSERT_EQ(log_.size(), 2U);
  EXPECT_NE(log_[0].find("Status 503"), std::string::npos) << log_[0];
  EXPECT_NE(log_[0].find("Wert von vor 660 s"), std::string::npos) << log_[0];
  EXPECT_NE(log_[1].find("Status 503"), std::string::npos) << log_[1];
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
TEST_F(ServiceTest, ASpentBudgetAnswersStaleOr503WithRetryAfter) {
  WeatherService::Settings settings = WithCache(60s, 3600s);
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
