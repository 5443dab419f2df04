// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A desktop's service in front of its site's (--site-service): the URL an administrator may
// give, the reading of the site's answers as hostile input, and the command line around it.
// The desktop's service asking a site over loopback: socket/desktop_service_test.cpp.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "forecast_body.h"
#include "wetterdienst/api/weather_xml.h"
#include "wetterdienst/config/command_line.h"
#include "wetterdienst/config/upstream_address.h"
#include "wetterdienst/upstream/forecast_url.h"
#include "wetterdienst/upstream/site_reply.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;

constexpr PositionKey kAsked{5083, 1285};

TEST(SiteServiceBase, TakesAnHttpBaseAndRefusesWhatCouldNotBeOne) {
  struct Row {
    const char* given;
    const char* base;     // nullptr: refused
    const char* because;  // a word of the refusal
  };
  for (const Row& row : std::initializer_list<Row>{
           {"http://wetter.schule.example:8080", "http://wetter.schule.example:8080", ""},
           {"https://wetter.schule.example/", "https://wetter.schule.example", ""},
           {"http://10.0.0.5:8080/wetter/", "http://10.0.0.5:8080/wetter", ""},
           {"http://[fd00::5]:8080", "http://[fd00::5]:8080", ""},
           {"ftp://wetter.schule.example", nullptr, "http://"},
           {"redis://wetter.schule.example", nullptr, "http://"},
           {"wetter.schule.example:8080", nullptr, "keine gültige URL"},
           {"http://admin:geheim@wetter.schule.example", nullptr, "Benutzernamen"},
           {"http://admin@wetter.schule.example", nullptr, "Benutzernamen"},
           {"http://wetter.schule.example/?x=1", nullptr, "Abfrage"},
           {"http://wetter.schule.example/#oben", nullptr, "Fragment"},
           {"http://wetter schule", nullptr, "keine gültige URL"},
           {"http://", nullptr, ""},
       }) {
    SCOPED_TRACE(row.given);
    if (row.base != nullptr) {
      EXPECT_EQ(SiteServiceBase(row.given, "--site-service"), row.base);
      continue;
    }
    try {
      static_cast<void>(SiteServiceBase(row.given, "--site-service"));
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with("--site-service ")) << e.what();
      EXPECT_NE(std::string(e.what()).find(row.because), std::string::npos) << e.what();
    }
  }
}

TEST(SiteWeatherUrl, AsksWithTheProgramsOwnQuery) {
  EXPECT_EQ(SiteWeatherUrl("http://wetter.schule.example:8080", {5083, 1285}),
            "http://wetter.schule.example:8080/data/2.5/weather?lat=50.83&lon=12.85&mode=xml"
            "&units=metric&lang=de");
  EXPECT_EQ(
      SiteWeatherUrl("https://s/wetter", {-1, -18000}),
      "https://s/wetter/data/2.5/weather?lat=-0.01&lon=-180.00&mode=xml&units=metric&lang=de");
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("no " + from + " in " + text);
  return text.replace(at, from.size(), to);
}

// The service's own XML for a value, with one substitution.
std::string SiteXml(const std::string& from = {}, const std::string& to = {}) {
  const std::string xml = WeatherXml(kAsked, {12.5, "2024-01-31T14:15", {}});
  return from.empty() ? xml : Replaced(xml, from, to);
}

TEST(ReadSiteXml, ReadsWhatTheServiceWritesAndRefusesEverythingElse) {
  struct Row {
    const char* what;
    std::string body;
    std::optional<double> celsius;  // nothing: refused
    std::string time;
  };
  const std::string big(kMaxSiteReplyBytes, ' ');
  for (const Row& row : std::vector<Row>{
           {"the service's own", SiteXml(), 12.5, "2024-01-31T14:15"},
           {"negative, seconds", Replaced(SiteXml("\"12.5\"", "\"-3.25\""), "14:15Z", "14:15:07Z"),
            -3.25, "2024-01-31T14:15:07"},
           {"without lastupdate", SiteXml("  <lastupdate value=\"2024-01-31T14:15Z\"/>\n", ""),
            12.5, ""},
           {"single quotes, no declaration",
            "<current><position lat='50.83' lon='12.85'/><temperature unit='celsius' "
            "value='7'/></current>",
            7.0, ""},
           {"an element it does not know", SiteXml("<credit", "<neu a=\"1\"/><credit"), 12.5,
            "2024-01-31T14:15"},
           {"oversized", SiteXml() + big, std::nullopt, ""},
           {"empty", "", std::nullopt, ""},
           {"JSON", testing::ForecastBody("12.5"), std::nullopt, ""},
           {"a document type with an entity",
            Replaced(SiteXml("\"12.5\"", "\"&t;\""), "?>\n",
                     "?>\n<!DOCTYPE current [<!ENTITY t \"99\">]>\n"),
            std::nullopt, ""},
           {"an unknown entity in a value", SiteXml("\"12.5\"", "\"&t;\""), std::nullopt, ""},
           {"a character reference", SiteXml("\"12.5\"", "\"&#49;2\""), std::nullopt, ""},
           {"a comment", SiteXml("<position", "<!-- x --><position"), std::nullopt, ""},
           {"CDATA", SiteXml("Weather data", "<![CDATA[x]]>"), std::nullopt, ""},
           {"too deep", SiteXml("Weather data", "<a>x</a>"), std::nullopt, ""},
           {"unclosed", SiteXml("</current>\n", ""), std::nullopt, ""},
           {"mismatched end", SiteXml("</current>", "</cur>"), std::nullopt, ""},
           {"after the end", SiteXml() + "<current/>", std::nullopt, ""},
           {"text at the top", SiteXml("<position", "99 <position"), std::nullopt, ""},
           {"another root", Replaced(SiteXml("<current>", "<weather>"), "</current>", "</weather>"),
            std::nullopt, ""},
           {"two temperatures",
            SiteXml("<credit", R"(<temperature value="99" unit="celsius"/><credit)"), std::nullopt,
            ""},
           {"duplicate attribute", SiteXml("unit=\"celsius\"", R"(unit="celsius" value="99")"),
            std::nullopt, ""},
           {"fahrenheit", SiteXml("\"celsius\"", "\"fahrenheit\""), std::nullopt, ""},
           {"no unit", SiteXml(" unit=\"celsius\"", ""), std::nullopt, ""},
           {"too hot", SiteXml("\"12.5\"", "\"5000\""), std::nullopt, ""},
           {"absolute zero", SiteXml("\"12.5\"", "\"-273.15\""), std::nullopt, ""},
           {"exponent", SiteXml("\"12.5\"", "\"1e1\""), std::nullopt, ""},
           {"309 digits", SiteXml("\"12.5\"", "\"" + std::string(309, '9') + "\""), std::nullopt,
            ""},
           {"nan", SiteXml("\"12.5\"", "\"nan\""), std::nullopt, ""},
           {"plus sign", SiteXml("\"12.5\"", "\"+12.5\""), std::nullopt, ""},
           {"another position", SiteXml("lat=\"50.83\"", "lat=\"50.84\""), std::nullopt, ""},
           {"no position", SiteXml("  <position lat=\"50.83\" lon=\"12.85\"/>\n", ""), std::nullopt,
            ""},
           {"a temperature injected into the time",
            SiteXml("14:15Z", R"(14:15Z"/><temperature unit="celsius" value="99")"), std::nullopt,
            ""},
           {"time without Z", SiteXml("14:15Z", "14:15"), std::nullopt, ""},
           {"time of words", SiteXml("2024-01-31T14:15Z", "gestern"), std::nullopt, ""},
           {"two times", SiteXml("<credit", "<lastupdate value=\"2024-01-31T14:16Z\"/><credit"),
            std::nullopt, ""},
           {"many elements",
            SiteXml("<credit",
                    [] {
                      std::string many;
                      for (int i = 0; i < 20; ++i) many += "<x/>";
                      return many + "<credit";
                    }()),
            std::nullopt, ""},
       }) {
    SCOPED_TRACE(row.what);
    const WeatherResult result = ReadSiteXml(row.body, kAsked);
    if (row.celsius) {
      ASSERT_TRUE(std::holds_alternative<Observation>(result)) << std::get<Fault>(result).detail;
      EXPECT_EQ(std::get<Observation>(result).celsius, *row.celsius);
      EXPECT_EQ(std::get<Observation>(result).time, row.time);
    } else {
      ASSERT_TRUE(std::holds_alternative<Fault>(result)) << std::get<Observation>(result).celsius;
      EXPECT_EQ(std::get<Fault>(result).kind, Fault::Kind::kBadGateway);
    }
  }
}

TEST(ReadSiteAnswer, PassesTheSitesRefusalsOnAsTheServiceWouldAnswerThem) {
  using Outcome = UpstreamResponse::Outcome;
  struct Row {
    const char* what;
    UpstreamResponse response;
    std::optional<Fault::Kind> kind;  // nothing: a value
    std::chrono::milliseconds retry{0};
  };
  for (const Row& row : std::vector<Row>{
           {"200", {Outcome::kReply, 200, SiteXml(), {}, 1ms, {}}, std::nullopt},
           {"200 unusable",
            {Outcome::kReply, 200, "<current/>", {}, 1ms, {}},
            Fault::Kind::kBadGateway},
           {"503 budget",
            {Outcome::kReply, 503, "x", {}, 1ms, " 18882\r\n"},
            Fault::Kind::kSiteBusy,
            18882s},
           {"503 without Retry-After",
            {Outcome::kReply, 503, "", {}, 1ms, {}},
            Fault::Kind::kSiteBusy,
            1s},
           {"503 with a date",
            {Outcome::kReply, 503, "", {}, 1ms, "Wed, 21 Oct 2015 07:28:00 GMT"},
            Fault::Kind::kSiteBusy,
            1s},
           {"503 for ever",
            {Outcome::kReply, 503, "", {}, 1ms, "99999999999"},
            Fault::Kind::kSiteBusy,
            kLongestSiteRetry},
           {"503 zero", {Outcome::kReply, 503, "", {}, 1ms, "0"}, Fault::Kind::kSiteBusy, 1s},
           {"429 of the site's rate",
            {Outcome::kReply, 429, "", {}, 1ms, "2"},
            Fault::Kind::kSiteBusy,
            2s},
           {"502", {Outcome::kReply, 502, "", {}, 1ms, {}}, Fault::Kind::kBadGateway},
           {"504", {Outcome::kReply, 504, "", {}, 1ms, {}}, Fault::Kind::kTimeout},
           {"421 (not an allowed host)",
            {Outcome::kReply, 421, "", {}, 1ms, {}},
            Fault::Kind::kBadGateway},
           {"301", {Outcome::kReply, 301, "", {}, 1ms, {}}, Fault::Kind::kBadGateway},
           {"time-out", {Outcome::kTimeout, 0, "", "Timeout", 1ms, {}}, Fault::Kind::kTimeout},
           {"refused", {Outcome::kFailed, 0, "", "refused", 1ms, {}}, Fault::Kind::kBadGateway},
       }) {
    SCOPED_TRACE(row.what);
    const WeatherResult result = ReadSiteAnswer(row.response, kAsked);
    if (!row.kind) {
      EXPECT_TRUE(std::holds_alternative<Observation>(result));
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<Fault>(result));
    EXPECT_EQ(std::get<Fault>(result).kind, *row.kind);
    EXPECT_EQ(std::get<Fault>(result).retryAfter, row.retry);
  }
}

CommandLine Parsed(std::vector<const char*> args) {
  args.insert(args.begin(), "gradwandler-wetterdienst");
  return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(SiteServiceFlag, AsksTheSiteWithoutABudgetOfItsOwnAndRefusesWhatContradictsIt) {
  const CommandLine line = Parsed({"--site-service", "http://wetter.schule.example:8080/"});
  EXPECT_EQ(line.settings.service.siteService, "http://wetter.schule.example:8080");
  EXPECT_TRUE(line.settings.service.upstreamLimits.empty());
  const CommandLine bounded =
      Parsed({"--site-service", "http://s:8080", "--upstream-limit", "60/min"});
  EXPECT_EQ(bounded.settings.service.upstreamLimits.size(), 1U);
  EXPECT_EQ(Parsed({}).settings.service.siteService, "");

  for (const auto& args : std::vector<std::vector<const char*>>{
           {"--site-service", "http://s", "--upstream", "http://om"},
           {"--site-service", "http://s", "--api-key-file", "/k"},
#ifdef GRADWANDLER_SHARED_CACHE
           {"--site-service", "http://s", "--shared-cache", "unix:///run/redis.sock"},
#endif
           {"--site-service", "gopher://s"},
       }) {
    SCOPED_TRACE(args.back());
    EXPECT_THROW(Parsed(args), std::invalid_argument);
  }
}

TEST(SiteServiceFlag, TheConfiguredOneIsTheDefaultAndTheCommandLineWins) {
  struct Row {
    const char* what;
    std::vector<const char*> args;
    std::optional<std::string> configured;
    const char* site;  // nullptr: refused, naming the origin
  };
  for (const Row& row : std::vector<Row>{
           {"not set", {}, std::nullopt, ""},
           {"empty, as the shipped file has it", {}, "", ""},
           {"blank", {}, "  ", ""},
           {"set", {}, " http://s:8080 ", "http://s:8080"},
           {"the command line wins", {"--site-service", "http://t"}, "http://s", "http://t"},
           {"an empty flag switches it off", {"--site-service", ""}, "http://s", ""},
           {"a bad one", {}, "s:8080", nullptr},
           {"beside --upstream", {"--upstream", "http://om"}, "http://s", nullptr},
       }) {
    SCOPED_TRACE(row.what);
    CommandLine line = Parsed(row.args);
    if (row.site == nullptr) {
      try {
        ApplyConfiguredSiteService(line, row.configured, kSiteServiceVariable);
        ADD_FAILURE() << "accepted";
      } catch (const std::invalid_argument& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with(kSiteServiceVariable)) << e.what();
      }
      continue;
    }
    ApplyConfiguredSiteService(line, row.configured, kSiteServiceVariable);
    EXPECT_EQ(line.settings.service.siteService, row.site);
    EXPECT_EQ(line.settings.service.upstreamLimits.empty(), *row.site != '\0');
    // Open-Meteo's free API takes one call at a time from an address; the site's service takes
    // as many as a desktop asks.
    EXPECT_EQ(line.settings.upstream.perHost, *row.site != '\0' ? UpstreamClient::kSiteConcurrency
                                                                : UpstreamClient::kFreeConcurrency);
  }
  // Given, the flag's number stands either way.
  CommandLine told = Parsed({"--upstream-concurrency", "3"});
  ApplyConfiguredSiteService(told, "http://s", kSiteServiceVariable);
  EXPECT_EQ(told.settings.upstream.perHost, 3U);
  EXPECT_EQ(Parsed({"--site-service", "http://s"}).settings.upstream.perHost,
            UpstreamClient::kSiteConcurrency);
}

}  // namespace
}  // namespace gw::wetterdienst
