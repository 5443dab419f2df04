// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A desktop's service in front of its site's (--site-service), over loopback: asking a real
// site service once and then answering from its own cache, and a scripted stand-in's refusals
// and hostile replies answered as the desktop's own.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fake_http_server.h"
#include "forecast_body.h"
#include "http_exchange.h"
#include "running_service.h"
#include "wetterdienst/api/weather_xml.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;
using weather::testing::FakeHttpServer;
using weather::testing::Reply;
using namespace testing;

// The site service's own XML for a value; with one substitution, a reply it never gives.
std::string SiteXml(const std::string& from = {}, const std::string& to = {}) {
  std::string xml = WeatherXml({5083, 1285}, {12.5, "2024-01-31T14:15", {}});
  const auto at = from.empty() ? std::string::npos : xml.find(from);
  return at == std::string::npos ? xml : xml.replace(at, from.size(), to);
}

Settings DesktopOf(const std::string& siteHostAndPort) {
  Settings settings = FastSettings("127.0.0.1:9");  // Open-Meteo, never asked
  settings.service.siteService = "http://" + siteHostAndPort;
  settings.service.upstreamLimits.clear();
  return settings;
}

TEST(DesktopService, AsksARealSiteOnceAndThenAnswersFromItsOwnCache) {
  FakeHttpServer openMeteo({Reply::Whole(ForecastReply("4.75")), Reply::Whole(ForecastReply("99"))},
                           5s);
  const RunningService site(FastSettings(openMeteo.HostAndPort()));
  const RunningService desktop(DesktopOf("127.0.0.1:" + std::to_string(site.Port())));
  EXPECT_EQ(ValueIn(Exchange(desktop.Port(), Weather("lat=50.833&lon=12.85"))), "4.75");
  EXPECT_EQ(ValueIn(Exchange(desktop.Port(), Weather("lat=50.83&lon=12.85"))), "4.75");
  const auto metrics = Exchange(site.Port(), Get("/metrics"));
  ASSERT_TRUE(metrics);
  // One lookup at the site: the desktop's second answer came from its own cache.
  EXPECT_NE(metrics->body.find("wetterdienst_cache_lookups_total{source=\"fetch\"} 1\n"),
            std::string::npos)
      << metrics->body;
  EXPECT_NE(metrics->body.find("wetterdienst_cache_lookups_total{source=\"hit\"} 0\n"),
            std::string::npos)
      << metrics->body;
  EXPECT_EQ(openMeteo.Requests().size(), 1U);
}

std::string SiteReply(const std::string& status, const std::string& fields,
                      const std::string& body) {
  return "HTTP/1.1 " + status +
         "\r\nContent-Type: application/xml\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n" + fields + "Connection: close\r\n\r\n" + body;
}

TEST(DesktopService, AnswersTheSitesRefusalsAndHostileRepliesAsItsOwn) {
  struct Row {
    const char* what;
    Reply reply;
    unsigned status;
    std::string retryAfter;
  };
  const std::string hot = SiteXml("\"12.5\"", "\"5000\"");
  for (Row& row : std::vector<Row>{
           {"a value", Reply::Whole(SiteReply("200 OK", "", SiteXml())), 200, ""},
           {"spent", Reply::Whole(SiteReply("503 Service Unavailable", "Retry-After: 120\r\n", "")),
            503, "120"},
           {"the site's rate",
            Reply::Whole(SiteReply("429 Too Many Requests", "Retry-After: 3\r\n", "")), 503, "3"},
           {"Open-Meteo failed at the site", Reply::Whole(SiteReply("502 Bad Gateway", "", "")),
            502, ""},
           {"Open-Meteo slow at the site", Reply::Whole(SiteReply("504 Gateway Timeout", "", "")),
            504, ""},
           {"silent", Reply::Silent(), 504, ""},
           {"implausible", Reply::Whole(SiteReply("200 OK", "", hot)), 502, ""},
           {"oversized", Reply::Whole(SiteReply("200 OK", "", SiteXml() + std::string(5000, ' '))),
            502, ""},
       }) {
    SCOPED_TRACE(row.what);
    FakeHttpServer site({row.reply}, 3s);
    const RunningService desktop(DesktopOf(site.HostAndPort()));
    const auto answer = Exchange(desktop.Port(), Weather("lat=50.833&lon=12.85"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, row.status) << answer->body;
    EXPECT_EQ(answer->Field("retry-after"), row.retryAfter);
    const std::vector<std::string> requests = site.Requests();
    ASSERT_EQ(requests.size(), 1U);
    // The program's own query, to the site's host (its --allow-host), naming no other client.
    EXPECT_TRUE(
        requests[0].starts_with("GET /data/2.5/weather?lat=50.83&lon=12.85&mode=xml"
                                "&units=metric&lang=de HTTP/1.1\r\n"))
        << requests[0];
    EXPECT_NE(requests[0].find("\r\nHost: " + site.HostAndPort() + "\r\n"), std::string::npos)
        << requests[0];
    EXPECT_EQ(requests[0].find("Forwarded"), std::string::npos) << requests[0];
    EXPECT_FALSE(requests[0].starts_with("PROXY")) << requests[0];
  }
}

}  // namespace
}  // namespace gw::wetterdienst
