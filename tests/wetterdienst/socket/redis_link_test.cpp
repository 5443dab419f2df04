// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The link to Redis against a Redis that lies: replies larger than any the service asks for,
// without end, trickled, or slow enough that calls would queue. Each closes the link (Redis
// counts as away) without the process keeping more than one small reply, and no call waits
// past its deadline.
// Built where the service has Redis (GRADWANDLER_SHARED_CACHE).
#include <gtest/gtest.h>
#ifdef GRADWANDLER_SHARED_CACHE

#include <chrono>
#include <future>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hostile_redis.h"
#include "wetterdienst/cache/redis/redis_link.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;
using testing::HostileRedis;
using testing::kPatience;
using testing::WaitUntil;

RedisLink::Settings LinkTo(const HostileRedis& redis, std::chrono::milliseconds timeout = 200ms) {
  RedisLink::Settings settings;
  settings.address = redis.Address();
  settings.timeout = timeout;
  return settings;
}

// Whatever comes, the answer comes by the deadline, a reply only when it was one, and the link
// never holds more than the largest reply it accepts.
TEST(RedisLinkTrust, RefusesRepliesTooLargeOrEndlessWithoutBufferingThem) {
  struct Row {
    const char* what;
    HostileRedis::Answer answer;
    bool usable;
  };
  const std::vector<Row> rows{
      {"a value", HostileRedis::AtOnce("$5\r\nhallo\r\n"), true},
      {"a 64 MiB value",
       HostileRedis::Endless("$67108864\r\n" + std::string(1 << 16, 'x'), "xxxxxxxx"), false},
      {"a value without end", HostileRedis::Endless("$4000\r\n", std::string(4096, 'x')), false},
      {"an array without end", HostileRedis::Endless("*1000\r\n", ":1\r\n"), false},
      {"a huge array", HostileRedis::Endless("*2147483647\r\n", ":1\r\n"), false},
      {"a status without end", HostileRedis::Endless("+", "aaaaaaaa"), false},
      {"a large error",
       HostileRedis::AtOnce("-ERR " + std::string(std::size_t{64} * 1024, 'e') + "\r\n"), false},
      {"no RESP", HostileRedis::AtOnce("HTTP/1.1 200 OK\r\n\r\n"), false},
      {"silence", HostileRedis::AtOnce("$5\r\nhallo\r\n", 30s), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HostileRedis redis([&row](const std::vector<std::string>&) { return row.answer; });
    RedisLink link(LinkTo(redis), [](bool, const std::string&) {});
    ASSERT_TRUE(WaitUntil([&link] { return link.Reachable(); }, kPatience));
    std::promise<std::optional<RedisReply>> answered;
    link.Call({"GET", "k"}, [&answered](std::optional<RedisReply> reply) {
      answered.set_value(std::move(reply));
    });
    auto answer = answered.get_future();
    ASSERT_EQ(answer.wait_for(kPatience), std::future_status::ready);
    const std::optional<RedisReply> reply = answer.get();
    EXPECT_EQ(reply.has_value(), row.usable);
    if (reply) {
      EXPECT_EQ(reply->text, "hallo");
    }
    EXPECT_EQ(link.Reachable(), row.usable);
    EXPECT_LE(link.MostBuffered(), kMostReplyBytes + 1);
    link.Stop();
  }
}

// A reply of 200 bytes, one every 150 ms, would take 30 s: the call gives up at its deadline.
TEST(RedisLinkTrust, ATrickledReplyEndsAtTheCallsDeadline) {
  HostileRedis redis([](const std::vector<std::string>&) {
    return HostileRedis::Trickle("$194\r\n" + std::string(194, 'x') + "\r\n");
  });
  RedisLink link(LinkTo(redis), [](bool, const std::string&) {});
  ASSERT_TRUE(WaitUntil([&link] { return link.Reachable(); }, kPatience));
  std::promise<std::optional<RedisReply>> answered;
  link.Call({"GET", "k"},
            [&answered](std::optional<RedisReply> reply) { answered.set_value(std::move(reply)); });
  auto answer = answered.get_future();
  ASSERT_EQ(answer.wait_for(kPatience), std::future_status::ready);
  EXPECT_FALSE(answer.get().has_value());
  EXPECT_FALSE(link.Reachable());
}

// Each reply takes 0.4 s of a 0.5 s deadline: one after the other, all twenty calls would be
// answered, the last after 8 s. The calls behind the first give up when their own deadline
// passes, while they wait, so some are never answered. Not timed: that they give up is the point.
TEST(RedisLinkTrust, CallsDoNotQueuePastTheirDeadline) {
  HostileRedis redis(
      [](const std::vector<std::string>&) { return HostileRedis::AtOnce("+OK\r\n", 400ms); });
  RedisLink link(LinkTo(redis, 500ms), [](bool, const std::string&) {});
  ASSERT_TRUE(WaitUntil([&link] { return link.Reachable(); }, kPatience));
  constexpr int kCalls = 20;
  std::vector<std::promise<bool>> answered(kCalls);
  for (auto& promise : answered) {
    link.Call({"SET", "k", "v"}, [&promise](const std::optional<RedisReply>& reply) {
      promise.set_value(reply.has_value());
    });
  }
  int replies = 0;
  for (auto& promise : answered) {
    auto answer = promise.get_future();
    ASSERT_EQ(answer.wait_for(kPatience), std::future_status::ready);
    replies += answer.get() ? 1 : 0;
  }
  EXPECT_LT(replies, kCalls);
  link.Stop();
}

}  // namespace
}  // namespace gw::wetterdienst
#endif  // GRADWANDLER_SHARED_CACHE
