// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/redis_link.h"

#include <hiredis.h>
#include <sys/time.h>

#include <algorithm>
#include <utility>

namespace gw::wetterdienst {
namespace {

// Runs a single thread that owns the hiredis connection and works through a queue other threads
// fill. Under mutex_, Call, Distrust and Stop only change shared state and wake that thread; Run
// looks at the state afresh on each pass of its loop and connects, sends one command, or waits.
// Connect and Command block, so Run gives up the lock around them, as it does around callbacks. A
// failure of either goes to Lost, which frees the connection, sets the pause and fails what is
// queued. Replies are copied out of hiredis' memory before they reach a callback.
timeval TimevalOf(std::chrono::milliseconds duration) {
  timeval tv{};
  tv.tv_sec = static_cast<decltype(tv.tv_sec)>(duration.count() / 1000);
  tv.tv_usec = static_cast<decltype(tv.tv_usec)>((duration.count() % 1000) * 1000);
  return tv;
}

redisContext* Context(void* context) {
  return static_cast<redisContext*>(context);
}

// Recurses into arrays, so the copy owns the whole tree and the original can be freed right after.
// Reply types without a case here become kNil.
RedisReply Copy(const redisReply& reply) {
  RedisReply copy;
  switch (reply.type) {
    case REDIS_REPLY_STRING:
      copy.type = RedisReply::Type::kString;
      break;
    case REDIS_REPLY_ARRAY:
      copy.type = RedisReply::Type::kArray;
      break;
    case REDIS_REPLY_INTEGER:
      copy.type = RedisReply::Type::kInteger;
      break;
    case REDIS_REPLY_STATUS:
      copy.type = RedisReply::Type::kStatus;
      break;
    case REDIS_REPLY_ERROR:
      copy.type = RedisReply::Type::kError;
      break;
    default:
      copy.type = RedisReply::Type::kNil;
      break;
  }
  // Copied by length, so a value with zero bytes in it stays whole.
  if (reply.str != nullptr) copy.text.assign(reply.str, reply.len);
  copy.integer = reply.integer;
  for (std::size_t i = 0; i < reply.elements; ++i) {
    copy.elements.push_back(Copy(*reply.element[i]));
  }
  return copy;
}

// Runs one command; nothing when the connection failed (then `reason` says why).
std::optional<RedisReply> Command(redisContext* context, const std::vector<std::string>& arguments,
                                  std::string& reason) {
  // The pointers view the strings in `arguments`, which outlive the blocking call; with the
  // lengths passed along, an argument may hold spaces or zero bytes.
  std::vector<const char*> pointers;
  std::vector<std::size_t> lengths;
  for (const std::string& argument : arguments) {
    pointers.push_back(argument.data());
    lengths.push_back(argument.size());
  }
  auto* reply = static_cast<redisReply*>(redisCommandArgv(
      context, static_cast<int>(arguments.size()), pointers.data(), lengths.data()));
  // hiredis gives no reply object when the connection failed or timed out, and its context can't
  // be used again after that: the caller has to drop it.
  if (reply == nullptr) {
    reason = context->err != 0 ? std::string(context->errstr) : "keine Antwort";
    return std::nullopt;
  }
  RedisReply copy = Copy(*reply);
  freeReplyObject(reply);
  return copy;
}

}  // namespace

// thread_ is the last member, so the mutex, the queue and the settings exist before Run touches
// them. `changed` may be called before this constructor returns.
RedisLink::RedisLink(Settings settings, StateChanged changed)
    : settings_(std::move(settings)), changed_(std::move(changed)), thread_([this] { Run(); }) {}

RedisLink::~RedisLink() {
  Stop();
}

// `done` is moved only in the branch that returns, so it is still whole for the refusal at the
// end, which runs after the lock is released: a callback may call back into the link.
void RedisLink::Call(std::vector<std::string> arguments, Done done) {
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (queued_.size() < settings_.maxQueued) {
      queued_.push_back({std::move(arguments), std::move(done)});
      wake_.notify_one();
      return;
    }
  }
  done(std::nullopt);  // on the caller's thread: it posts anyway
}

// Leaves only a note, since the context belongs to the link's thread; Run acts on it before the
// next command. A second reason replaces one not yet seen, and without a connection the note is
// discarded.
void RedisLink::Distrust(const std::string& reason) {
  const std::lock_guard lock(mutex_);
  distrusted_ = reason;
  wake_.notify_one();
}

void RedisLink::Stop() {
  {
    const std::lock_guard lock(mutex_);
    if (stopping_ && !thread_.joinable()) return;
    stopping_ = true;
    queued_.clear();
    wake_.notify_one();
  }
  // A callback on the link's thread may call Stop; joining itself there would deadlock. From other
  // threads the join waits for a blocking call in progress.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

// Runs without the mutex. context_ is set only once the whole greeting has succeeded, so Run never
// sends a job over a half-prepared connection.
bool RedisLink::Connect(std::string& reason) {
  const timeval timeout = TimevalOf(settings_.timeout);
  const SharedCacheAddress& address = settings_.address;
  redisContext* context = address.socketPath.empty()
                              ? redisConnectWithTimeout(address.host.c_str(), address.port, timeout)
                              : redisConnectUnixWithTimeout(address.socketPath.c_str(), timeout);
  if (context == nullptr) {
    reason = "kein Speicher für die Verbindung";
    return false;
  }
  // Takes `why` by value: errstr lies inside the context and must be copied before redisFree.
  const auto fail = [&](std::string why) {
    reason = std::move(why);
    redisFree(context);
    return false;
  };
  if (context->err != 0) return fail(context->errstr);
  // The time-out given at connecting covers only that step; this one bounds the later reads and
  // writes.
  if (redisSetTimeout(context, timeout) != REDIS_OK) return fail("Zeitgrenze nicht gesetzt");
  redisEnableKeepAlive(context);
  // The order counts: a Redis that asks for a password refuses SELECT and PING before AUTH. PING
  // is sent even without password or database, so a connection counts only after a real answer.
  std::vector<std::vector<std::string>> greeting;
  if (!settings_.password.empty()) {
    if (address.user.empty()) {
      greeting.push_back({"AUTH", settings_.password});
    } else {
      greeting.push_back({"AUTH", address.user, settings_.password});
    }
  }
  if (address.database != 0) greeting.push_back({"SELECT", std::to_string(address.database)});
  greeting.push_back({"PING"});
  for (const auto& command : greeting) {
    std::string why;
    const auto reply = Command(context, command, why);
    if (!reply) return fail(why);
    // The reply's text may echo the command; the password is never in an error of Redis', but
    // the first word is all the log needs.
    if (reply->type == RedisReply::Type::kError) {
      return fail(command.front() + " abgewiesen: " + reply->text.substr(0, reply->text.find(' ')));
    }
    if (reply->type != RedisReply::Type::kStatus) return fail("Antwort ist kein Redis-Status");
  }
  context_ = context;
  return true;
}

// Expects `lock` held and returns with it held, but releases it for the callbacks, so the caller
// must look at the state again afterwards.
void RedisLink::Lost(const std::string& reason, std::unique_lock<std::mutex>& lock) {
  if (context_ != nullptr) {
    redisFree(Context(context_));
    context_ = nullptr;
  }
  // With the default settings: 100, 200, 400, 800, 1600, 3200 ms, then 5000 instead of 6400. A
  // successful connection resets it to zero.
  pause_ = pause_ == std::chrono::milliseconds::zero() ? settings_.leastPause
                                                       : std::min(pause_ * 2, settings_.mostPause);
  nextAttempt_ = Clock::now() + pause_;
  // True when a working connection is lost or the very first attempt fails; further failed
  // attempts stay silent. exchange stands first so that it runs in either case.
  const bool report = reachable_.exchange(false) || !lossReported_;
  lossReported_ = true;
  // Taken out under the lock; calls made while the callbacks run land in the emptied queue and
  // aren't mixed with these.
  std::deque<Job> failed = std::move(queued_);
  queued_.clear();
  lock.unlock();
  if (report && changed_) changed_(false, reason);
  for (Job& job : failed) job.done(std::nullopt);
  lock.lock();
}

void RedisLink::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (distrusted_) {
      // A copy, since Lost releases the lock and another Distrust may then write the member.
      const std::string reason = *distrusted_;
      distrusted_.reset();
      if (context_ != nullptr) Lost(reason, lock);
      continue;
    }
    if (context_ == nullptr) {
      // Calls made while Redis is away fail at once: nobody waits for a reconnection.
      if (!queued_.empty()) {
        std::deque<Job> failed = std::move(queued_);
        queued_.clear();
        lock.unlock();
        for (Job& job : failed) job.done(std::nullopt);
        lock.lock();
        continue;
      }
      if (Clock::now() < nextAttempt_) {
        // A new call or Stop wakes it early; the loop then fails the call or ends, and otherwise
        // waits on for the same moment.
        wake_.wait_until(lock, nextAttempt_);
        continue;
      }
      lock.unlock();
      std::string reason;
      const bool connected = Connect(reason);
      lock.lock();
      if (!connected) {
        Lost("nicht erreichbar: " + reason, lock);
        continue;
      }
      pause_ = std::chrono::milliseconds::zero();
      reachable_ = true;
      // Only a reported loss is followed by a report of the return, so a first connection that
      // works at once says nothing.
      const bool back = lossReported_;
      lossReported_ = false;
      if (back && changed_) {
        lock.unlock();
        changed_(true, "");
        lock.lock();
      }
      continue;
    }
    if (queued_.empty()) {
      wake_.wait(lock);
      continue;
    }
    // Moved out of the queue, so that other threads can add calls while the command blocks without
    // the lock.
    Job job = std::move(queued_.front());
    queued_.pop_front();
    lock.unlock();
    std::string reason;
    std::optional<RedisReply> reply = Command(Context(context_), job.arguments, reason);
    lock.lock();
    if (!reply) {
      queued_.push_front(std::move(job));  // fails with the rest, at once
      Lost("Verbindung verloren: " + reason, lock);
      continue;
    }
    lock.unlock();
    job.done(std::move(reply));
    lock.lock();
  }
  // Freed here rather than in Stop, as only this thread may use the context.
  if (context_ != nullptr) {
    redisFree(Context(context_));
    context_ = nullptr;
  }
}

}  // namespace gw::wetterdienst
