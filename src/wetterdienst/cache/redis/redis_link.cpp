// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/cache/redis/redis_link.h"

#include <hiredis.h>
#include <sys/time.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <csignal>
#include <string_view>
#include <utility>

#include "wetterdienst/log/thread_name.h"

namespace gw::wetterdienst {
namespace {

timeval TimevalOf(std::chrono::milliseconds duration) {
  timeval tv{};
  tv.tv_sec = static_cast<decltype(tv.tv_sec)>(duration.count() / 1000);
  tv.tv_usec = static_cast<decltype(tv.tv_usec)>((duration.count() % 1000) * 1000);
  return tv;
}

redisContext* Context(void* context) {
  return static_cast<redisContext*>(context);
}

// The RESP form of a command: an array of bulk strings.
std::string Formatted(const std::vector<std::string>& arguments) {
  std::string text = "*" + std::to_string(arguments.size()) + "\r\n";
  for (const std::string& argument : arguments) {
    text += "$" + std::to_string(argument.size()) + "\r\n";
    text += argument;
    text += "\r\n";
  }
  return text;
}

}  // namespace

ReplyParse ParseRedisReply(std::string_view text, RedisReply& reply) {
  std::size_t at = 0;
  // One reply from `at` on, `depth` arrays deep.
  const auto parse = [&text, &at](const auto& self, RedisReply& into, int depth) -> ReplyParse {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string_view::npos) return ReplyParse::kIncomplete;
    const char kind = text[at];
    const std::string_view line = text.substr(at + 1, end - at - 1);
    at = end + 2;
    const auto number = [line](long long& value) {
      const auto read = std::from_chars(line.data(), line.data() + line.size(), value);
      return !line.empty() && read.ec == std::errc{} && read.ptr == line.data() + line.size();
    };
    long long value = 0;
    switch (kind) {
      case '+':
      case '-':
        into.type = kind == '+' ? RedisReply::Type::kStatus : RedisReply::Type::kError;
        into.text = std::string(line);
        return ReplyParse::kDone;
      case ':':
        if (!number(value)) return ReplyParse::kBad;
        into.type = RedisReply::Type::kInteger;
        into.integer = value;
        return ReplyParse::kDone;
      case '$': {
        if (!number(value) || value < -1 || value > static_cast<long long>(kMostReplyBytes)) {
          return ReplyParse::kBad;
        }
        if (value == -1) {
          into.type = RedisReply::Type::kNil;
          return ReplyParse::kDone;
        }
        const auto length = static_cast<std::size_t>(value);
        if (text.size() < at + length + 2) return ReplyParse::kIncomplete;
        if (text.substr(at + length, 2) != "\r\n") return ReplyParse::kBad;
        into.type = RedisReply::Type::kString;
        into.text = std::string(text.substr(at, length));
        at += length + 2;
        return ReplyParse::kDone;
      }
      case '*': {
        // Every element takes three bytes at least ("+\r\n").
        if (!number(value) || value < -1 || value > static_cast<long long>(kMostReplyBytes / 3) ||
            depth >= kMostReplyDepth) {
          return ReplyParse::kBad;
        }
        if (value == -1) {
          into.type = RedisReply::Type::kNil;
          return ReplyParse::kDone;
        }
        into.type = RedisReply::Type::kArray;
        into.elements.clear();
        for (long long i = 0; i < value; ++i) {
          if (at >= text.size()) return ReplyParse::kIncomplete;
          const ReplyParse element = self(self, into.elements.emplace_back(), depth + 1);
          if (element != ReplyParse::kDone) return element;
        }
        return ReplyParse::kDone;
      }
      default:
        return ReplyParse::kBad;
    }
  };
  if (text.size() > kMostReplyBytes) return ReplyParse::kBad;
  if (text.empty()) return ReplyParse::kIncomplete;
  reply = RedisReply{};
  const ReplyParse parsed = parse(parse, reply, 0);
  // Redis answers one reply per command and nothing unasked: more is no Redis.
  if (parsed == ReplyParse::kDone && at != text.size()) return ReplyParse::kBad;
  return parsed;
}

std::optional<RedisReply> RedisLink::Command(RedisStream& stream,
                                             const std::vector<std::string>& arguments,
                                             Clock::time_point deadline, std::string& reason) {
  if (!stream.Send(Formatted(arguments), deadline, reason)) return std::nullopt;
  // Read in small pieces, never more than the largest reply the service asks for: what a
  // stranger on the port sends beyond that closes the link before it is kept.
  std::string buffered;
  std::array<char, 1024> piece{};
  for (;;) {
    const std::size_t room = std::min(piece.size(), kMostReplyBytes + 1 - buffered.size());
    const std::size_t got = stream.Receive(piece.data(), room, deadline, reason);
    if (got == 0) return std::nullopt;
    buffered.append(piece.data(), got);
    for (std::size_t most = mostBuffered_.load();
         buffered.size() > most && !mostBuffered_.compare_exchange_weak(most, buffered.size());) {
    }
    RedisReply reply;
    switch (ParseRedisReply(buffered, reply)) {
      case ReplyParse::kDone:
        return reply;
      case ReplyParse::kBad:
        reason = buffered.size() > kMostReplyBytes ? "Antwort zu groß" : "keine Redis-Antwort";
        return std::nullopt;
      case ReplyParse::kIncomplete:
        break;
    }
  }
}

RedisLink::RedisLink(Settings settings, StateChanged changed)
    : settings_(std::move(settings)),
      changed_(std::move(changed)),
      tls_(settings_.address.tls ? std::make_unique<RedisTls>(settings_.caFile) : nullptr),
      thread_([this] {
        NameThisThread("wd-redis");
        Run();
      }) {}

RedisLink::~RedisLink() {
  Stop();
}

void RedisLink::Call(std::vector<std::string> arguments, Done done) {
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (queued_.size() < settings_.maxQueued) {
      queued_.push_back({std::move(arguments), std::move(done), Clock::now() + settings_.timeout});
      wake_.notify_one();
      return;
    }
  }
  done(std::nullopt);  // on the caller's thread: it posts anyway
}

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
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool RedisLink::Connect(std::string& reason) {
  // One deadline for all of it: the connection, and every command of the greeting.
  const Clock::time_point deadline = Clock::now() + settings_.timeout;
  const timeval timeout = TimevalOf(settings_.timeout);
  const SharedCacheAddress& address = settings_.address;
  redisContext* context = address.socketPath.empty()
                              ? redisConnectWithTimeout(address.host.c_str(), address.port, timeout)
                              : redisConnectUnixWithTimeout(address.socketPath.c_str(), timeout);
  if (context == nullptr) {
    reason = "kein Speicher für die Verbindung";
    return false;
  }
  std::unique_ptr<RedisStream> stream;  // over the context's socket
  const auto fail = [&](std::string why) {
    reason = std::move(why);
    stream.reset();  // before the socket it speaks over
    redisFree(context);
    return false;
  };
  if (context->err != 0) return fail(context->errstr);
  redisEnableKeepAlive(context);
  // Over TLS, nothing of the greeting (the password first) goes out before the handshake has
  // verified who answers.
  if (tls_) {
    std::string why;
    stream = tls_->Handshake(context->fd, address.host, deadline, why);
    if (!stream) return fail(why);
  } else {
    stream = PlainStream(context->fd);
  }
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
    const auto reply = Command(*stream, command, deadline, why);
    if (!reply) return fail(why);
    // The reply's text may echo the command; the password is never in an error of Redis', but
    // the first word is all the log needs.
    if (reply->type == RedisReply::Type::kError) {
      return fail(command.front() + " abgewiesen: " + reply->text.substr(0, reply->text.find(' ')));
    }
    if (reply->type != RedisReply::Type::kStatus) return fail("Antwort ist kein Redis-Status");
  }
  context_ = context;
  stream_ = std::move(stream);
  return true;
}

void RedisLink::Disconnect() {
  stream_.reset();  // before the socket it speaks over
  if (context_ != nullptr) {
    redisFree(Context(context_));
    context_ = nullptr;
  }
}

void RedisLink::Lost(const std::string& reason, std::unique_lock<std::mutex>& lock) {
  Disconnect();
  pause_ = pause_ == std::chrono::milliseconds::zero() ? settings_.leastPause
                                                       : std::min(pause_ * 2, settings_.mostPause);
  nextAttempt_ = Clock::now() + pause_;
  const bool report = reachable_.exchange(false) || !lossReported_;
  lossReported_ = true;
  std::deque<Job> failed = std::move(queued_);
  queued_.clear();
  lock.unlock();
  if (report && changed_) changed_(false, reason);
  for (Job& job : failed) job.done(std::nullopt);
  lock.lock();
}

void RedisLink::Run() {
  // OpenSSL writes to the socket without MSG_NOSIGNAL: a Redis gone in the middle is an error
  // of the call, never a SIGPIPE that ends the process. Blocked for this thread alone, the
  // signal stays pending here and the write fails with EPIPE.
  sigset_t pipe{};
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (distrusted_) {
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
    Job job = std::move(queued_.front());
    queued_.pop_front();
    lock.unlock();
    if (Clock::now() >= job.deadline) {
      // Its time ran out in the queue, behind slower calls: a miss, not a wait.
      job.done(std::nullopt);
      lock.lock();
      continue;
    }
    std::string reason;
    std::optional<RedisReply> reply = Command(*stream_, job.arguments, job.deadline, reason);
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
  Disconnect();
}

}  // namespace gw::wetterdienst
