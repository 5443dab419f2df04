// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The shared cache's reading of what Redis answers a lookup, without a Redis: each reply, as the
// claim script gives it or as no script of ours does (wrong types, short arrays, oversized
// parts, waits beyond a window), against the claim the service acts on, and whether the cache
// still trusts the link. The scripts themselves, in a real redis-server, and the link on its
// socket: socket/redis_shared_cache_test.cpp and socket/redis_link_test.cpp.
// Built where the service has Redis (GRADWANDLER_SHARED_CACHE).
#include <gtest/gtest.h>
#ifdef GRADWANDLER_SHARED_CACHE

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "wait_until.h"
#include "wetterdienst/cache/redis/redis_link.h"
#include "wetterdienst/cache/redis/redis_shared_cache.h"
#include "wetterdienst/cache/shared_cache.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;
using Kind = SharedCache::Claim::Kind;
using Type = RedisReply::Type;

RedisReply Of(Type type, std::string text = {}, long long integer = 0,
              std::vector<RedisReply> elements = {}) {
  RedisReply reply;
  reply.type = type;
  reply.text = std::move(text);
  reply.integer = integer;
  reply.elements = std::move(elements);
  return reply;
}
RedisReply Text(std::string text) {
  return Of(Type::kString, std::move(text));
}
RedisReply Number(long long number) {
  return Of(Type::kInteger, {}, number);
}
RedisReply Array(std::vector<RedisReply> elements) {
  return Of(Type::kArray, {}, 0, std::move(elements));
}

// The wall clock the values' fetch times are read on: 2026-01-31T14:15:30Z.
const std::chrono::system_clock::time_point kWall{std::chrono::seconds(1'769'868'930)};

std::string Value(double celsius, std::chrono::seconds ago) {
  return EncodeSharedValue({celsius, "2026-01-31T14:15", {}}, kWall - ago);
}

// Redis as the shared cache's link sees it, answered by the test at once: the beat (one
// instance, none of the hour's 100 calls made) and each lookup by the next of `claims`.
class ScriptedRedis final : public RedisCalls {
 public:
  explicit ScriptedRedis(std::vector<std::optional<RedisReply>> claims)
      : claims_(std::move(claims)) {}

  void Call(std::vector<std::string> arguments, Done done) override {
    if (!reachable_) {
      done(std::nullopt);
      return;
    }
    if (arguments.size() > 1 && arguments[1].find("ZADD") != std::string::npos) {
      done(Array({Number(1), Number(0)}));
      return;
    }
    ++lookups_;
    if (claims_.empty()) {
      done(std::nullopt);
      return;
    }
    std::optional<RedisReply> claim = claims_.front();  // the last one stands
    if (claims_.size() > 1) claims_.erase(claims_.begin());
    done(std::move(claim));
  }
  void Distrust(const std::string& reason) override {
    reachable_ = false;
    distrusted_.push_back(reason);
  }
  [[nodiscard]] bool Reachable() const override { return reachable_; }
  void Stop() override {}

  [[nodiscard]] const std::vector<std::string>& Distrusted() const { return distrusted_; }
  [[nodiscard]] int Lookups() const { return lookups_; }

 private:
  std::vector<std::optional<RedisReply>> claims_;
  std::vector<std::string> distrusted_;
  int lookups_ = 0;
  bool reachable_ = true;
};

struct ReplyCase {
  std::string name;
  std::vector<std::optional<RedisReply>> replies;  // to the lookup and each one it asks again
  Kind kind = Kind::kAlone;
  bool trusted = true;                      // the link kept
  std::optional<double> celsius;            // the value or stale copy given
  std::chrono::milliseconds retryAfter{0};  // kSpent, kShareSpent, kTooMany
  bool refused = false;                     // Open-Meteo's own refusal
  friend void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

  [[nodiscard]] ReplyCase Distrusted() const { return With(&ReplyCase::trusted, false); }
  [[nodiscard]] ReplyCase Giving(double value) const {
    return With(&ReplyCase::celsius, std::optional(value));
  }
  [[nodiscard]] ReplyCase After(std::chrono::milliseconds wait) const {
    return With(&ReplyCase::retryAfter, wait);
  }
  [[nodiscard]] ReplyCase Refused() const { return With(&ReplyCase::refused, true); }

 private:
  template <typename Field, typename Value>
  [[nodiscard]] ReplyCase With(Field ReplyCase::*field, Value value) const {
    ReplyCase changed = *this;
    changed.*field = std::move(value);
    return changed;
  }
};

// A case whose claim is trusted, without a value or a wait unless said.
ReplyCase Case(std::string name, std::vector<std::optional<RedisReply>> replies, Kind kind) {
  ReplyCase c;
  c.name = std::move(name);
  c.replies = std::move(replies);
  c.kind = kind;
  return c;
}

class RedisSharedCacheReplies : public ::testing::TestWithParam<ReplyCase> {};

// A shared cache of 10 min, stale for an hour more, 100 calls an hour, a right to fetch of
// 200 ms. No client is counted: a rate's wait is then read by the least rate (0.001 a second, a
// refill in 1000 s).
TEST_P(RedisSharedCacheReplies, AreReadAsTheScriptMeansThemOrNotBelieved) {
  const ReplyCase& c = GetParam();
  boost::asio::io_context io;
  RedisSharedCache::Settings settings;
  settings.lifetime = 10min;
  settings.staleIfError = 1h;
  settings.fetchRight = 200ms;
  settings.limits = {{100, 1h}};
  settings.beat = 60s;
  settings.shared.timeout = 1s;
  settings.wallClock = [] { return kWall; };
  ScriptedRedis* redis = nullptr;
  std::vector<std::string> log;
  RedisSharedCache cache(
      io, settings, [&log](const LogEntry& entry) { log.push_back(entry.text); },
      [&c, &redis](const RedisCalls::StateChanged&) {
        auto scripted = std::make_unique<ScriptedRedis>(c.replies);
        redis = scripted.get();
        return scripted;
      });
  ASSERT_NE(redis, nullptr);
  cache.Start();
  io.poll();
  ASSERT_TRUE(cache.Reachable());

  std::optional<SharedCache::Claim> claim;
  cache.Lookup({5083, 1285}, ClientKey{},
               [&claim](SharedCache::Claim answer) { claim = std::move(answer); });
  ASSERT_TRUE(testing::WaitUntil(
      [&] {
        io.run_for(5ms);
        io.restart();
        return claim.has_value();
      },
      10s));
  EXPECT_EQ(claim->kind, c.kind);
  EXPECT_EQ(redis->Distrusted().empty(), c.trusted)
      << ::testing::PrintToString(redis->Distrusted());
  EXPECT_EQ(claim->value.has_value(), c.celsius.has_value());
  if (claim->value && c.celsius) {
    EXPECT_EQ(claim->value->celsius, *c.celsius);
  }
  EXPECT_EQ(claim->retryAfter, c.retryAfter);
  EXPECT_EQ(claim->refused, c.refused);
  EXPECT_EQ(claim->token.empty(), c.kind != Kind::kFetch);
  cache.Stop();
}

const std::string kFresh = Value(12.5, 30s);
const std::string kStale = Value(7.5, 20min);

INSTANTIATE_TEST_SUITE_P(
    Script, RedisSharedCacheReplies,
    ::testing::Values(
        Case("Fresh", {Array({Text("fresh"), Text(kFresh), Number(570'000)})}, Kind::kFresh)
            .Giving(12.5),
        Case("Fetch", {Array({Text("fetch"), Text(""), Number(-2)})}, Kind::kFetch),
        Case("FetchWithAStaleCopy", {Array({Text("fetch"), Text(kStale), Number(2'400'000)})},
             Kind::kFetch)
            .Giving(7.5),
        Case("BusyThenFresh",
             {Array({Text("busy"), Text(""), Number(-2)}),
              Array({Text("busy"), Text(""), Number(-2)}),
              Array({Text("fresh"), Text(kFresh), Number(570'000)})},
             Kind::kFresh)
            .Giving(12.5),
        // The holder of the right died: once it would have run out, this instance fetches alone.
        Case("BusyUntilTheRightRunsOut", {Array({Text("busy"), Text(""), Number(-2)})},
             Kind::kAlone),
        Case("Spent", {Array({Text("spent"), Text(""), Number(-2), Number(1'800'000)})},
             Kind::kSpent)
            .After(1'800'000ms),
        Case("SpentWithAStaleCopy",
             {Array({Text("spent"), Text(kStale), Number(2'400'000), Number(5'000)})}, Kind::kSpent)
            .Giving(7.5)
            .After(5'000ms),
        Case("RefusedByOpenMeteo",
             {Array({Text("spent"), Text(""), Number(-2), Number(86'405'000), Text("refused")})},
             Kind::kSpent)
            .After(86'405'000ms)
            .Refused(),
        Case("AWaitOfTheWholeWindow",
             {Array({Text("spent"), Text(""), Number(-2), Number(3'600'000)})}, Kind::kSpent)
            .After(3'600'000ms),
        // Open-Meteo's windows go up to a day, whatever the budget's are.
        Case("ARefusalLongerThanTheBudgetsWindow",
             {Array({Text("spent"), Text(""), Number(-2), Number(3'600'001), Text("refused")})},
             Kind::kSpent)
            .After(3'600'001ms)
            .Refused(),
        Case("TheClientsRate", {Array({Text("rate"), Text(""), Number(-2), Number(999'000)})},
             Kind::kTooMany)
            .After(999'000ms),
        Case("TheClientsShare", {Array({Text("share"), Text(""), Number(-2), Number(60'000)})},
             Kind::kShareSpent)
            .After(60'000ms),
        Case("NoAnswerInTime", {std::nullopt}, Kind::kAlone),
        Case("Forged", {Array({Text("forged"), Text(""), Number(-2)})}, Kind::kAlone).Distrusted()),
    [](const auto& info) { return info.param.name; });

// Nothing the script gives: each a Redis fault, never a claim.
INSTANTIATE_TEST_SUITE_P(
    WrongTypes, RedisSharedCacheReplies,
    ::testing::Values(
        Case("AStatus", {Of(Type::kStatus, "OK")}, Kind::kAlone).Distrusted(),
        Case("AnError", {Of(Type::kError, "ERR nein")}, Kind::kAlone).Distrusted(),
        Case("Nil", {Of(Type::kNil)}, Kind::kAlone).Distrusted(),
        Case("ANumber", {Number(1)}, Kind::kAlone).Distrusted(),
        Case("AVerdictAsANumber", {Array({Number(1), Text(""), Number(-2)})}, Kind::kAlone)
            .Distrusted(),
        Case("AnUnknownVerdict", {Array({Text("frisch"), Text(kFresh), Number(1)})}, Kind::kAlone)
            .Distrusted(),
        Case("AValueAsANumber", {Array({Text("fresh"), Number(12), Number(570'000)})}, Kind::kAlone)
            .Distrusted(),
        Case("ATtlAsText", {Array({Text("fetch"), Text(""), Text("-2")})}, Kind::kAlone)
            .Distrusted(),
        Case("AWaitAsText", {Array({Text("spent"), Text(""), Number(-2), Text("5000")})},
             Kind::kAlone)
            .Distrusted(),
        Case("AValueThatIsNone",
             {Array({Text("fresh"), Text("2 zwölf 1769868900000 "), Number(570'000)})},
             Kind::kAlone)
            .Distrusted(),
        Case("AStaleCopyThatIsNone", {Array({Text("fetch"), Text("+OK"), Number(1)})}, Kind::kAlone)
            .Distrusted()),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    ShortArrays, RedisSharedCacheReplies,
    ::testing::Values(
        Case("Empty", {Array({})}, Kind::kAlone).Distrusted(),
        Case("AVerdictAlone", {Array({Text("fetch")})}, Kind::kAlone).Distrusted(),
        Case("FreshWithoutItsTtl", {Array({Text("fresh"), Text(kFresh)})}, Kind::kAlone)
            .Distrusted(),
        Case("SpentWithoutItsWait", {Array({Text("spent"), Text(""), Number(-2)})}, Kind::kAlone)
            .Distrusted(),
        Case("RateWithoutItsWait", {Array({Text("rate"), Text(""), Number(-2)})}, Kind::kAlone)
            .Distrusted()),
    [](const auto& info) { return info.param.name; });

// More than the script gives, or numbers beyond what it can: a wait longer than the limit's
// window (an hour), or than a day and the margins for Open-Meteo's refusal, a rate's wait longer
// than one request's refill, a value no temperature is.
INSTANTIATE_TEST_SUITE_P(
    Oversized, RedisSharedCacheReplies,
    ::testing::Values(
        Case("AWaitBeyondTheWindow",
             {Array({Text("spent"), Text(""), Number(-2), Number(3'600'001)})}, Kind::kAlone)
            .Distrusted(),
        Case("ARefusalBeyondADay",
             {Array({Text("spent"), Text(""), Number(-2), Number(86'405'001), Text("refused")})},
             Kind::kAlone)
            .Distrusted(),
        Case("AWaitOfYears", {Array({Text("spent"), Text(""), Number(-2), Number(67'968'000'000)})},
             Kind::kAlone)
            .Distrusted(),
        Case("ANegativeWait", {Array({Text("spent"), Text(""), Number(-2), Number(-1)})},
             Kind::kAlone)
            .Distrusted(),
        Case("ARateBeyondARefill", {Array({Text("rate"), Text(""), Number(-2), Number(1'000'001)})},
             Kind::kAlone)
            .Distrusted(),
        Case("SpentWithMoreParts",
             {Array({Text("spent"), Text(""), Number(-2), Number(5'000), Text("x"), Text("y")})},
             Kind::kAlone)
            .Distrusted(),
        Case("AHugeValue",
             {Array({Text("fresh"), Text(kFresh + std::string(4000, ' ')), Number(1)})},
             Kind::kAlone)
            .Distrusted(),
        Case("ATemperatureNoneCanBe",
             {Array({Text("fresh"), Text(Value(5000, 30s)), Number(570'000)})}, Kind::kAlone)
            .Distrusted()),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gw::wetterdienst
#endif  // GRADWANDLER_SHARED_CACHE
