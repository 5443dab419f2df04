// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The service's behaviour across requests and connections, over loopback: the cache and the
// sharing of upstream calls, the limits against abuse, HEAD, keep-alive, health and metrics.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake_http_server.h"
#include "forecast_body.h"
#include "http_exchange.h"
#include "running_service.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;
using weather::testing::FakeHttpServer;
using weather::testing::Reply;
using namespace testing;

// Open-Meteo's reply, with the end of its connection said: the fake answers one request per
// connection, and the second call must not be sent on the first one's while the fake closes it.
Reply Closing(const std::string& temperature) {
  std::string reply = ForecastReply(temperature);
  reply.insert(reply.find("\r\n") + 2, "Connection: close\r\n");
  return Reply::Whole(reply);
}

// The instance's cache runs on the instance's clock: moved on past the value's lifetime, the
// position is asked of the upstream again.
TEST(InstanceCache, AnswersAPositionAgainFromMemoryUntilItsLifetimeHasPassed) {
  FakeHttpServer upstream({Closing("12.5"), Closing("99")}, 3s);
  Settings settings = FastSettings(upstream.HostAndPort());
  settings.service.cache.lifetime = 10min;
  const RunningService service(settings);
  EXPECT_EQ(ValueIn(Exchange(service.Port(), Weather("lat=50.833&lon=12.85"))), "12.5");
  // Another spelling of a position within the same hundredth of a degree.
  EXPECT_EQ(ValueIn(Exchange(service.Port(), Weather("lat=50,8349&lon=12.8451"))), "12.5");
  const auto metrics = Exchange(service.Port(), Get("/metrics"));
  ASSERT_TRUE(metrics);
  EXPECT_NE(metrics->body.find("wetterdienst_cache_lookups_total{source=\"hit\"} 1\n"),
            std::string::npos)
      << metrics->body;
  EXPECT_EQ(upstream.RequestsReceived(), 1U);
  service.Advance(10min);
  EXPECT_EQ(ValueIn(Exchange(service.Port(), Weather("lat=50.833&lon=12.85"))), "99");
  EXPECT_EQ(upstream.Requests().size(), 2U);
}

class InstanceProtocol : public ::testing::Test {
 protected:
  FakeHttpServer upstream_{{Reply::Whole(ForecastReply("3.25"))}, std::chrono::seconds(3)};
};

TEST_F(InstanceProtocol, HeadAnswersTheHeaderOfAGet) {
  const RunningService service(FastSettings(upstream_.HostAndPort()));
  const auto get = Exchange(service.Port(), Weather("lat=1&lon=2"));
  Connection connection(service.Port());
  connection.Send("HEAD /data/2.5/weather?lat=1&lon=2 HTTP/1.1\r\nHost: localhost\r\n\r\n");
  const auto head = connection.Read(3s, /*head=*/true);
  ASSERT_TRUE(get && head);
  EXPECT_EQ(head->status, 200U);
  EXPECT_EQ(head->Field("content-length"), std::to_string(get->body.size()));
  EXPECT_TRUE(head->body.empty());
  EXPECT_TRUE(connection.Read(300ms) == std::nullopt) << "bytes after the header of a HEAD";
}

TEST_F(InstanceProtocol, KeepsAConnectionForFurtherAndPipelinedRequests) {
  const RunningService service(FastSettings(upstream_.HostAndPort()));
  Connection connection(service.Port());
  connection.Send(Weather("lat=1&lon=2"));
  EXPECT_EQ(ValueIn(connection.Read()), "3.25");
  connection.Send(Get("/healthz") + Weather("lat=1.001&lon=2"));
  const auto health = connection.Read();
  ASSERT_TRUE(health);
  EXPECT_EQ(health->body, "ok\n");
  EXPECT_EQ(ValueIn(connection.Read()), "3.25");
  connection.Send("GET /healthz HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(connection.Read());
  EXPECT_TRUE(connection.ClosedWithin(1s));
}

// A request that arrives while the last one is still being answered (here: asked of the
// upstream, with no read of the connection pending) is read once that answer is out, not only
// when the client sends more.
TEST(InstanceKeepAlive, ReadsARequestThatArrivedWhileTheLastWasBeingAnswered) {
  FakeHttpServer upstream({DelayedForecastReply("1", 400ms)}, 3s);
  Settings settings = FastSettings(upstream.HostAndPort());
  settings.upstream.timeout = 2s;
  settings.server.idleTimeout = 30s;  // no end of the connection to hide a request never read
  const RunningService service(settings);
  Connection connection(service.Port());
  connection.Send(Weather("lat=1&lon=2"));
  ASSERT_TRUE(WaitUntil([&] {
    const auto metrics = Exchange(service.Port(), Get("/metrics"));
    return metrics &&
           metrics->body.find("wetterdienst_upstream_in_flight 1\n") != std::string::npos;
  }));
  connection.Send(Get("/healthz"));
  EXPECT_EQ(ValueIn(connection.Read()), "1");
  const auto health = connection.Read();
  ASSERT_TRUE(health) << "the second request was never read";
  EXPECT_EQ(health->body, "ok\n");
}

// A client that sends each request only once it has read the last answer: the session reads
// the next one by looking after a round of the event loop, or, when that found nothing, by
// waiting for it, for a growing number of requests. Enough requests for that number to reach its
// bound and go on; each must be read at once (one waited for by neither would only end with the
// idle limit, long after the client has given up).
TEST(InstanceKeepAlive, ReadsEveryRequestOfAClientThatAsksOnlyOnceAnswered) {
  FakeHttpServer upstream({}, 3s);
  Settings settings = FastSettings(upstream.HostAndPort());
  settings.server.idleTimeout = 30s;
  const RunningService service(settings);
  Connection connection(service.Port());
  for (int i = 0; i < 300; ++i) {
    connection.Send(Get("/healthz"));
    const auto health = connection.Read();
    ASSERT_TRUE(health) << "request " << i << " was never read";
    ASSERT_EQ(health->body, "ok\n");
  }
}

// Every Connection field counts, not only the first (RFC 9110, 7.6.1: a list may come in
// several fields).
TEST_F(InstanceProtocol, ClosesWhenAnyConnectionFieldSaysClose) {
  const RunningService service(FastSettings(upstream_.HostAndPort()));
  Connection connection(service.Port());
  connection.Send(
      "GET /healthz HTTP/1.1\r\nHost: localhost\r\nConnection: keep-alive\r\nConnection: "
      "close\r\n\r\n");
  const auto reply = connection.Read();
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->keepAlive);
  EXPECT_TRUE(connection.ClosedWithin(1s));
}

TEST_F(InstanceProtocol, ClosesAConnectionThatSendsNothing) {
  Settings settings = FastSettings(upstream_.HostAndPort());
  settings.server.idleTimeout = 200ms;
  const RunningService service(settings);
  Connection connection(service.Port());
  EXPECT_TRUE(connection.ClosedWithin(2s));
}

TEST_F(InstanceProtocol, ClosesAConnectionWhoseHeaderDoesNotArriveInTime) {
  Settings settings = FastSettings(upstream_.HostAndPort());
  settings.server.requestTimeout = 200ms;
  const RunningService service(settings);
  Connection connection(service.Port());
  connection.Send("GET /healthz HTTP/1.1\r\nHo");
  EXPECT_TRUE(connection.ClosedWithin(2s));
}

// A web page's requests are refused before the rate limiter and the cache: however many it
// sends, the program (the same loopback client) keeps its whole allowance, and the upstream is
// never asked.
TEST(InstanceWebPages, CostTheProgramNothing) {
  FakeHttpServer upstream({Reply::Whole(ForecastReply("8.5"))}, 3s);
  Settings settings = FastSettings(upstream.HostAndPort());
  settings.service.rate = {.perSecond = 0.001, .burst = 2, .maxClients = 10};
  const RunningService service(settings);
  for (int i = 0; i < 30; ++i) {
    const std::string query = "lat=" + std::to_string(i) + "&lon=2";
    for (const auto& [fields, status] : std::vector<std::pair<std::string, unsigned>>{
             {"Origin: http://evil.example\r\n", 403}, {"Sec-Fetch-Site: cross-site\r\n", 403}}) {
      std::string request = Weather(query);
      request.insert(request.size() - 2, fields);
      const auto reply = Exchange(service.Port(), request);
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->status, status);
    }
    const auto rebound =
        Exchange(service.Port(), "GET /metrics HTTP/1.1\r\nHost: rebind.evil.example\r\n\r\n");
    ASSERT_TRUE(rebound);
    EXPECT_EQ(rebound->status, 421U);
  }
  EXPECT_EQ(ValueIn(Exchange(service.Port(), Weather("lat=1&lon=2"))), "8.5");
  EXPECT_EQ(ValueIn(Exchange(service.Port(), Weather("lat=1&lon=2"))), "8.5");
  const auto limited = Exchange(service.Port(), Weather("lat=1&lon=2"));
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->status, 429U) << "the limit was off";
  EXPECT_EQ(upstream.Requests().size(), 1U);
}

// A connection of `client` behind the test's balancer, its header sent: the clients whose
// shares these tests play are named so (running_service.h).
std::unique_ptr<Connection> Behind(std::uint16_t port, const std::string& client) {
  auto connection = std::make_unique<Connection>(port, kTestBalancer);
  connection->Send(ProxyLine(client));
  return connection;
}

// Beyond its share, a client's new connection takes the place of its own that has waited
// longest; only when all of its connections are busy with an answer is the new one closed.
TEST(InstanceClientConnections, ANewConnectionTakesThePlaceOfTheClientsLongestWaiting) {
  FakeHttpServer upstream({}, 3s);
  Settings settings = BehindTheBalancer(upstream.HostAndPort());
  settings.server.maxConnectionsPerClient = 2;
  settings.server.idleTimeout = 30s;
  const RunningService service(settings);
  const auto first = Behind(service.Port(), "192.0.2.1");
  first->Send(Weather("lat=100&lon=0"));
  ASSERT_TRUE(first->Read());
  const auto second = Behind(service.Port(), "192.0.2.1");
  second->Send(Weather("lat=100&lon=0"));
  ASSERT_TRUE(second->Read());
  Connection other(service.Port());  // another client's share (the machine's) is its own
  other.Send(Get("/healthz"));
  ASSERT_TRUE(other.Read());

  const auto third = Behind(service.Port(), "192.0.2.1");
  third->Send(Weather("lat=100&lon=0"));
  EXPECT_TRUE(third->Read());
  EXPECT_TRUE(first->ClosedWithin(1s));
  second->Send(Weather("lat=100&lon=0"));
  EXPECT_TRUE(second->Read()) << "closed the wrong one";
  other.Send(Get("/healthz"));
  EXPECT_TRUE(other.Read()) << "closed another client's";
}

TEST(InstanceClientConnections, ClosesANewConnectionWhileAllOfTheClientsAreBusy) {
  FakeHttpServer upstream({DelayedForecastReply("1", 800ms), DelayedForecastReply("2", 800ms)}, 3s);
  Settings settings = BehindTheBalancer(upstream.HostAndPort());
  settings.upstream.timeout = 2s;
  settings.server.maxConnectionsPerClient = 2;
  const RunningService service(settings);
  const auto first = Behind(service.Port(), "192.0.2.1");
  first->Send(Weather("lat=1&lon=2"));
  const auto second = Behind(service.Port(), "192.0.2.1");
  second->Send(Weather("lat=3&lon=4"));
  ASSERT_TRUE(WaitUntil([&] {  // both are busy
    const auto metrics = Exchange(service.Port(), Get("/metrics"));
    return metrics &&
           metrics->body.find("wetterdienst_upstream_in_flight 2\n") != std::string::npos;
  }));
  const auto third = Behind(service.Port(), "192.0.2.1");
  EXPECT_TRUE(third->ClosedWithin(1s));
  EXPECT_EQ(ValueIn(first->Read()), "1");
  EXPECT_EQ(ValueIn(second->Read()), "2");
}

TEST_F(InstanceProtocol, LimitsTheRequestRateOfOneClientButNeverItsHealthProbe) {
  Settings settings = FastSettings(upstream_.HostAndPort());
  settings.service.rate = {.perSecond = 0.5, .burst = 3, .maxClients = 10};
  const RunningService service(settings);
  Connection connection(service.Port());
  for (int i = 0; i < 3; ++i) {
    connection.Send(Weather("lat=1&lon=2"));
    const auto reply = connection.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200U);
  }
  connection.Send(Weather("lat=1&lon=2"));
  const auto limited = connection.Read();
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->status, 429U);
  EXPECT_EQ(limited->reason, "Zu viele Anfragen");
  EXPECT_EQ(limited->Field("retry-after"), "2");
  connection.Send(Get("/healthz"));
  const auto health = connection.Read();
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200U);
  // As long as the refusal said, on the instance's clock: one request's worth has come back.
  service.Advance(2s);
  connection.Send(Weather("lat=1&lon=2"));
  const auto again = connection.Read();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200U);
  connection.Send(Weather("lat=1&lon=2"));
  const auto limitedAgain = connection.Read();
  ASSERT_TRUE(limitedAgain);
  EXPECT_EQ(limitedAgain->status, 429U);
}

TEST_F(InstanceProtocol, AnswersARequestWithABodyAndThenCloses) {
  const RunningService service(FastSettings(upstream_.HostAndPort()));
  Connection connection(service.Port());
  connection.Send("GET /healthz HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\n\r\nhello");
  const auto reply = connection.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200U);
  EXPECT_FALSE(reply->keepAlive);
  EXPECT_TRUE(connection.ClosedWithin(3s));
}

TEST_F(InstanceProtocol, RefusedMethodNamesTheAllowedOnes) {
  const RunningService service(FastSettings(upstream_.HostAndPort()));
  const auto reply = Exchange(service.Port(), "PUT /metrics HTTP/1.1\r\nHost: localhost\r\n\r\n");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 405U);
  EXPECT_EQ(reply->Field("allow"), "GET, HEAD");
}

TEST_F(InstanceProtocol, ReplyCreditsOpenMeteoAfterTheTemperature) {
  const RunningService service(FastSettings(upstream_.HostAndPort()));
  const auto reply = Exchange(service.Port(), Weather("lat=50.833&lon=12.85"));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<current>\n"
            "  <position lat=\"50.83\" lon=\"12.85\"/>\n"
            "  <temperature value=\"3.25\" unit=\"celsius\"/>\n"
            "  <lastupdate value=\"2024-01-31T14:15Z\"/>\n"
            "  <credit href=\"https://open-meteo.com/\" license=\"CC BY 4.0\">"
            "Weather data by Open-Meteo.com</credit>\n</current>\n");
  EXPECT_EQ(reply->Field("server"), "gradwandler-wetterdienst");
  EXPECT_TRUE(reply->Field("date").ends_with(" GMT")) << reply->Field("date");
}

TEST_F(InstanceProtocol, MetricsCountRepliesAndUpstreamCalls) {
  const RunningService service(FastSettings(upstream_.HostAndPort()));
  ASSERT_TRUE(Exchange(service.Port(), Weather("lat=1&lon=2")));
  ASSERT_TRUE(Exchange(service.Port(), Weather("lat=100&lon=2")));
  // The server learns of the earlier connections' ends on its own turn, and until then counts
  // them as open: it is looked at until it has. Each look is a 200 reply in the next one.
  std::optional<HttpReply> metrics;
  int looks = 0;
  ASSERT_TRUE(WaitUntil([&] {
    metrics = Exchange(service.Port(), Get("/metrics"));
    ++looks;
    return metrics && metrics->body.find("wetterdienst_connections_open 1\n") != std::string::npos;
  })) << (metrics ? metrics->body : "no answer");
  const std::string okReplies =
      "wetterdienst_http_replies_total{code=\"200\"} " + std::to_string(looks) + "\n";
  EXPECT_EQ(metrics->Field("content-type"), "text/plain; version=0.0.4; charset=utf-8");
  for (const std::string_view line : std::initializer_list<std::string_view>{
           okReplies,
           "wetterdienst_http_replies_total{code=\"400\"} 1\n",
           "wetterdienst_cache_lookups_total{source=\"fetch\"} 1\n",
           "wetterdienst_cache_entries 1\n",
           "wetterdienst_upstream_requests_total{outcome=\"ok\"} 1\n",
           "wetterdienst_upstream_duration_seconds_bucket{le=\"+Inf\"} 1\n",
           "wetterdienst_upstream_duration_seconds_count 1\n",
           "wetterdienst_connections_open 1\n",
           "# TYPE wetterdienst_upstream_duration_seconds histogram\n",
       }) {
    EXPECT_NE(metrics->body.find(line), std::string::npos) << line << " in\n" << metrics->body;
  }
}

// When every connection is busy with an answer, a new one waits until one is free again.
TEST(InstanceConnectionLimit, HoldsBackNewConnectionsWhileAllAreBusyAndTakesThemWhenOneIsFree) {
  FakeHttpServer upstream({DelayedForecastReply("6.5", 600ms)}, 3s);
  Settings settings = FastSettings(upstream.HostAndPort());
  settings.upstream.timeout = 2s;
  settings.server.maxConnections = 1;
  const RunningService service(settings);
  Connection busy(service.Port());
  busy.Send(Weather("lat=1&lon=2"));
  ASSERT_TRUE(WaitUntil([&] { return upstream.RequestsReceived() == 1; }));  // it is running
  Connection second(service.Port());
  second.Send(Get("/healthz"));
  EXPECT_FALSE(second.Read(300ms)) << "served beyond the limit";
  EXPECT_EQ(ValueIn(busy.Read()), "6.5");
  const auto late = second.Read();
  ASSERT_TRUE(late);
  EXPECT_EQ(late->status, 200U);
}

// At the limit, the connection that has waited longest for its client makes room.
TEST(InstanceConnectionLimit, ClosesTheLongestIdleConnectionForANewOne) {
  FakeHttpServer upstream({}, 3s);
  Settings settings = FastSettings(upstream.HostAndPort());
  settings.server.maxConnections = 2;
  settings.server.idleTimeout = 30s;
  const RunningService service(settings);
  Connection oldest(service.Port());
  oldest.Send(Get("/healthz"));
  ASSERT_TRUE(oldest.Read());
  Connection younger(service.Port());
  younger.Send(Get("/healthz"));
  ASSERT_TRUE(younger.Read());
  Connection newcomer(service.Port());
  newcomer.Send(Get("/healthz"));
  EXPECT_TRUE(newcomer.Read());
  EXPECT_TRUE(oldest.ClosedWithin(1s));
  younger.Send(Get("/healthz"));
  EXPECT_TRUE(younger.Read()) << "closed the wrong one";
  const auto metrics = Exchange(service.Port(), Get("/metrics"));
  ASSERT_TRUE(metrics);
  EXPECT_NE(metrics->body.find("wetterdienst_connections_evicted_total 2\n"), std::string::npos)
      << metrics->body;  // the oldest, then the newcomer for the metrics request
}

// A header still arriving waits for its client too: a slow one makes room like an idle one.
TEST(InstanceConnectionLimit, ClosesAHeaderStillArrivingForANewOne) {
  FakeHttpServer upstream({}, 3s);
  Settings settings = FastSettings(upstream.HostAndPort());
  settings.server.maxConnections = 2;
  settings.server.requestTimeout = 30s;
  settings.server.idleTimeout = 30s;
  const RunningService service(settings);
  Connection slow(service.Port());
  slow.Send("GET /healthz HTTP/1.1\r\nHo");
  Connection idle(service.Port());
  idle.Send(Get("/healthz"));
  ASSERT_TRUE(idle.Read());  // waiting for its client since after the slow one
  Connection newcomer(service.Port());
  newcomer.Send(Get("/healthz"));
  EXPECT_TRUE(newcomer.Read());
  EXPECT_TRUE(slow.ClosedWithin(1s));
  idle.Send(Get("/healthz"));
  EXPECT_TRUE(idle.Read()) << "closed the wrong one";
}

// 17 clients with 16 idle keep-alive connections each would hold all 256 places for the idle
// time-out (30 s), locking everyone else out; instead the idle ones make room.
TEST(InstanceConnectionLimit, SeventeenClientsWithIdleConnectionsLockNobodyOut) {
  FakeHttpServer upstream({}, 3s);
  Settings settings = BehindTheBalancer(upstream.HostAndPort());
  settings.server.maxConnections = 256;
  settings.server.maxConnectionsPerClient = 16;
  settings.server.idleTimeout = 30s;
  const RunningService service(settings);
  std::vector<std::unique_ptr<Connection>> idle;
  for (int client = 2; client <= 18; ++client) {
    const std::string address = "192.0.2." + std::to_string(client);
    for (int i = 0; i < 16; ++i) {
      idle.push_back(Behind(service.Port(), address));
      idle.back()->Send(Weather("lat=100&lon=0"));
      ASSERT_TRUE(idle.back()->Read()) << address << " #" << i;
    }
  }
  Connection normal(service.Port());
  normal.Send(Weather("lat=100&lon=0"));
  const auto reply = normal.Read(3s);
  ASSERT_TRUE(reply) << "locked out";
  EXPECT_EQ(reply->status, 400U);
}

// Under socket activation the service ends after a while without connections and upstream
// calls; systemd starts it again on the next connection.
TEST(InstanceIdleExit, EndsOnceNothingHasHappenedForItsTime) {
  FakeHttpServer upstream({}, 3s);
  const RunningService service(FastSettings(upstream.HostAndPort()), StandardErrorLog(), 200ms);
  EXPECT_TRUE(service.EndedWithin(3s));
}

TEST(InstanceIdleExit, WaitsForAnOpenConnection) {
  FakeHttpServer upstream({}, 3s);
  LogLines log;
  const RunningService service(FastSettings(upstream.HostAndPort()), log.Log(), 200ms);
  {
    Connection connection(service.Port());
    connection.Send(Get("/healthz"));
    ASSERT_TRUE(connection.Read());
    EXPECT_FALSE(service.EndedWithin(600ms));
  }
  EXPECT_TRUE(service.EndedWithin(3s));
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1U) << ::testing::PrintToString(lines);
  EXPECT_NE(lines[0].find("ohne Verbindung"), std::string::npos) << lines[0];
}

TEST(InstanceIdleExit, WaitsForAnUpstreamCallWhoseClientHasGone) {
  FakeHttpServer upstream({DelayedForecastReply("1", 800ms)}, 3s);
  Settings settings = FastSettings(upstream.HostAndPort());
  settings.upstream.timeout = 2s;
  const RunningService service(settings, StandardErrorLog(), 200ms);
  Connection(service.Port()).Send(Weather("lat=1&lon=2"));  // and gone at once
  EXPECT_FALSE(service.EndedWithin(500ms));
  EXPECT_TRUE(service.EndedWithin(3s));
  EXPECT_EQ(upstream.Requests().size(), 1U);
}

// What goes wrong on a connection is logged once; a client's address never is, and the
// normal path writes nothing.
TEST(InstanceFailureLog, ReportsEachFailedRequestOnceWithoutTheClient) {
  FakeHttpServer upstream({Reply::Whole(ForecastReply("2"))}, 3s);
  Settings settings = FastSettings(upstream.HostAndPort());
  settings.server.requestTimeout = 200ms;
  LogLines log;
  const RunningService service(settings, log.Log());
  ASSERT_TRUE(Exchange(service.Port(), Weather("lat=1&lon=2")));
  ASSERT_TRUE(Exchange(service.Port(), Get("/healthz")));
  EXPECT_TRUE(log.Lines().empty());

  const auto bad = Exchange(service.Port(), "GET / HTTP/1.1\r\nHost x\r\n\r\n");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400U);
  Connection slow(service.Port());
  slow.Send("GET /healthz HTTP/1.1\r\nHo");
  EXPECT_TRUE(slow.ClosedWithin(2s));
  const auto lines = log.AtLeast(2, 1s);
  ASSERT_EQ(lines.size(), 2U) << ::testing::PrintToString(lines);
  EXPECT_NE(lines[0].find("400"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("nicht rechtzeitig"), std::string::npos) << lines[1];
  for (const auto& line : lines) EXPECT_EQ(line.find("127.0.0.1"), std::string::npos) << line;
}

// How many lines the summaries among `lines` tell of.
std::size_t HeldBack(const std::vector<std::string>& lines) {
  std::size_t held = 0;
  for (const std::string& line : lines) {
    if (line.rfind("… und ", 0) == 0) held += std::stoul(line.substr(std::string("… und ").size()));
  }
  return held;
}

// Hundreds of malformed requests cost the log a burst and a line for each period they took (one,
// unless the machine is very slow).
TEST(InstanceFailureLog, AFloodOfMalformedRequestsCostsABurstAndALinePerPeriod) {
  FakeHttpServer upstream({}, 3s);
  Settings settings = FastSettings(upstream.HostAndPort());
  settings.log = {3, 300ms};
  LogLines log;
  {
    const RunningService service(settings, log.Log());
    for (int i = 0; i < 300; ++i) {
      const auto reply = Exchange(service.Port(), "GET / HTTP/1.1\r\nHost x\r\n\r\n");
      ASSERT_TRUE(reply);
      ASSERT_EQ(reply->status, 400U);
    }
    static_cast<void>(WaitUntil([&] { return HeldBack(log.Lines()) >= 297; }, 10s));
  }
  const auto lines = log.Lines();
  ASSERT_GE(lines.size(), 4U) << ::testing::PrintToString(lines);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_TRUE(lines[i].starts_with("Anfrage abgewiesen mit 400")) << lines[i];
  for (std::size_t i = 3; i < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].starts_with("… und ")) << "beyond the burst: " << lines[i];
    EXPECT_NE(lines[i].find("(Anfrage abgewiesen)"), std::string::npos) << lines[i];
  }
  EXPECT_EQ(HeldBack(lines), 297U) << ::testing::PrintToString(lines);
  EXPECT_LE(lines.size(), 20U);
}

// The connections the service holds open, as /metrics tells on one of its own.
std::string OpenConnections(std::uint16_t port) {
  const auto metrics = Exchange(port, Get("/metrics"));
  const std::string key = "\nwetterdienst_connections_open ";
  const auto at = metrics ? metrics->body.find(key) : std::string::npos;
  if (at == std::string::npos) return "no metrics";
  const auto from = at + key.size();
  return metrics->body.substr(from, metrics->body.find('\n', from) - from);
}

// A client that goes away (a reset, or the end of its stream in the middle of a request) is how
// clients leave, haproxy's idle connections among them: the log stays quiet, wherever the
// connection was. Each case waits until the service has seen its connection end.
TEST(InstanceFailureLog, SaysNothingOfAClientThatGoesAway) {
  FakeHttpServer upstream({DelayedForecastReply("3", 300ms)}, 3s);
  Settings settings = FastSettings(upstream.HostAndPort());
  settings.upstream.timeout = 2s;
  LogLines log;
  const RunningService service(settings, log.Log());
  struct Case {
    const char* what;
    std::function<void(Connection&)> leave;
  };
  const Case cases[] = {
      {"reset before a request", [](Connection& c) { c.Reset(); }},
      {"reset between requests",
       [](Connection& c) {
         c.Send(Get("/healthz"));
         ASSERT_TRUE(c.Read());
         c.Reset();
       }},
      {"reset within a header",
       [](Connection& c) {
         c.Send("GET /healthz HTTP/1.1\r\nHo");
         c.Reset();
       }},
      {"end of stream within a header",
       [](Connection& c) {
         c.Send("GET /healthz HTTP/1.1\r\nHo");
         c.Close();
       }},
      // Gone once the service has asked the upstream: the answer meets the reset.
      {"reset while its answer is worked out",
       [&upstream](Connection& c) {
         c.Send(Weather("lat=1&lon=2"));
         ASSERT_TRUE(WaitUntil([&] { return upstream.RequestsReceived() == 1; }));
         c.Reset();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Connection connection(service.Port());
    c.leave(connection);
    // The connection asking /metrics is the one open.
    EXPECT_TRUE(WaitUntil([&] { return OpenConnections(service.Port()) == "1"; }))
        << OpenConnections(service.Port());
    const auto lines = log.Lines();
    EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
    if (!lines.empty()) break;  // every case after it would show the same line
  }
}

}  // namespace
}  // namespace gw::wetterdienst
