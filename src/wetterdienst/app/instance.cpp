// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/app/instance.h"

#include <boost/asio/post.hpp>
#include <sstream>
#include <string>
#include <utility>

#ifdef GRADWANDLER_SHARED_CACHE
#include "wetterdienst/cache/redis/redis_shared_cache.h"
#endif

namespace gw::wetterdienst {
namespace {

#ifdef GRADWANDLER_SHARED_CACHE
// The cast is unchecked and holds because the constructor puts nothing but a RedisSharedCache, or
// null, into shared_.
RedisSharedCache* AsRedis(const std::unique_ptr<SharedCache>& shared) {
  return static_cast<RedisSharedCache*>(shared.get());
}
#endif

}  // namespace

Instance::Instance(boost::asio::io_context& io, Settings settings, LogSink sink,
                   const InstanceClocks& clocks)
    : io_(io),
      work_(io.get_executor()),
      log_(settings.log, std::move(sink)),
      logTimer_(io),
      upstream_(settings.upstream),
#ifdef GRADWANDLER_SHARED_CACHE
      shared_(settings.shared.url.empty()
                  ? nullptr
                  : std::make_unique<RedisSharedCache>(
                        io,
                        RedisSharedCache::Settings{
                            .shared = settings.shared,
                            .lifetime = std::chrono::duration_cast<std::chrono::milliseconds>(
                                settings.service.cache.lifetime),
                            .staleIfError = std::chrono::duration_cast<std::chrono::milliseconds>(
                                settings.service.cache.staleIfError),
                            // A call may wait its time-out for a place before it runs
                            // its time-out (upstream_client.h).
                            .fetchRight = 2 * settings.upstream.timeout + std::chrono::seconds(1),
                            .limits = settings.service.upstreamLimits,
                            .rate = settings.service.rate,
                            .clientShare = settings.service.clientBudgetShare,
                            .wallClock = clocks.wall},
                        BoundedFailureLog())),
#endif
      routes_(
          std::move(settings.service),
          [this](std::string url, std::function<void(UpstreamResponse)> done) {
            GetUpstream(std::move(url), std::move(done));
          },
          BoundedFailureLog(), clocks.now, clocks.wall),
      server_(io, settings.server, routes_, routes_.Counters(), BoundedFailureLog()),
      idleTimer_(io) {
  server_.OnConnectionsChanged([this] { WatchIdleness(); });
  routes_.ShareWith(shared_.get());
}

void Instance::GetUpstream(std::string url, std::function<void(UpstreamResponse)> done) {
  // The reply comes on the upstream's thread; the service reads it on its own.
  upstream_.Fetch(
      std::move(url), [this, done = std::move(done)](UpstreamResponse response) mutable {
        boost::asio::post(io_,
                          [this, done = std::move(done), response = std::move(response)]() mutable {
                            done(std::move(response));
                            // Comes after done, so that Idle() no longer counts a fetch which this
                            // reply has ended.
                            WatchIdleness();
                          });
      });
}

Instance::~Instance() {
  // The upstream callbacks capture this, and upstream_ is declared before shared_, routes_ and
  // server_, so its own destructor would run only after theirs. Stopping it here comes before any
  // member is gone.
  upstream_.Stop();
}

void Instance::Start() {
#ifdef GRADWANDLER_SHARED_CACHE
  if (shared_) AsRedis(shared_)->Start();
#endif
  server_.Start();
  // Starts the first idle wait; otherwise an instance that never gets a connection would never
  // time out.
  WatchIdleness();
}

// Posting makes this callable from any thread and keeps all state on the io_context's thread. A
// second request finds stopping_ set and does nothing, so stopped_ runs at most once.
void Instance::Stop() {
  boost::asio::post(io_, [this] {
    if (stopping_) return;
    stopping_ = true;
    idleTimer_.cancel();
    logTimer_.cancel();
    server_.Stop();
    routes_.Abandon();
    upstream_.Stop();
#ifdef GRADWANDLER_SHARED_CACHE
    if (shared_) AsRedis(shared_)->Stop();
#endif
    log_.FlushAll();
    // Until the guard is released, run() does not return even when no handler is pending.
    work_.reset();
    if (stopped_) stopped_();
  });
}

void Instance::WatchIdleness() {
  if (stopping_ || idleExit_ <= std::chrono::milliseconds::zero()) return;
  if (!Idle()) {
    if (idleTimerRunning_) {
      idleTimerRunning_ = false;
      // Cancelling cannot recall a completion that is already queued. A wait begun at generation 0
      // then finds 1 here and returns without ending the service.
      ++idleGeneration_;
      idleTimer_.cancel();
    }
    return;
  }
  // Once leaving_ is set, the next idle moment stops the service at once, with no second wait.
  if (leaving_) {
    Stop();
    return;
  }
  if (idleTimerRunning_) return;
  idleTimerRunning_ = true;
  idleTimer_.expires_after(idleExit_);
  idleTimer_.async_wait([this, generation = idleGeneration_](const boost::system::error_code& ec) {
    if (ec || generation != idleGeneration_) return;
    idleTimerRunning_ = false;
    OnIdleTimer();
  });
}

void Instance::OnIdleTimer() {
  if (stopping_ || !Idle()) return;
  std::ostringstream line;
  line << "seit " << std::chrono::duration<double>(idleExit_).count()
       << " s ohne Verbindung, beendet sich (systemd startet ihn bei der nächsten wieder)";
  BoundedFailureLog()({Severity::kInfo, "Leerlauf", line.str()});
  // A connection the system has accepted already is still served; one still waiting in the
  // socket's queue stays there for the next start, as systemd keeps the socket open.
  server_.StopAccepting();
  leaving_ = true;
  // Posted rather than called, so handlers already queued run before idleness is judged again.
  boost::asio::post(io_, [this] { WatchIdleness(); });
}

FailureLog Instance::BoundedFailureLog() {
  return [this](const LogEntry& entry) {
    if (const auto due = log_.Write(entry)) FlushLogAt(*due);
  };
}

void Instance::FlushLogAt(boost::asio::steady_timer::time_point due) {
  // Keeps the earlier deadline: with the timer set for second 10, a line due at 12 changes
  // nothing, while one due at 8 moves it forward. After Stop no wait may begin, as it would keep
  // run() busy.
  if (stopping_ || (logTimerSet_ && logTimer_.expiry() <= due)) return;
  logTimerSet_ = true;
  logTimer_.expires_at(due);  // a wait still pending ends with operation_aborted
  logTimer_.async_wait([this](const boost::system::error_code& ec) {
    // A replaced wait leaves logTimerSet_ alone, because the flag now belongs to its successor.
    if (ec) return;
    logTimerSet_ = false;
    if (const auto next = log_.Flush()) FlushLogAt(*next);
  });
}

}  // namespace gw::wetterdienst
