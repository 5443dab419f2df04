// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/cache/redis/redis_shared_cache.h"

#include <algorithm>
#include <array>
#include <boost/asio/post.hpp>
#include <cmath>
#include <optional>
#include <random>
#include <string_view>
#include <utility>

#include "wetterdienst/cache/redis/redis_link.h"
#include "wetterdienst/upstream/upstream_refusal.h"

namespace gw::wetterdienst {
namespace {

namespace asio = boost::asio;
using std::chrono::milliseconds;

constexpr std::string_view kPrefix = "gradwandler-wetterdienst:";
constexpr milliseconds kFirstPoll{10};
constexpr milliseconds kLongestPoll{100};
// An instance that has not beaten for three beats is gone.
constexpr int kBeatsAlive = 3;
// More instances than a site runs: a set that a stranger filled, which would shrink each
// instance's share of the budget to nothing while Redis is away.
constexpr long long kMostInstances = 100;
// The least rate that the wait of a refused request is read by: the command line's least.
constexpr double kLeastCountedRate = 0.001;
// How far beyond its window's length an end of Open-Meteo's refusals may lie (the script's 5 s).
constexpr milliseconds kRefusalSlack{5'000};
static_assert(kRefusalSlack > kWindowMargin + kSharedClockSkew);

// KEYS: value, stale copy, right. ARGV: token, the right's time in ms (0: no right, nothing is
// shared but the budget), the budget's key prefix, the client's key prefix, its rate per second
// ("0": no request of it to count now) and burst, then each limit's calls, period in ms and
// the client's share of the calls ("0": not counted). Answers {"rate", "", -2, ms until the
// client's bucket holds a request again}, {"fresh", value, pttl}, or {"busy" | "fetch", stale,
// pttl}, or {"spent" | "share", stale, pttl, ms until every limit (of the budget, or of the
// client's share; a spent budget is the answer before a spent share) allows a call again}; a
// missing stale copy is "" with pttl -2. A counter or bucket that no instance can have
// written (more calls than its limit, more tokens than the burst, no number) is {"forged",
// stale, pttl}: a Redis fault, not a spent budget.
// Before the budget, Open-Meteo's own refusals (CloseUpstream): for each window it counts (a
// minute, an hour, a day, in ms) the wall clock's ms when it ends, under the budget's prefix as
// "closed:PERIOD". While one is ahead, {"spent", stale, pttl, ms to its end, "refused"}; an end
// further ahead than its window's length and 5 s (kWindowMargin and kSharedClockSkew, and a
// second) is no instance's, and "forged".
constexpr char kClaim[] = R"lua(
local time = redis.call('TIME')
local now = tonumber(time[1]) * 1000 + math.floor(tonumber(time[2]) / 1000)
if ARGV[5] ~= '0' then
  local key = ARGV[4] .. 'r'
  local rate, burst = tonumber(ARGV[5]) / 1000, tonumber(ARGV[6])
  local bucket = redis.call('HMGET', key, 'tokens', 'at')
  local tokens, at = burst, now
  if bucket[1] or bucket[2] then tokens, at = tonumber(bucket[1]), tonumber(bucket[2]) end
  if not tokens or not at or tokens ~= tokens or at ~= at or tokens < 0 or tokens > burst or
      at > now + 2000 then
    return {'forged', '', -2}
  end
  tokens = math.min(burst, tokens + math.max(0, now - at) * rate)
  if tokens < 1 then return {'rate', '', -2, math.ceil((1 - tokens) / rate)} end
  tokens = tokens - 1
  redis.call('HSET', key, 'tokens', string.format('%.6f', tokens), 'at', string.format('%d', now))
  redis.call('PEXPIRE', key, string.format('%d', math.min(86400000, math.ceil((burst - tokens) / rate) + 1000)))
end
local fresh = redis.call('GET', KEYS[1])
if fresh then return {'fresh', fresh, redis.call('PTTL', KEYS[1])} end
local stale = redis.call('GET', KEYS[2])
local staleTtl = -2
if stale then staleTtl = redis.call('PTTL', KEYS[2]) else stale = '' end
local closed = 0
for _, period in ipairs({60000, 3600000, 86400000}) do
  local ends = redis.call('GET', ARGV[3] .. 'closed:' .. period)
  if ends then
    ends = tonumber(ends)
    if not ends or ends - now > period + 5000 then return {'forged', stale, staleTtl} end
    closed = math.max(closed, ends - now)
  end
end
if closed > 0 then return {'spent', stale, staleTtl, closed, 'refused'} end
if ARGV[2] ~= '0' and not redis.call('SET', KEYS[3], ARGV[1], 'NX', 'PX', ARGV[2]) then
  return {'busy', stale, staleTtl}
end
local wait, mine, forged = 0, 0, false
local counters = {}
local function count(key, limit, period)
  counters[#counters + 1] = {key, period}
  local used = tonumber(redis.call('GET', key) or '0')
  if not used or used ~= used or used < 0 or used > limit then forged = true
  elseif used >= limit then return tonumber(period) - now % tonumber(period) end
  return 0
end
for i = 7, #ARGV, 3 do
  local window = ':' .. string.format('%d', math.floor(now / tonumber(ARGV[i + 1])))
  wait = math.max(wait, count(ARGV[3] .. ARGV[i + 1] .. window, tonumber(ARGV[i]), ARGV[i + 1]))
  if ARGV[i + 2] ~= '0' then
    mine = math.max(mine, count(ARGV[4] .. 'c:' .. ARGV[i + 1] .. window, tonumber(ARGV[i + 2]),
                                ARGV[i + 1]))
  end
end
if forged or wait > 0 or mine > 0 then
  if ARGV[2] ~= '0' then redis.call('DEL', KEYS[3]) end
  if forged then return {'forged', stale, staleTtl} end
  if wait > 0 then return {'spent', stale, staleTtl, wait} end
  return {'share', stale, staleTtl, mine}
end
for _, counter in ipairs(counters) do
  if redis.call('INCR', counter[1]) == 1 then redis.call('PEXPIRE', counter[1], counter[2]) end
end
return {'fetch', stale, staleTtl}
)lua";

// KEYS: value, stale copy, right. ARGV: value, its TTL in ms, the stale copy's, token.
constexpr char kPublish[] = R"lua(
if ARGV[2] ~= '0' then redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2]) end
if ARGV[3] ~= '0' then redis.call('SET', KEYS[2], ARGV[1], 'PX', ARGV[3]) end
if redis.call('GET', KEYS[3]) == ARGV[4] then redis.call('DEL', KEYS[3]) end
return 1
)lua";

// KEYS: a window's key of Open-Meteo's refusals. ARGV: its end in ms of the wall clock, how long
// to keep it in ms. A later end known already stays; one that is no number is replaced.
constexpr char kClose[] = R"lua(
local known = tonumber(redis.call('GET', KEYS[1]) or '0')
if not known or known < tonumber(ARGV[1]) then
  redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2])
end
return 1
)lua";

// KEYS: right. ARGV: token. Only the holder's own right goes.
constexpr char kRelease[] = R"lua(
if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end
return 0
)lua";

// KEYS: the instances, the key of the clients' names. ARGV: this one, how long it counts as
// alive in ms, the key it proposes ("": clients are not counted here), the budget's key prefix,
// each limit's calls and period in ms. Answers the instances alive, then each limit's calls
// made in its window (-1 for a counter no instance can have written), then the key, if one
// was proposed.
constexpr char kBeat[] = R"lua(
local time = redis.call('TIME')
local now = tonumber(time[1]) * 1000 + math.floor(tonumber(time[2]) / 1000)
redis.call('ZADD', KEYS[1], now + tonumber(ARGV[2]), ARGV[1])
redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', now)
redis.call('PEXPIRE', KEYS[1], ARGV[2])
local answer = {redis.call('ZCARD', KEYS[1])}
for i = 5, #ARGV, 2 do
  local limit, period = tonumber(ARGV[i]), tonumber(ARGV[i + 1])
  local key = ARGV[4] .. ARGV[i + 1] .. ':' .. string.format('%d', math.floor(now / period))
  local used = tonumber(redis.call('GET', key) or '0')
  if not used or used < 0 or used > limit then used = -1 end
  answer[#answer + 1] = used
end
if ARGV[3] ~= '' then
  redis.call('SET', KEYS[2], ARGV[3], 'NX')
  answer[#answer + 1] = redis.call('GET', KEYS[2])
end
return answer
)lua";

std::string PositionPart(PositionKey position) {
  return FormatHundredths(position.latitudeHundredths) + ":" +
         FormatHundredths(position.longitudeHundredths);
}

std::string Key(char kind, PositionKey position) {
  std::string key(kPrefix);
  key += kind;
  key += ':';
  key += PositionPart(position);
  return key;
}

std::string Millis(milliseconds duration) {
  return std::to_string(duration.count());
}

std::string Hex(const DigestKey& key) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : key) {
    text += kHex[byte >> 4U];
    text += kHex[byte & 0xfU];
  }
  return text;
}

// The key as Hex() wrote it, or nothing.
std::optional<DigestKey> FromHex(std::string_view text) {
  if (text.size() != 2 * DigestKey{}.size()) return std::nullopt;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  DigestKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int high = digit(text[2 * i]);
    const int low = digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    key[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return key;
}

// A number a script of ours can have written as a wait: from 0 up to `most`.
bool IsWait(const RedisReply& reply, milliseconds most) {
  return reply.type == RedisReply::Type::kInteger && reply.integer >= 0 &&
         reply.integer <= most.count();
}

bool IsText(const RedisReply& reply) {
  return reply.type == RedisReply::Type::kString;
}
bool IsNumber(const RedisReply& reply) {
  return reply.type == RedisReply::Type::kInteger;
}

// A value read back, aged by its own fetch time; nothing when it is no value of ours, fails the
// checks an upstream value passes, or is older than `oldest`. Its TTL is only checked for its
// type: a stranger may have set any TTL, or none.
std::optional<Observation> Aged(const RedisReply& value, const RedisReply& ttl,
                                std::chrono::system_clock::time_point now, milliseconds oldest) {
  if (!IsText(value) || !IsNumber(ttl)) return std::nullopt;
  return DecodeSharedValue(value.text, now, oldest);
}

}  // namespace

struct RedisSharedCache::Waiting {
  PositionKey position;
  std::function<void(Claim)> done;
  std::string token;
  std::string client;           // the prefix of the client's keys; empty: not counted
  bool requestCounted = false;  // its request is counted once, not at every poll
  std::chrono::steady_clock::time_point deadline;
  milliseconds pause = kFirstPoll;
  asio::steady_timer timer;
  Waiting(asio::io_context& io, PositionKey p, std::function<void(Claim)> d)
      : position(p), done(std::move(d)), timer(io) {}
};

RedisSharedCache::RedisSharedCache(asio::io_context& io, Settings settings, FailureLog log,
                                   const LinkMaker& link)
    : io_(io), settings_(std::move(settings)), log_(std::move(log)), beatTimer_(io) {
  std::random_device random;
  std::mt19937_64 generator((static_cast<std::uint64_t>(random()) << 32U) ^ random());
  instance_ = std::to_string(generator());
  tokens_ = generator();
  for (std::uint8_t& byte : digestKey_) byte = static_cast<std::uint8_t>(generator());
  const std::weak_ptr<bool> alive = alive_;
  RedisCalls::StateChanged changed = [this, alive](bool reachable, const std::string& reason) {
    asio::post(io_, [this, alive, reachable, reason] {
      if (alive.expired() || stopped_) return;
      if (reachable) {
        log_({Severity::kInfo, "Redis",
              "Redis wieder erreichbar: die Instanzen teilen Cache und Budget wieder"});
      } else {
        log_({Severity::kWarning, "Redis",
              "Redis " + reason + ": die Instanz arbeitet allein weiter, mit eigenem Cache und " +
                  "ihrem Teil (1/" + std::to_string(instances_) +
                  ") des Budgets; sie versucht es wieder"});
      }
    });
  };
  if (link) {
    link_ = link(std::move(changed));
    return;
  }
  RedisLink::Settings linkSettings;
  linkSettings.address = settings_.shared.address;
  linkSettings.password = settings_.shared.password;
  linkSettings.caFile = settings_.shared.caFile;
  linkSettings.timeout = settings_.shared.timeout;
  link_ = std::make_unique<RedisLink>(std::move(linkSettings), std::move(changed));
}

RedisSharedCache::~RedisSharedCache() {
  link_->Stop();
}

void RedisSharedCache::Start() {
  Beat();
}

void RedisSharedCache::Stop() {
  stopped_ = true;
  beatTimer_.cancel();
  link_->Stop();
}

std::string RedisSharedCache::NewToken() {
  return instance_ + "-" + std::to_string(++tokens_);
}

std::vector<std::string> RedisSharedCache::BudgetArguments() const {
  std::vector<std::string> arguments{std::string(kPrefix) + "b:"};
  for (const UpstreamLimit& limit : settings_.limits) {
    arguments.push_back(std::to_string(limit.calls));
    arguments.push_back(Millis(std::chrono::duration_cast<milliseconds>(limit.period)));
  }
  return arguments;
}

void RedisSharedCache::Script(const char* script, std::vector<std::string> keys,
                              std::vector<std::string> arguments,
                              std::function<void(std::optional<RedisReply>)> done) {
  std::vector<std::string> command{"EVAL", script, std::to_string(keys.size())};
  command.insert(command.end(), std::make_move_iterator(keys.begin()),
                 std::make_move_iterator(keys.end()));
  command.insert(command.end(), std::make_move_iterator(arguments.begin()),
                 std::make_move_iterator(arguments.end()));
  // The answer, or nothing when the call's time has run out, whichever comes first: the link
  // keeps the same deadline, and this one holds even while its thread is busy connecting.
  struct Pending {
    std::function<void(std::optional<RedisReply>)> done;
    asio::steady_timer timer;
  };
  auto pending = std::make_shared<Pending>(Pending{std::move(done), asio::steady_timer(io_)});
  const std::weak_ptr<bool> alive = alive_;
  const auto answer = [alive, pending](std::optional<RedisReply> reply) {
    if (alive.expired() || !pending->done) return;
    auto callback = std::move(pending->done);
    pending->done = nullptr;
    pending->timer.cancel();
    callback(std::move(reply));
  };
  pending->timer.expires_after(settings_.shared.timeout);
  pending->timer.async_wait([answer](const boost::system::error_code& ec) {
    if (!ec) answer(std::nullopt);
  });
  link_->Call(std::move(command), [this, answer](std::optional<RedisReply> reply) mutable {
    asio::post(io_, [answer, reply = std::move(reply)]() mutable { answer(std::move(reply)); });
  });
}

milliseconds RedisSharedCache::LongestPeriod() const {
  milliseconds longest{0};
  for (const UpstreamLimit& limit : settings_.limits) {
    longest = std::max(longest, std::chrono::duration_cast<milliseconds>(limit.period));
  }
  return longest;
}

void RedisSharedCache::Untrusted(const char* what) {
  link_->Distrust(std::string("antwortet unverständlich (") + what + ")");
}

void RedisSharedCache::Lookup(PositionKey position, const ClientKey& client,
                              std::function<void(Claim)> done) {
  if (stopped_ || !Reachable()) {
    done(Claim{});  // kAlone at once: nobody waits for a Redis that is away
    return;
  }
  auto waiting = std::make_shared<Waiting>(io_, position, std::move(done));
  waiting->token = NewToken();
  if (CountsClients()) {
    waiting->client = std::string(kPrefix) + "k:" + ClientDigest(client, digestKey_) + ":";
  }
  waiting->deadline = std::chrono::steady_clock::now() + settings_.fetchRight;
  Ask(waiting);
}

void RedisSharedCache::Ask(const std::shared_ptr<Waiting>& waiting) {
  const PositionKey position = waiting->position;
  const bool countRequest = !waiting->client.empty() && settings_.rate.perSecond > 0 &&
                            !std::exchange(waiting->requestCounted, true);
  std::vector<std::string> arguments{
      waiting->token,
      Millis(settings_.lifetime > milliseconds::zero() ? settings_.fetchRight
                                                       : milliseconds::zero()),
      std::string(kPrefix) + "b:",
      waiting->client,
      countRequest ? std::to_string(std::max(settings_.rate.perSecond, kLeastCountedRate)) : "0",
      std::to_string(settings_.rate.burst)};
  for (const UpstreamLimit& limit : settings_.limits) {
    arguments.push_back(std::to_string(limit.calls));
    arguments.push_back(Millis(std::chrono::duration_cast<milliseconds>(limit.period)));
    arguments.push_back(waiting->client.empty() || settings_.clientShare >= 100
                            ? "0"
                            : std::to_string(ClientShareOf(limit.calls, settings_.clientShare)));
  }
  Script(kClaim, {Key('t', position), Key('s', position), Key('l', position)}, std::move(arguments),
         [this, waiting](const std::optional<RedisReply>& reply) { OnClaim(waiting, reply); });
}

void RedisSharedCache::OnClaim(const std::shared_ptr<Waiting>& waiting,
                               const std::optional<RedisReply>& reply) {
  Claim claim;
  if (!reply || stopped_) {
    waiting->done(claim);
    return;
  }
  const auto& parts = reply->elements;
  if (reply->type != RedisReply::Type::kArray || parts.size() < 3 || !IsText(parts[0])) {
    Untrusted("Abruf");
    waiting->done(claim);
    return;
  }
  const std::string& verdict = parts[0].text;
  if (verdict == "rate") {
    // At most the time one request takes to refill, or it is no answer of the script's.
    const milliseconds most(static_cast<long long>(
        std::ceil(1'000.0 / std::max(settings_.rate.perSecond, kLeastCountedRate))));
    if (parts.size() == 4 && IsWait(parts[3], most)) {
      claim.kind = Claim::Kind::kTooMany;
      claim.retryAfter = milliseconds(std::max<long long>(1, parts[3].integer));
      waiting->done(std::move(claim));
      return;
    }
    Untrusted("Rate");
    waiting->done(Claim{});
    return;
  }
  if (verdict == "fresh") {
    claim.value =
        Aged(parts[1], parts[2], settings_.wallClock(), settings_.lifetime + kSharedClockSkew);
    if (!claim.value) {
      Untrusted("Wert");
      waiting->done(Claim{});
      return;
    }
    claim.kind = Claim::Kind::kFresh;
    waiting->done(std::move(claim));
    return;
  }
  // The stale copy, when there is one.
  if (!IsText(parts[1]) || !IsNumber(parts[2])) {
    Untrusted("Abruf");
    waiting->done(claim);
    return;
  }
  if (!parts[1].text.empty()) {
    claim.value = Aged(parts[1], parts[2], settings_.wallClock(),
                       settings_.lifetime + settings_.staleIfError);
    if (!claim.value) {
      Untrusted("alter Wert");
      waiting->done(Claim{});
      return;
    }
  }
  if (verdict == "busy") {
    // Another instance fetches it: its value comes soon, or its right runs out.
    if (std::chrono::steady_clock::now() >= waiting->deadline) {
      waiting->done(Claim{});
      return;
    }
    waiting->timer.expires_after(waiting->pause);
    waiting->pause = std::min(waiting->pause * 2, kLongestPoll);
    waiting->timer.async_wait([this, waiting](const boost::system::error_code& ec) {
      if (ec || stopped_) {
        waiting->done(Claim{});
        return;
      }
      Ask(waiting);
    });
    return;
  }
  if (verdict == "fetch") {
    claim.kind = Claim::Kind::kFetch;
    claim.token = waiting->token;
    waiting->done(std::move(claim));
    return;
  }
  // The wait is the rest of a limit's window, or of one of Open-Meteo's refusals (checked by the
  // script against its window): none longer, or it is no answer of the script's.
  const bool refused =
      verdict == "spent" && parts.size() == 5 && IsText(parts[4]) && parts[4].text == "refused";
  const milliseconds longest =
      refused ? milliseconds(std::chrono::hours(24)) + kRefusalSlack : LongestPeriod();
  if ((verdict == "spent" || verdict == "share") && (parts.size() == 4 || refused) &&
      IsWait(parts[3], longest)) {
    claim.kind = verdict == "spent" ? Claim::Kind::kSpent : Claim::Kind::kShareSpent;
    claim.retryAfter = milliseconds(std::max<long long>(1, parts[3].integer));
    claim.refused = refused;
    waiting->done(std::move(claim));
    return;
  }
  Untrusted(verdict == "forged" ? "Budgetzähler" : "Abruf");
  waiting->done(Claim{});
}

void RedisSharedCache::Publish(PositionKey position, const Observation& observation,
                               const std::string& token) {
  Script(kPublish, {Key('t', position), Key('s', position), Key('l', position)},
         {EncodeSharedValue(observation, settings_.wallClock()), Millis(settings_.lifetime),
          Millis(settings_.staleIfError), token},
         [this](const std::optional<RedisReply>& reply) {
           if (reply && !IsNumber(*reply)) Untrusted("Speichern");
         });
}

void RedisSharedCache::Release(PositionKey position, const std::string& token) {
  Script(kRelease, {Key('l', position)}, {token}, [this](const std::optional<RedisReply>& reply) {
    if (reply && !IsNumber(*reply)) Untrusted("Freigeben");
  });
}

void RedisSharedCache::CloseUpstream(std::chrono::seconds period,
                                     std::chrono::system_clock::time_point end) {
  const auto keep = std::chrono::ceil<milliseconds>(end - settings_.wallClock());
  if (keep <= milliseconds::zero()) return;
  Script(kClose,
         {std::string(kPrefix) +
          "b:closed:" + Millis(std::chrono::duration_cast<milliseconds>(period))},
         {Millis(std::chrono::duration_cast<milliseconds>(end.time_since_epoch())), Millis(keep)},
         [this](const std::optional<RedisReply>& reply) {
           if (reply && !IsNumber(*reply)) Untrusted("Sperre");
         });
}

void RedisSharedCache::Beat() {
  if (stopped_) return;
  std::vector<std::string> arguments{instance_, Millis(settings_.beat * kBeatsAlive),
                                     CountsClients() ? Hex(digestKey_) : ""};
  for (std::string& argument : BudgetArguments()) arguments.push_back(std::move(argument));
  Script(kBeat, {std::string(kPrefix) + "instances", std::string(kPrefix) + "client-key"},
         std::move(arguments), [this](const std::optional<RedisReply>& reply) {
           if (reply) {
             const auto& parts = reply->elements;
             const std::size_t numbers = settings_.limits.size() + 1;
             bool understood =
                 reply->type == RedisReply::Type::kArray &&
                 parts.size() == numbers + (CountsClients() ? 1 : 0) &&
                 std::all_of(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(numbers),
                             IsNumber) &&
                 parts[0].integer >= 1 && parts[0].integer <= kMostInstances;
             std::optional<DigestKey> key;
             if (understood && CountsClients()) {
               key = IsText(parts.back()) ? FromHex(parts.back().text) : std::nullopt;
               understood = key.has_value();
             }
             std::vector<std::uint64_t> left;
             for (std::size_t i = 1; understood && i < numbers; ++i) {
               const std::uint64_t calls = settings_.limits[i - 1].calls;
               understood =
                   parts[i].integer >= 0 && static_cast<std::uint64_t>(parts[i].integer) <= calls;
               if (understood) left.push_back(calls - static_cast<std::uint64_t>(parts[i].integer));
             }
             if (understood) {
               instances_ = static_cast<std::uint64_t>(parts[0].integer);
               budgetLeft_ = std::move(left);
               if (key) {
                 digestKey_ = *key;
                 digestKnown_ = true;
               }
             } else {
               Untrusted("Lebenszeichen");
             }
           }
           if (stopped_) return;
           // Clients are counted here only once the key of their names is known: soon.
           beatTimer_.expires_after(CountsClients() && !digestKnown_
                                        ? std::min<milliseconds>(settings_.beat, kLongestPoll)
                                        : settings_.beat);
           beatTimer_.async_wait([this](const boost::system::error_code& ec) {
             if (!ec) Beat();
           });
         });
}

}  // namespace gw::wetterdienst
