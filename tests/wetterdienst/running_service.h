// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The service on its own thread, listening on 127.0.0.1 at a port the system picks (or on the
// endpoints given), with settings that keep every wait in a test short. Stops and joins when it
// goes. What it logs can be collected (LogLines), and it can be told to end when idle, as under
// socket activation. Its clocks stand still unless the test moves them on (Advance): what the
// service decides by its clocks (a cached value's age, a client's rate, the budget's windows)
// depends on no machine's speed, and a test that needs time to pass takes none. The server's
// time limits for connections run on the io_context's own timers.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "wait_until.h"
#include "wetterdienst/app/instance.h"

namespace gw::wetterdienst::testing {

// Short time-outs and generous abuse limits; a test that checks a limit tightens it.
inline Settings FastSettings(const std::string& upstreamHostAndPort) {
  using namespace std::chrono_literals;
  Settings settings;
  settings.service.upstreamBase = "http://" + upstreamHostAndPort;
  settings.upstream.timeout = 300ms;
  settings.upstream.maxBodyBytes = 4096;
  settings.server.idleTimeout = 2s;
  settings.server.requestTimeout = 2s;
  settings.server.writeTimeout = 2s;
  settings.server.maxConnectionsPerClient = settings.server.maxConnections;
  settings.service.rate.perSecond = 0;  // off
  return settings;
}

// The address a test's load balancer connects from, and FastSettings trusting its PROXY
// headers: on one machine every loopback address is the same client, so tests that play
// several clients name them in a balancer's header.
inline constexpr const char* kTestBalancer = "127.0.0.2";

inline Settings BehindTheBalancer(const std::string& upstreamHostAndPort) {
  Settings settings = FastSettings(upstreamHostAndPort);
  settings.server.proxyFrom.push_back(*ParseNetwork(kTestBalancer));
  return settings;
}

// The lines the service logs, collected from its thread.
class LogLines {
 public:
  LogSink Log() {
    return [this](Severity severity, const std::string& line) {
      const std::lock_guard lock(mutex_);
      lines_.push_back(line);
      severities_.push_back(severity);
    };
  }
  [[nodiscard]] std::vector<Severity> Severities() const {
    const std::lock_guard lock(mutex_);
    return severities_;
  }
  [[nodiscard]] std::vector<std::string> Lines() const {
    const std::lock_guard lock(mutex_);
    return lines_;
  }
  // The lines once there are `count`, or after `wait` those there are: a connection may end
  // at the client a moment before the service has written why.
  [[nodiscard]] std::vector<std::string> AtLeast(std::size_t count,
                                                 std::chrono::milliseconds wait) const {
    static_cast<void>(WaitUntil([&] { return Lines().size() >= count; }, wait));
    return Lines();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<Severity> severities_;
};

// Clocks that start at the real time and then move only when told, by the same amount each.
class StillClocks {
 public:
  [[nodiscard]] InstanceClocks Clocks() const {
    return {[this] { return steady_ + Moved(); },
            [this] {
              return wall_ +
                     std::chrono::duration_cast<std::chrono::system_clock::duration>(Moved());
            }};
  }
  void Advance(std::chrono::nanoseconds by) { moved_ += by.count(); }

 private:
  [[nodiscard]] std::chrono::nanoseconds Moved() const {
    return std::chrono::nanoseconds(moved_.load());
  }
  const std::chrono::steady_clock::time_point steady_ = std::chrono::steady_clock::now();
  const std::chrono::system_clock::time_point wall_ = std::chrono::system_clock::now();
  std::atomic<std::int64_t> moved_{0};  // read on the service's thread
};

class RunningService {
 public:
  using Endpoints = std::vector<boost::asio::ip::tcp::endpoint>;

  explicit RunningService(Settings settings, LogSink log = StandardErrorLog(),
                          std::chrono::milliseconds exitWhenIdle = {},
                          const Endpoints& endpoints = {{boost::asio::ip::make_address("127.0.0.1"),
                                                         0}})
      : service_(std::make_unique<Instance>(io_, std::move(settings), std::move(log),
                                            clocks_.Clocks())) {
    for (const auto& endpoint : endpoints) service_->Server().Listen(endpoint);
    port_ = service_->Server().Endpoints().front().port();
    service_->ExitWhenIdle(exitWhenIdle);
    service_->Start();
    std::promise<void> ended;
    ended_ = ended.get_future();
    thread_ = std::thread([this, ended = std::move(ended)]() mutable {
      io_.run();
      ended.set_value();
    });
  }
  RunningService(Settings settings, const Endpoints& endpoints)
      : RunningService(std::move(settings), StandardErrorLog(), {}, endpoints) {}
  ~RunningService() {
    service_->Stop();
    thread_.join();
    service_.reset();
  }
  RunningService(const RunningService&) = delete;
  RunningService& operator=(const RunningService&) = delete;

  [[nodiscard]] std::uint16_t Port() const { return port_; }
  [[nodiscard]] std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }

  // Moves the service's clocks on, at once.
  void Advance(std::chrono::nanoseconds by) const { clocks_.Advance(by); }

  // True when the service has ended by itself within `wait`.
  [[nodiscard]] bool EndedWithin(std::chrono::milliseconds wait) const {
    return ended_.wait_for(wait) == std::future_status::ready;
  }

 private:
  boost::asio::io_context io_;
  mutable StillClocks clocks_;  // before the service, which reads them until it goes
  std::unique_ptr<Instance> service_;
  std::uint16_t port_ = 0;
  std::future<void> ended_;
  std::thread thread_;
};

}  // namespace gw::wetterdienst::testing
