// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The shared cache when a stranger has written into Redis (Debian's has no password): poisoned
// values, a key without expiry, a budget counter far above its limit, a filled set of
// instances, all in a real redis-server of the test's own (on a Unix socket in a temporary
// directory); and replies no script of ours gives, from a stand-in. None is served or believed:
// the lookup goes on alone, as when Redis is away. And the shared budget's claim script against
// the table of budget cases that the budget of one process answers as well (budget_cases.h).
// Built where the service has Redis (GRADWANDLER_SHARED_CACHE).
#include <gtest/gtest.h>
#ifdef GRADWANDLER_SHARED_CACHE

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "budget_cases.h"
#include "hostile_redis.h"
#include "wetterdienst/admission/client_share.h"
#include "wetterdienst/cache/redis/redis_link.h"
#include "wetterdienst/cache/redis/redis_shared_cache.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;
using testing::HostileRedis;
using testing::kPatience;
using testing::WaitUntil;
using Kind = SharedCache::Claim::Kind;

constexpr PositionKey kPosition{5083, 1285};
constexpr char kPrefix[] = "gradwandler-wetterdienst:";

std::string Key(char kind) {
  return std::string(kPrefix) + kind + ":" + FormatHundredths(kPosition.latitudeHundredths) + ":" +
         FormatHundredths(kPosition.longitudeHundredths);
}

std::int64_t WallMillis(std::chrono::system_clock::duration ago = {}) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             (std::chrono::system_clock::now() - ago).time_since_epoch())
      .count();
}

// A redis-server of the test's own, on a Unix socket in a directory of its own: never the
// system's.
class OwnRedis {
 public:
  OwnRedis() {
    std::string pattern = (std::filesystem::temp_directory_path() / "redis-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    directory_ = pattern;
    socket_ = directory_ + "/redis.sock";
    std::vector<std::string> words{"/usr/bin/redis-server",
                                   "--port",
                                   "0",
                                   "--unixsocket",
                                   socket_,
                                   "--unixsocketperm",
                                   "700",
                                   "--save",
                                   "",
                                   "--appendonly",
                                   "no",
                                   "--dir",
                                   directory_,
                                   "--logfile",
                                   directory_ + "/log"};
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~OwnRedis() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (!directory_.empty()) std::filesystem::remove_all(directory_);
  }
  OwnRedis(const OwnRedis&) = delete;
  OwnRedis& operator=(const OwnRedis&) = delete;

  [[nodiscard]] bool Started() const { return pid_ > 0; }
  [[nodiscard]] SharedCacheAddress Address() const {
    SharedCacheAddress address;
    address.socketPath = socket_;
    return address;
  }

 private:
  std::string directory_;
  std::string socket_;
  pid_t pid_ = -1;
};

// Writes into Redis as the stranger does.
class Stranger {
 public:
  explicit Stranger(const SharedCacheAddress& address)
      : link_(
            [&address] {
              RedisLink::Settings settings;
              settings.address = address;
              settings.timeout = 2s;
              return settings;
            }(),
            [](bool, const std::string&) {}) {}
  bool Connected() {
    return WaitUntil([this] { return link_.Reachable(); }, kPatience);
  }
  std::optional<RedisReply> Say(std::vector<std::string> command) {
    std::promise<std::optional<RedisReply>> said;
    link_.Call(std::move(command),
               [&said](std::optional<RedisReply> reply) { said.set_value(std::move(reply)); });
    auto reply = said.get_future();
    if (reply.wait_for(kPatience) != std::future_status::ready) return std::nullopt;
    return reply.get();
  }

 private:
  RedisLink link_;
};

// A shared cache of 10 min, stale for an hour more, 100 calls an hour.
struct SharingInstance {
  boost::asio::io_context io;
  std::vector<std::string> log;
  RedisSharedCache cache;

  explicit SharingInstance(const SharedCacheAddress& address,
                           std::chrono::milliseconds timeout = 1s,
                           std::chrono::milliseconds beat = 60s)
      : SharingInstance(Settings(address, timeout, beat)) {}
  explicit SharingInstance(const RedisSharedCache::Settings& settings)
      : cache(io, settings, [this](const LogEntry& entry) { log.push_back(entry.text); }) {}

  static RedisSharedCache::Settings Settings(const SharedCacheAddress& address,
                                             std::chrono::milliseconds timeout,
                                             std::chrono::milliseconds beat) {
    RedisSharedCache::Settings settings;
    settings.shared.address = address;
    settings.shared.timeout = timeout;
    settings.lifetime = 10min;
    settings.staleIfError = 1h;
    settings.limits = {{100, 1h}};
    settings.beat = beat;
    return settings;
  }

  template <typename Condition>
  bool RunUntil(Condition condition) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > until) return false;
      io.run_for(5ms);
      io.restart();
    }
    return true;
  }

  // Starts the cache and runs until it has reached Redis.
  bool StartReachable() {
    cache.Start();
    return RunUntil([this] { return cache.Reachable(); });
  }

  std::optional<SharedCache::Claim> Lookup(PositionKey position = kPosition,
                                           const ClientKey& client = {}) {
    std::optional<SharedCache::Claim> claim;
    cache.Lookup(position, client, [&claim](SharedCache::Claim c) { claim = std::move(c); });
    if (!RunUntil([&claim] { return claim.has_value(); })) return std::nullopt;
    return claim;
  }
  bool Logged(std::string_view text) {
    return RunUntil([this, text] {
      return std::any_of(log.begin(), log.end(), [text](const std::string& line) {
        return line.find(text) != std::string::npos;
      });
    });
  }
};

class PoisonedRedis : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/bin/redis-server", X_OK) != 0) GTEST_SKIP() << "kein redis-server";
    ASSERT_TRUE(redis_.Started());
    ASSERT_TRUE(stranger_.Connected());
  }
  OwnRedis redis_;
  Stranger stranger_{redis_.Address()};
};

TEST_F(PoisonedRedis, ValuesThatFailTheUpstreamChecksOrAreTooOldAreNeverServed) {
  const std::string time = "2026-01-31T14:15";
  // A value's fetch time and time after its temperature: a minute ago, and two hours ago.
  const std::string minuteAgo = " " + std::to_string(WallMillis(1min)) + " " + time;
  const std::string hoursAgo = " " + std::to_string(WallMillis(2h)) + " " + time;
  const std::string huge = "2 1" + std::string(308, '0');
  struct Row {
    const char* what;
    char key;  // 't' the value, 's' its stale copy
    std::string value;
    bool expires;
    bool served;
  };
  for (const Row& row : std::initializer_list<Row>{
           {"a value", 't', "2 12.5" + minuteAgo, true, true},
           {"a stale copy", 's', "2 12.5" + minuteAgo, true, true},
           {"99999", 't', "2 99999" + minuteAgo, true, false},
           {"5000", 't', "2 5000" + minuteAgo, true, false},
           {"-273.15", 't', "2 -273.15" + minuteAgo, true, false},
           {"309 digits", 't', huge + minuteAgo, true, false},
           {"an element in the time", 't', "2 12.5" + minuteAgo + R"("/><injected/><x y=")", true,
            false},
           {"a stale copy of 5000", 's', "2 5000" + minuteAgo, true, false},
           {"no expiry, fetched two hours ago", 't', "2 12.5" + hoursAgo, false, false},
           {"a stale copy without expiry, two hours old", 's', "2 12.5" + hoursAgo, false, false},
           {"no fetch time", 't', "1 12.5 " + time, true, false},
       }) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(stranger_.Say({"FLUSHALL"}));
    std::vector<std::string> set{"SET", Key(row.key), row.value};
    if (row.expires) set.insert(set.end(), {"PX", "600000"});
    ASSERT_TRUE(stranger_.Say(set));
    SharingInstance instance(redis_.Address());
    ASSERT_TRUE(instance.StartReachable());
    const auto claim = instance.Lookup();
    ASSERT_TRUE(claim.has_value());
    EXPECT_EQ(claim->value.has_value(), row.served);
    if (claim->value) {
      EXPECT_EQ(claim->value->celsius, 12.5);
      EXPECT_EQ(claim->value->time, time);
      EXPECT_GE(claim->value->age, 59s);
    }
    EXPECT_EQ(claim->kind, row.key == 't' && row.served   ? Kind::kFresh
                           : row.key == 's' && row.served ? Kind::kFetch
                                                          : Kind::kAlone);
    instance.cache.Stop();
  }
}

// A counter for the budget's hour, set by hand: at the limit, the budget is spent until the
// hour ends; above it, no instance wrote it, and the instance works alone instead of refusing
// every new position for the rest of the day.
TEST_F(PoisonedRedis, AnImpossibleBudgetCounterIsAFaultNotASpentBudget) {
  struct Row {
    const char* count;
    Kind kind;
  };
  for (const Row& row :
       {Row{"100", Kind::kSpent}, Row{"999999999", Kind::kAlone}, Row{"-5", Kind::kAlone},
        Row{"viele", Kind::kAlone}, Row{"1e300", Kind::kAlone}}) {
    SCOPED_TRACE(row.count);
    ASSERT_TRUE(stranger_.Say({"FLUSHALL"}));
    // This hour's window and the next, should the hour end in between.
    const std::int64_t window = WallMillis() / 3'600'000;
    for (const std::int64_t index : {window, window + 1}) {
      ASSERT_TRUE(stranger_.Say(
          {"SET", std::string(kPrefix) + "b:3600000:" + std::to_string(index), row.count}));
    }
    SharingInstance instance(redis_.Address());
    ASSERT_TRUE(instance.StartReachable());
    const auto claim = instance.Lookup();
    ASSERT_TRUE(claim.has_value());
    EXPECT_EQ(claim->kind, row.kind);
    if (claim->kind == Kind::kSpent) {
      EXPECT_GT(claim->retryAfter, 0ms);
      EXPECT_LE(claim->retryAfter, 1h);
    }
    instance.cache.Stop();
  }
}

// Open-Meteo's 429 through one instance: the other finds the window's end in Redis and calls no
// more until then. An end that no instance can have written (further ahead than its window and
// the margins, or no number) is a Redis fault, not a refusal; one that has passed holds nothing.
TEST_F(PoisonedRedis, OpenMeteosRefusalHoldsEveryInstanceBackUntilTheWindowEnds) {
  const std::string minuteKey = std::string(kPrefix) + "b:closed:60000";
  SharingInstance refused(redis_.Address());
  SharingInstance other(redis_.Address());
  ASSERT_TRUE(refused.StartReachable());
  ASSERT_TRUE(other.StartReachable());
  refused.cache.CloseUpstream(60s, std::chrono::system_clock::now() + 30s);
  ASSERT_TRUE(refused.RunUntil([&] {
    const auto value = stranger_.Say({"GET", minuteKey});
    return value && value->type == RedisReply::Type::kString;
  }));
  const auto claim = other.Lookup();
  ASSERT_TRUE(claim.has_value());
  EXPECT_EQ(claim->kind, Kind::kSpent);
  EXPECT_TRUE(claim->refused);
  EXPECT_GT(claim->retryAfter, 25s);
  EXPECT_LE(claim->retryAfter, 30s);
  refused.cache.Stop();
  other.cache.Stop();

  struct Row {
    const char* period;
    std::string end;
    Kind kind;
  };
  for (const Row& row : {
           Row{"60000", std::to_string(WallMillis(-30s)), Kind::kSpent},
           Row{"60000", std::to_string(WallMillis(-10min)), Kind::kAlone},
           Row{"60000", "bald", Kind::kAlone},
           Row{"86400000", std::to_string(WallMillis(-23h)), Kind::kSpent},
           Row{"86400000", std::to_string(WallMillis(-25h)), Kind::kAlone},
           Row{"3600000", std::to_string(WallMillis(5s)), Kind::kFetch},
       }) {
    SCOPED_TRACE(std::string(row.period) + " " + row.end);
    ASSERT_TRUE(stranger_.Say({"FLUSHALL"}));
    ASSERT_TRUE(stranger_.Say({"SET", std::string(kPrefix) + "b:closed:" + row.period, row.end}));
    SharingInstance instance(redis_.Address());
    ASSERT_TRUE(instance.StartReachable());
    const auto found = instance.Lookup();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->kind, row.kind);
    EXPECT_EQ(found->refused, row.kind == Kind::kSpent);
    instance.cache.Stop();
  }
}

// A thousand instances in the set, each living for ever: believed, they would shrink every
// instance's share of the budget to one call while Redis is away.
TEST_F(PoisonedRedis, AFilledSetOfInstancesIsNotBelieved) {
  std::vector<std::string> add{"ZADD", std::string(kPrefix) + "instances"};
  for (int i = 0; i < 1000; ++i) add.insert(add.end(), {"1e15", "fremd" + std::to_string(i)});
  ASSERT_TRUE(stranger_.Say(add));
  SharingInstance instance(redis_.Address(), 1s, 20ms);
  instance.cache.Start();
  EXPECT_TRUE(instance.Logged("Lebenszeichen"));
  EXPECT_EQ(instance.cache.Instances(), 1U);
  EXPECT_TRUE(instance.cache.BudgetLeft().empty());
  instance.cache.Stop();
}

// Two instances that count each client's rate and share: a burst of 3 (refilling once in 1000
// s) and 3 % of 100 calls an hour, i.e. 3 calls.
RedisSharedCache::Settings Counting(const SharedCacheAddress& address) {
  RedisSharedCache::Settings settings = SharingInstance::Settings(address, 1s, 60s);
  settings.rate = {.perSecond = 0.001, .burst = 3, .maxClients = 10};
  settings.clientShare = 3;
  return settings;
}

ClientKey KeyOf(const char* address) {
  return ClientOf(boost::asio::ip::make_address(address)).key;
}

PositionKey Elsewhere(int i) {
  return {static_cast<std::int32_t>(4000 + i), 1285};
}

// One client asking by turns through two instances gets one burst and one share in all, not
// one at each: its requests past them are refused whichever instance it asks, while another
// client is still served, and a value fresh in Redis is still given past the share. Its
// address appears in no key.
TEST_F(PoisonedRedis, TwoInstancesCountAClientsRateAndShareOnce) {
  const ClientKey a = KeyOf("192.0.2.7");
  const ClientKey b = KeyOf("198.51.100.9");
  {
    SCOPED_TRACE("rate");
    RedisSharedCache::Settings settings = Counting(redis_.Address());
    settings.clientShare = 100;
    SharingInstance first(settings);
    SharingInstance second(settings);
    ASSERT_TRUE(first.StartReachable());
    ASSERT_TRUE(second.StartReachable());
    std::vector<Kind> kinds;
    for (int i = 0; i < 6; ++i) {
      const auto claim = (i % 2 == 0 ? first : second).Lookup(Elsewhere(i), a);
      ASSERT_TRUE(claim.has_value());
      kinds.push_back(claim->kind);
      if (claim->kind == Kind::kTooMany) {
        EXPECT_GE(claim->retryAfter, 1ms);
        EXPECT_LE(claim->retryAfter, 1000s);
      }
    }
    EXPECT_EQ(kinds, (std::vector{Kind::kFetch, Kind::kFetch, Kind::kFetch, Kind::kTooMany,
                                  Kind::kTooMany, Kind::kTooMany}));
    EXPECT_EQ(second.Lookup(Elsewhere(10), b)->kind, Kind::kFetch);
    first.cache.Stop();
    second.cache.Stop();
  }
  ASSERT_TRUE(stranger_.Say({"FLUSHALL"}));
  {
    SCOPED_TRACE("share");
    RedisSharedCache::Settings settings = Counting(redis_.Address());
    settings.rate.perSecond = 0;
    SharingInstance first(settings);
    SharingInstance second(settings);
    ASSERT_TRUE(first.StartReachable());
    ASSERT_TRUE(second.StartReachable());
    std::vector<Kind> kinds;
    for (int i = 0; i < 5; ++i) {
      const auto claim = (i % 2 == 0 ? first : second).Lookup(Elsewhere(i), a);
      ASSERT_TRUE(claim.has_value());
      kinds.push_back(claim->kind);
      if (claim->kind == Kind::kFetch) {
        (i % 2 == 0 ? first : second)
            .cache.Publish(Elsewhere(i), Observation{7.5, "2026-01-31T14:15", {}}, claim->token);
      }
      if (claim->kind == Kind::kShareSpent) {
        EXPECT_GE(claim->retryAfter, 1ms);
        EXPECT_LE(claim->retryAfter, 1h);
      }
    }
    EXPECT_EQ(kinds, (std::vector{Kind::kFetch, Kind::kFetch, Kind::kFetch, Kind::kShareSpent,
                                  Kind::kShareSpent}));
    // Fresh values cost no call: given past the share; another client's new position is fetched.
    const auto fresh = second.Lookup(Elsewhere(0), a);
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(fresh->kind, Kind::kFresh);
    EXPECT_EQ(first.Lookup(Elsewhere(3), b)->kind, Kind::kFetch);
    const auto keys = stranger_.Say({"KEYS", "*"});
    ASSERT_TRUE(keys.has_value());
    for (const RedisReply& key : keys->elements) {
      EXPECT_EQ(key.text.find("192"), std::string::npos) << key.text;
      EXPECT_EQ(key.text.find("c000:0207"), std::string::npos) << key.text;
    }
    first.cache.Stop();
    second.cache.Stop();
  }
}

// A client's bucket and share counters as a stranger sets them: values no instance writes are a
// fault (the instance counts alone), not a refusal of the client for ever; a key for the
// clients' names that is none is not used.
TEST_F(PoisonedRedis, ForgedClientCountersAreAFaultNotARefusal) {
  const ClientKey a = KeyOf("192.0.2.7");
  const std::string hex = "000102030405060708090a0b0c0d0e0f";
  DigestKey digestKey{};
  for (std::uint8_t i = 0; i < 16; ++i) digestKey[i] = i;
  const std::string name = std::string(kPrefix) + "k:" + ClientDigest(a, digestKey) + ":";
  const std::int64_t hour = WallMillis() / 3'600'000;
  struct Row {
    const char* what;
    std::vector<std::vector<std::string>> writes;
    Kind kind;
  };
  const auto share = [&name, hour](const char* used) {
    std::vector<std::vector<std::string>> writes;
    for (const std::int64_t index : {hour, hour + 1}) {
      writes.push_back({"SET", name + "c:3600000:" + std::to_string(index), used});
    }
    return writes;
  };
  for (const Row& row : std::initializer_list<Row>{
           {"nothing", {}, Kind::kFetch},
           {"an empty bucket", {{"HSET", name + "r", "tokens", "0", "at", "1"}}, Kind::kFetch},
           {"more tokens than the burst",
            {{"HSET", name + "r", "tokens", "1e300", "at", "1"}},
            Kind::kAlone},
           {"negative tokens", {{"HSET", name + "r", "tokens", "-5", "at", "1"}}, Kind::kAlone},
           {"no number", {{"HSET", name + "r", "tokens", "viele", "at", "1"}}, Kind::kAlone},
           {"counted in the future",
            {{"HSET", name + "r", "tokens", "0", "at", "1e15"}},
            Kind::kAlone},
           {"the share used", share("3"), Kind::kShareSpent},
           {"more than the share", share("999999999"), Kind::kAlone},
           {"a share of no number", share("nan"), Kind::kAlone},
       }) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(stranger_.Say({"FLUSHALL"}));
    ASSERT_TRUE(stranger_.Say({"SET", std::string(kPrefix) + "client-key", hex}));
    for (const auto& write : row.writes) ASSERT_TRUE(stranger_.Say(write));
    RedisSharedCache::Settings settings = Counting(redis_.Address());
    settings.rate.perSecond = 1;  // an empty bucket of 1970 is full again by now
    SharingInstance instance(settings);
    ASSERT_TRUE(instance.StartReachable());
    const auto claim = instance.Lookup(kPosition, a);
    ASSERT_TRUE(claim.has_value());
    EXPECT_EQ(claim->kind, row.kind);
    instance.cache.Stop();
  }
  // Until the key of the names is one, the instance does not share: it counts alone.
  ASSERT_TRUE(stranger_.Say({"FLUSHALL"}));
  ASSERT_TRUE(stranger_.Say({"SET", std::string(kPrefix) + "client-key", "kein Schlüssel"}));
  SharingInstance instance(Counting(redis_.Address()));
  instance.cache.Start();
  EXPECT_TRUE(instance.Logged("Lebenszeichen"));
  EXPECT_FALSE(instance.cache.Reachable());
  EXPECT_EQ(instance.Lookup(kPosition, a)->kind, Kind::kAlone);
  instance.cache.Stop();
}

// Redis' own clock, which the claim script counts by, in ms since the epoch.
std::optional<std::int64_t> RedisMillis(Stranger& stranger) {
  const auto time = stranger.Say({"TIME"});
  if (!time || time->elements.size() != 2) return std::nullopt;
  return std::stoll(time->elements[0].text) * 1000 + std::stoll(time->elements[1].text) / 1000;
}

// The table's earlier calls written into this moment's windows as the script counts them; each
// asked call a position of its own, so that only the budget decides. A case whose moment
// crossed the end of one of its windows is played again.
class RedisSharedCacheBudget : public PoisonedRedis,
                               public ::testing::WithParamInterface<testing::BudgetCase> {};

TEST_P(RedisSharedCacheBudget, TakesAndWaitsAsTheTableSays) {
  const testing::BudgetCase& c = GetParam();
  const auto crossed = [&c](std::int64_t from, std::int64_t to) {
    return std::any_of(c.limits.begin(), c.limits.end(), [from, to](const UpstreamLimit& limit) {
      const std::int64_t period = std::chrono::milliseconds(limit.period).count();
      return from / period != to / period;
    });
  };
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(stranger_.Say({"FLUSHALL"}));
    const auto before = RedisMillis(stranger_);
    ASSERT_TRUE(before.has_value());
    for (std::size_t i = 0; i < c.limits.size(); ++i) {
      const std::int64_t period = std::chrono::milliseconds(c.limits[i].period).count();
      ASSERT_TRUE(stranger_.Say({"SET",
                                 std::string(kPrefix) + "b:" + std::to_string(period) + ":" +
                                     std::to_string(*before / period),
                                 std::to_string(c.used[i])}));
    }
    RedisSharedCache::Settings settings = SharingInstance::Settings(redis_.Address(), 2s, 60s);
    settings.limits = c.limits;
    SharingInstance instance(settings);
    ASSERT_TRUE(instance.StartReachable());
    std::vector<SharedCache::Claim> claims;
    for (unsigned call = 0; call < c.asked; ++call) {
      const auto claim = instance.Lookup(Elsewhere(static_cast<int>(call)));
      ASSERT_TRUE(claim.has_value());
      claims.push_back(*claim);
    }
    instance.cache.Stop();
    const auto after = RedisMillis(stranger_);
    ASSERT_TRUE(after.has_value());
    if (crossed(*before, *after)) continue;
    for (unsigned call = 0; call < c.asked; ++call) {
      SCOPED_TRACE("call " + std::to_string(call));
      if (call < c.taken) {
        EXPECT_EQ(claims[call].kind, Kind::kFetch);
        continue;
      }
      ASSERT_TRUE(c.waitsFor.has_value());
      EXPECT_EQ(claims[call].kind, Kind::kSpent);
      EXPECT_FALSE(claims[call].refused);
      const std::int64_t period =
          std::chrono::milliseconds(c.limits.at(*c.waitsFor).period).count();
      EXPECT_LE(claims[call].retryAfter.count(), period - *before % period);
      EXPECT_GE(claims[call].retryAfter.count(), period - *after % period);
    }
    return;
  }
  FAIL() << "every round crossed the end of a window";
}

INSTANTIATE_TEST_SUITE_P(Cases, RedisSharedCacheBudget, ::testing::ValuesIn(testing::BudgetCases()),
                         [](const auto& info) { return info.param.name; });

// A client's refusals as no script of ours gives them, counting the clients (the unit table of
// replies, unit/redis_shared_cache_test.cpp, counts none): a wait for its rate longer than one
// request takes to refill (1000 s at 0.001/s), a wait for its share beyond the limit's window,
// a key for the clients' names that is none; each a fault, never a refusal of the client.
TEST(HostileSharedCache, AClientsRefusalIsBelievedOnlyWithinItsBounds) {
  const std::string keyed = "*3\r\n:1\r\n:0\r\n$32\r\n000102030405060708090a0b0c0d0e0f\r\n";
  struct Row {
    const char* what;
    std::string beat;
    std::string claim;
    Kind kind;
  };
  const auto refusal = [](const std::string& verdict, long long wait) {
    return "*4\r\n$" + std::to_string(verdict.size()) + "\r\n" + verdict +
           "\r\n$0\r\n\r\n:-2\r\n:" + std::to_string(wait) + "\r\n";
  };
  for (const Row& row : std::initializer_list<Row>{
           {"a rate's wait", keyed, refusal("rate", 999'000), Kind::kTooMany},
           {"a rate's wait beyond a refill", keyed, refusal("rate", 1'000'001), Kind::kAlone},
           {"a negative rate's wait", keyed, refusal("rate", -1), Kind::kAlone},
           {"a share's wait", keyed, refusal("share", 3'600'000), Kind::kShareSpent},
           {"a share's wait beyond the window", keyed, refusal("share", 3'600'001), Kind::kAlone},
           {"no key", "*2\r\n:1\r\n:0\r\n", refusal("share", 5'000), Kind::kAlone},
           {"a key too short", "*3\r\n:1\r\n:0\r\n$4\r\nabcd\r\n", refusal("share", 5'000),
            Kind::kAlone},
       }) {
    SCOPED_TRACE(row.what);
    HostileRedis redis([&row](const std::vector<std::string>& command) {
      if (command.size() > 1 && command[1].find("ZADD") != std::string::npos) {
        return HostileRedis::AtOnce(row.beat);
      }
      return HostileRedis::AtOnce(row.claim);
    });
    RedisSharedCache::Settings settings = SharingInstance::Settings(redis.Address(), 1s, 20ms);
    settings.rate = {.perSecond = 0.001, .burst = 3, .maxClients = 10};
    settings.clientShare = 3;
    SharingInstance instance(settings);
    instance.cache.Start();
    if (row.beat == keyed) {
      ASSERT_TRUE(instance.RunUntil([&instance] { return instance.cache.Reachable(); }));
    } else {
      EXPECT_TRUE(instance.Logged("Lebenszeichen"));
    }
    const auto claim = instance.Lookup(kPosition, KeyOf("192.0.2.7"));
    ASSERT_TRUE(claim.has_value());
    EXPECT_EQ(claim->kind, row.kind);
    instance.cache.Stop();
  }
}

// Redis trickles its answer: the lookup goes on alone at the call's deadline, long before the
// reply would have ended (30 s).
TEST(HostileSharedCache, ALookupDoesNotWaitForATrickledReply) {
  std::atomic<bool> trickle{false};
  HostileRedis redis([&trickle](const std::vector<std::string>& command) {
    if (command.size() > 1 && command[1].find("ZADD") != std::string::npos && !trickle) {
      return HostileRedis::AtOnce("*2\r\n:1\r\n:0\r\n");
    }
    return HostileRedis::Trickle("*3\r\n$5\r\nfetch\r\n$180\r\n" + std::string(180, 'x') +
                                 "\r\n:-2\r\n");
  });
  SharingInstance instance(redis.Address(), 200ms);
  ASSERT_TRUE(instance.StartReachable());
  trickle = true;
  const auto claim = instance.Lookup();
  ASSERT_TRUE(claim.has_value());
  EXPECT_EQ(claim->kind, Kind::kAlone);
  instance.cache.Stop();
}

}  // namespace
}  // namespace gw::wetterdienst
#endif  // GRADWANDLER_SHARED_CACHE
