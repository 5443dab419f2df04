// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Load on gradwandler-wetterdienst: the real executable, started as a child process on a
// loopback port, asked by many keep-alive clients at once for a bounded time, in front of a
// fake Open-Meteo in this process. Two runs, each with a fresh service:
//   cached    100 positions, fetched once before the clock starts: every request a cache hit
//   uncached  a new position for every request: every request one upstream call
// For each: requests per second, latency percentiles over all requests, and the service's
// resident memory (now and at its peak) read from /proc.
//
// With --idle-flood TRIALS, instead: the service with its defaults but 16 connections per
// client, so that 17 clients with 16 idle keep-alive connections each would fill all 256; after
// each such flood, the time a normal client (127.0.0.1) takes from connecting to the end of its
// answer. On one machine all of loopback is one client, so the 17 (192.0.2.2 to 192.0.2.18) come
// through a balancer on 127.0.0.2 that the service trusts, each named by a PROXY header.
//
//   wetterdienst_load [--clients N] [--seconds S] [--upstream-delay-ms D] [--service PATH]
//                     [--idle-flood TRIALS]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "forecast_body.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Open-Meteo's reply for 12.5 °C, as the service's tests serve it, made once.
const std::string& Forecast() {
  static const std::string body = gw::wetterdienst::testing::ForecastBody("12.5");
  return body;
}

// A fake Open-Meteo: answers every request on every keep-alive connection with one forecast,
// after an optional delay, on its own thread.
class FakeOpenMeteo {
 public:
  explicit FakeOpenMeteo(std::chrono::milliseconds delay)
      : delay_(delay), acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    Forecast();  // a missing template ends the run here, not on the first request
    Accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~FakeOpenMeteo() {
    io_.stop();
    thread_.join();
  }
  FakeOpenMeteo(const FakeOpenMeteo&) = delete;
  FakeOpenMeteo& operator=(const FakeOpenMeteo&) = delete;

  [[nodiscard]] std::uint16_t Port() const { return acceptor_.local_endpoint().port(); }

 private:
  struct Connection : std::enable_shared_from_this<Connection> {
    Connection(tcp::socket socket, std::chrono::milliseconds delay)
        : stream(std::move(socket)), timer(stream.get_executor()), delay(delay) {}
    void Read() {
      request = {};
      http::async_read(stream, buffer, request, [self = shared_from_this()](auto ec, auto) {
        if (ec) return;
        self->timer.expires_after(self->delay);
        self->timer.async_wait([self](auto) { self->Write(); });
      });
    }
    void Write() {
      response = {http::status::ok, 11};
      response.set(http::field::content_type, "application/json");
      response.body() = Forecast();
      response.prepare_payload();
      http::async_write(stream, response, [self = shared_from_this()](auto ec, auto) {
        if (!ec) self->Read();
      });
    }
    beast::tcp_stream stream;
    asio::steady_timer timer;
    std::chrono::milliseconds delay;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    http::response<http::string_body> response;
  };

  void Accept() {
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec) return;
      std::make_shared<Connection>(std::move(socket), delay_)->Read();
      Accept();
    });
  }

  std::chrono::milliseconds delay_;
  // Declared before the acceptor, which is constructed from it.
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
};

// The service as a child process; its port is read from its start-up line.
class ServiceProcess {
 public:
  // Starts the child with its stderr on a pipe and blocks until the line with the port arrives or
  // the pipe ends.
  ServiceProcess(const std::string& executable, std::vector<std::string> args) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    args.insert(args.begin(), executable);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // posix_spawn wants pointers ended by a null. They are taken only after the insert above,
    // which moves the strings.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, executable.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("cannot start " + executable);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // With the parent's write end closed, a child that exits early brings end of file, so the loop
    // below ends instead of waiting forever.
    log_ = ::fdopen(pipeFds[0], "r");
    char line[512];
    const std::string_view marker = "lauscht auf 127.0.0.1:";
    while (std::fgets(line, sizeof line, log_) != nullptr) {
      const std::string_view text(line);
      if (const auto at = text.find(marker); at != std::string_view::npos) {
        port_ = static_cast<std::uint16_t>(std::atoi(line + at + marker.size()));
        break;
      }
    }
    if (port_ == 0) throw std::runtime_error("the service did not start");
    // Whatever it logs later must not fill the pipe and stall it.
    drain_ = std::thread([this] {
      char rest[512];
      while (std::fgets(rest, sizeof rest, log_) != nullptr) std::fputs(rest, stderr);
    });
  }
  // The order matters: the child's exit closes its end of the pipe, which ends the drain thread's
  // fgets loop, so the join can return. The stream is closed last because that thread reads from
  // it until then.
  ~ServiceProcess() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    drain_.join();
    std::fclose(log_);
  }
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  [[nodiscard]] std::uint16_t Port() const { return port_; }

  // A field of /proc/PID/status in kB ("VmRSS", "VmHWM").
  [[nodiscard]] long MemoryKb(const std::string& field) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      // The colon keeps a longer field name from matching. atol skips the blanks before the number
      // and stops at the unit; a missing field gives -1.
      if (line.starts_with(field + ":")) return std::atol(line.c_str() + field.size() + 1);
    }
    return -1;
  }

 private:
  pid_t pid_ = 0;
  FILE* log_ = nullptr;
  std::uint16_t port_ = 0;
  std::thread drain_;
};

// Latitude runs fastest, from -85.00 to 84.99, and longitude steps once every 17 000 positions,
// from -175.00 to 174.99. Position 0 gives -85.00, -175.00 and position 17 000 gives -85.00,
// -174.99. Targets repeat after 17 000 x 35 000 = 595 million positions.
std::string Target(long position) {
  // Distinct positions spread over the globe, in hundredths of a degree.
  const long latitude = position % 17'000 - 8'500;
  const long longitude = position / 17'000 % 35'000 - 17'500;
  char target[128];
  std::snprintf(target, sizeof target,
                "/data/2.5/weather?lat=%ld.%02ld&lon=%ld.%02ld&mode=xml&units=metric&lang=de",
                latitude / 100, std::labs(latitude % 100), longitude / 100,
                std::labs(longitude % 100));
  // A negative value between -1 and 0 needs its sign written out.
  std::string text = target;
  // Position 8450 gives latitude -50: -50 / 100 is 0, so the text says 0.50 and the insert turns
  // it into -0.50.
  if (latitude < 0 && latitude > -100) text.insert(text.find("lat=") + 4, "-");
  if (longitude < 0 && longitude > -100) text.insert(text.find("lon=") + 4, "-");
  return text;
}

// ok counts answers with status 200 and failed those with another status. Both kinds add a
// latency, so the two counts sum to the size of latenciesMs.
struct Results {
  std::vector<double> latenciesMs;
  long ok = 0;
  long failed = 0;
};

// `clients` keep-alive connections, each sending its next request as soon as the last is
// answered, until `duration` has passed or `next`, which gives each request's position, gives
// a negative one.
class Load {
 public:
  // Connects the clients one after another and queues their first requests; the answers are
  // handled only in Run(). The deadline is set first because Send() checks it, so connecting uses
  // up part of the duration.
  Load(std::uint16_t port, int clients, Clock::duration duration, std::function<long()> next)
      : next_(std::move(next)) {
    deadline_ = Clock::now() + duration;
    for (int i = 0; i < clients; ++i) {
      auto client = std::make_shared<Client>(io_, *this);
      client->stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
      client->Send();
      clients_.push_back(client);
    }
  }
  // Returns once no client has an operation pending. All handlers run on the calling thread, so
  // the results and the counters behind next_ need no lock. The results are moved out, so call it
  // once.
  Results Run() {
    io_.run();
    return std::move(results_);
  }

 private:
  // The handlers capture a plain this, which stays valid because clients_ owns every client until
  // the Load is destroyed.
  struct Client : std::enable_shared_from_this<Client> {
    Client(asio::io_context& io, Load& load) : stream(io), load(load) {}
    void Send() {
      const long position = load.next_();
      // Returning without starting an operation is how a client ends. A request already under way
      // at the deadline is still completed and counted.
      if (position < 0 || Clock::now() >= load.deadline_) return;
      request = {http::verb::get, Target(position), 11};
      request.set(http::field::host, "127.0.0.1");
      // Taken before the write, so the latency covers sending, the service's work and reading the
      // whole answer.
      sent = Clock::now();
      http::async_write(stream, request, [this](beast::error_code ec, std::size_t) {
        if (ec) return;
        response = {};
        http::async_read(stream, buffer, response, [this](beast::error_code read, std::size_t) {
          if (read) return;
          load.results_.latenciesMs.push_back(
              std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
          // The conditional yields the counter itself, not a copy, so the increment lands in the
          // chosen one.
          ++(response.result_int() == 200 ? load.results_.ok : load.results_.failed);
          Send();
        });
      });
    }
    beast::tcp_stream stream;
    Load& load;
    beast::flat_buffer buffer;
    http::request<http::empty_body> request;
    http::response<http::string_body> response;
    Clock::time_point sent;
  };

  asio::io_context io_;
  std::function<long()> next_;
  Clock::time_point deadline_;
  std::vector<std::shared_ptr<Client>> clients_;
  Results results_;
};

// Picks the nearest element and does not interpolate, so the input must be sorted ascending. With
// 5 values and p = 0.9, 0.9 x 4 = 3.6 rounds to index 4, the largest.
double Percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const auto index =
      static_cast<std::size_t>(std::lround(p * static_cast<double>(sorted.size() - 1)));
  return sorted[std::min(index, sorted.size() - 1)];
}

// Takes its own copy of the results to sort. The rate divides by the requested seconds, not by
// measured time, and the service must still be running because its memory is read here.
void Report(const char* name, Results results, double seconds, const ServiceProcess& service) {
  std::sort(results.latenciesMs.begin(), results.latenciesMs.end());
  const auto total = static_cast<double>(results.ok + results.failed);
  std::printf("%-9s %9.0f %8.2f %8.2f %8.2f %8.2f %7ld %10.1f %10.1f\n", name, total / seconds,
              Percentile(results.latenciesMs, 0.50), Percentile(results.latenciesMs, 0.90),
              Percentile(results.latenciesMs, 0.99),
              results.latenciesMs.empty() ? 0.0 : results.latenciesMs.back(), results.failed,
              static_cast<double>(service.MemoryKb("VmRSS")) / 1024.0,
              static_cast<double>(service.MemoryKb("VmHWM")) / 1024.0);
}

// One request on a blocking connection, its reply read to the end; true when an answer came.
bool AskOnce(tcp::socket& socket, const std::string& target) {
  // 11 means HTTP/1.1, where a connection stays open by default; the flood relies on this to leave
  // its sockets idle afterwards. An answer of any status counts.
  http::request<http::empty_body> request{http::verb::get, target, 11};
  request.set(http::field::host, "127.0.0.1");
  beast::error_code ec;
  http::write(socket, request, ec);
  if (ec) return false;
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(socket, buffer, response, ec);
  return !ec;
}

tcp::socket ConnectFrom(asio::io_context& io, const std::string& from, std::uint16_t port) {
  tcp::socket socket(io);
  socket.open(tcp::v4());
  socket.bind({asio::ip::make_address(from), 0});
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  return socket;
}

// 17 x 16 idle connections, then one normal request, `trials` times; prints the normal
// request's times.
int IdleFlood(const std::string& executable, int trials) {
  const FakeOpenMeteo upstream{std::chrono::milliseconds(0)};
  const ServiceProcess service(
      executable,
      {"--port", "0", "--upstream", "http://127.0.0.1:" + std::to_string(upstream.Port()),
       "--max-connections-per-client", "16", "--proxy-protocol-from", "127.0.0.2"});
  const std::string target = Target(0);
  asio::io_context io;
  {
    tcp::socket warm = ConnectFrom(io, "127.0.0.1", service.Port());
    if (!AskOnce(warm, target)) throw std::runtime_error("no answer to the warming request");
  }
  std::vector<double> times;
  long floodAnswered = 0;
  for (int trial = 0; trial < trials; ++trial) {
    std::vector<tcp::socket> flood;
    for (int client = 2; client <= 18; ++client) {
      for (int i = 0; i < 16; ++i) {
        flood.push_back(ConnectFrom(io, "127.0.0.2", service.Port()));
        const std::string header =
            "PROXY TCP4 192.0.2." + std::to_string(client) + " 127.0.0.1 40000 80\r\n";
        asio::write(flood.back(), asio::buffer(header));
        floodAnswered += AskOnce(flood.back(), "/healthz") ? 1 : 0;
      }
    }
    const Clock::time_point start = Clock::now();
    tcp::socket normal = ConnectFrom(io, "127.0.0.1", service.Port());
    if (!AskOnce(normal, target)) throw std::runtime_error("the normal client got no answer");
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%d floods of 17 x 16 idle connections (%ld of %d flood requests answered)\n", trials,
              floodAnswered, trials * 17 * 16);
  std::printf("normal client, connect to answer: median %.2f ms, p90 %.2f ms, max %.2f ms\n",
              Percentile(times, 0.5), Percentile(times, 0.9), times.back());
  return 0;
}

}  // namespace

namespace {

int Main(int argc, char* argv[]) {
  int clients = 64;
  double seconds = 5;
  long delayMs = 0;
  int floodTrials = 0;
  std::string executable = WETTERDIENST_EXECUTABLE;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (flag == "--clients") {
      clients = std::atoi(argv[i + 1]);
    } else if (flag == "--seconds") {
      seconds = std::atof(argv[i + 1]);
    } else if (flag == "--upstream-delay-ms") {
      delayMs = std::atol(argv[i + 1]);
    } else if (flag == "--service") {
      executable = argv[i + 1];
    } else if (flag == "--idle-flood") {
      floodTrials = std::atoi(argv[i + 1]);
    } else {
      std::cerr << "usage: " << argv[0]
                << " [--clients N] [--seconds S] [--upstream-delay-ms D] [--service PATH]"
                   " [--idle-flood TRIALS]\n";
      return 2;
    }
  }
  if (floodTrials > 0) return IdleFlood(executable, floodTrials);
  if (clients < 1 || clients > 1000 || !(seconds > 0 && seconds <= 60)) {
    std::cerr << "wetterdienst_load: 1 to 1000 clients, 0 to 60 seconds\n";
    return 2;
  }

  const FakeOpenMeteo upstream{std::chrono::milliseconds(delayMs)};
  // The upstream budget and its calls at once lifted: Open-Meteo's, the defaults, would answer
  // all but the first 600 of the uncached run's requests with 503, and run one call at a time;
  // the fake runs any number, and the run measures the service.
  const std::vector<std::string> flags = {"--port",
                                          "0",
                                          "--upstream",
                                          "http://127.0.0.1:" + std::to_string(upstream.Port()),
                                          "--rate",
                                          "0",
                                          "--max-connections",
                                          "2000",
                                          "--max-connections-per-client",
                                          "2000",
                                          "--max-fetches",
                                          "2000",
                                          "--cache-entries",
                                          "100000",
                                          "--upstream-limit",
                                          "1000000000/s",
                                          "--upstream-concurrency",
                                          "1024"};
  const auto duration =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));

  std::printf("%d clients, %.0f s each, upstream answers after %ld ms\n", clients, seconds,
              delayMs);
  std::printf("%-9s %9s %8s %8s %8s %8s %7s %10s %10s\n", "", "req/s", "p50 ms", "p90 ms", "p99 ms",
              "max ms", "errors", "RSS MiB", "peak MiB");
  {
    const ServiceProcess service(executable, flags);
    constexpr long kPositions = 100;
    long warm = 0;
    Load(service.Port(), 1, std::chrono::seconds(10), [&warm] {
      return warm < kPositions ? warm++ : -1;
    }).Run();
    long next = 0;
    Results results =
        Load(service.Port(), clients, duration, [&next] { return next++ % kPositions; }).Run();
    Report("cached", std::move(results), seconds, service);
  }
  {
    const ServiceProcess service(executable, flags);
    long next = 0;
    Results results = Load(service.Port(), clients, duration, [&next] { return next++; }).Run();
    Report("uncached", std::move(results), seconds, service);
  }
  return 0;
}

}  // namespace

// Catching here also unwinds the stack, so a running service is stopped by its destructor.
// Run-time failures exit with 1, wrong arguments with 2.
int main(int argc, char* argv[]) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wetterdienst_load: %s\n", e.what());
    return 1;
  }
}
