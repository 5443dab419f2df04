// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The service's flags: each setting reaches its place in the settings, in its unit, and a bad
// value is refused with a message naming the flag.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "wetterdienst/command_line.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// Feeds argument lists to ParseCommandLine and checks the CommandLine that comes back, or the
// std::invalid_argument thrown instead. Parse puts a program name in front, since argv[0] is not a
// flag, so the tests list only flags and values; it takes the vector by value, so the insertion
// leaves the caller's list alone. Accepted input is compared field by field, and the idle limit
// goes on through IdleExitAfter, which also needs to know how the service was started. Refused
// input comes from a table of BadFlag rows run by one parameterised test.
CommandLine Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "gradwandler-wetterdienst");
  return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, DefaultsServeOpenMeteoOnTheLocalPort8080) {
  const CommandLine line = Parse({});
  EXPECT_FALSE(line.help);
  EXPECT_THAT(line.listenAddresses, ElementsAre("127.0.0.1"));
  EXPECT_EQ(line.port, 8080);
  EXPECT_EQ(line.settings.service.upstreamBase, "https://api.open-meteo.com");
  // Durations compare by length and not by unit, so the expected values hold whatever unit a
  // setting is stored in.
  EXPECT_EQ(line.settings.upstream.timeout, 5s);
  EXPECT_EQ(line.settings.service.cache.lifetime, 10min);
  EXPECT_EQ(line.settings.service.cache.staleIfError, 1h);
  EXPECT_FALSE(line.settings.service.metricsFromAnywhere);
  // Not given must stay distinct from a given 0: under socket activation IdleExitAfter turns the
  // first into 300 s and the second into 0.
  EXPECT_EQ(line.idleExit, std::nullopt);
}

// No few clients may hold every connection: each gets a share of the total unless told.
TEST(CommandLine, ConnectionsPerClientAreAShareOfTheTotal) {
  EXPECT_EQ(Parse({}).settings.server.maxConnectionsPerClient, 8U);
  // The expected numbers fit a whole-number division of the total by 32 with a floor of one: 1000
  // / 32 gives 31, while 10 / 32 would give 0, so 1 is expected.
  EXPECT_EQ(Parse({"--max-connections", "1000"}).settings.server.maxConnectionsPerClient, 31U);
  EXPECT_EQ(Parse({"--max-connections", "10"}).settings.server.maxConnectionsPerClient, 1U);
  // A number given outright replaces the share, here with the total left at its default.
  EXPECT_EQ(Parse({"--max-connections-per-client", "3"}).settings.server.maxConnectionsPerClient,
            3U);
}

// Under socket activation the service ends when idle, as systemd starts it again; started by
// hand, nobody would, so it stays unless told otherwise.
TEST(CommandLine, EndsWhenIdleOnlyUnderSocketActivationUnlessTold) {
  struct Row {
    std::vector<const char*> args;
    bool socketActivated;
    std::chrono::milliseconds idleExit;
  };
  // With no flag, the way the service was started decides between 300 s and 0. A given value wins
  // either way: 0 holds even under socket activation, and 60 holds without it. 2.5 shows that a
  // fraction of a second survives, as 2500 ms.
  for (const Row& row : {
           Row{{}, true, 300s},
           Row{{}, false, 0s},
           Row{{"--idle-exit", "0"}, true, 0s},
           Row{{"--idle-exit", "2.5"}, true, 2500ms},
           Row{{"--idle-exit", "60"}, false, 60s},
       }) {
    SCOPED_TRACE(::testing::PrintToString(row.args) + (row.socketActivated ? " passed" : " own"));
    EXPECT_EQ(IdleExitAfter(Parse(row.args), row.socketActivated), row.idleExit);
  }
}

TEST(CommandLine, EverySettingReachesItsPlace) {
  // Neighbouring settings get different numbers, such as 7 entries and 3 fetches, or 1.5, 2 and 3
  // seconds for the server's timeouts, so that a value landing in the wrong one shows.
  // --metrics-from-anywhere takes no value, and the --user after it must still be read as a flag.
  const CommandLine line = Parse({"--listen",
                                  "::",
                                  "--port",
                                  "80",
                                  "--upstream",
                                  "http://meteo.internal:8080/om/",
                                  "--upstream-timeout",
                                  "0.25",
                                  "--upstream-max-bytes",
                                  "1000",
                                  "--cache-time",
                                  "30",
                                  "--cache-entries",
                                  "7",
                                  "--max-fetches",
                                  "3",
                                  "--header-limit",
                                  "4096",
                                  "--max-connections",
                                  "9",
                                  "--max-connections-per-client",
                                  "2",
                                  "--idle-timeout",
                                  "1.5",
                                  "--request-timeout",
                                  "2",
                                  "--write-timeout",
                                  "3",
                                  "--rate",
                                  "0.5",
                                  "--burst",
                                  "4",
                                  "--rate-clients",
                                  "11",
                                  "--stale-if-error",
                                  "120",
                                  "--idle-exit",
                                  "30",
                                  "--metrics-from-anywhere",
                                  "--user",
                                  "daemon"});
  const Settings& s = line.settings;
  EXPECT_THAT(line.listenAddresses, ElementsAre("::"));
  EXPECT_EQ(line.port, 80);
  // The path /om stays, but the slash at its end is dropped.
  EXPECT_EQ(s.service.upstreamBase, "http://meteo.internal:8080/om");
  // Times are given in seconds and may have a fraction: 0.25 becomes 250 ms here, where cutting to
  // whole seconds would leave 0.
  EXPECT_EQ(s.upstream.timeout, 250ms);
  EXPECT_EQ(s.upstream.maxBodyBytes, 1000U);
  EXPECT_EQ(s.service.cache.lifetime, 30s);
  EXPECT_EQ(s.service.cache.maxEntries, 7U);
  EXPECT_EQ(s.service.cache.maxFetches, 3U);
  EXPECT_EQ(s.server.headerLimit, 4096U);
  EXPECT_EQ(s.server.maxConnections, 9U);
  EXPECT_EQ(s.server.maxConnectionsPerClient, 2U);
  EXPECT_EQ(s.server.idleTimeout, 1500ms);
  EXPECT_EQ(s.server.requestTimeout, 2s);
  EXPECT_EQ(s.server.writeTimeout, 3s);
  EXPECT_EQ(s.service.rate.perSecond, 0.5);
  EXPECT_EQ(s.service.rate.burst, 4);
  EXPECT_EQ(s.service.rate.maxClients, 11U);
  EXPECT_EQ(s.service.cache.staleIfError, 2min);
  EXPECT_EQ(line.idleExit, std::optional<std::chrono::milliseconds>(30s));
  EXPECT_TRUE(s.service.metricsFromAnywhere);
  EXPECT_EQ(line.user, "daemon");
}

// Both loopback addresses, as the Windows service listens, without systemd to pass sockets.
TEST(CommandLine, ListensOnEveryAddressGiven) {
  // A repeated --listen adds to the list, in the order given, and does not overwrite the address
  // before it.
  EXPECT_THAT(Parse({"--listen", "127.0.0.1", "--listen", "::1"}).listenAddresses,
              ElementsAre("127.0.0.1", "::1"));
}

TEST(CommandLine, HelpNamesEveryFlag) {
  EXPECT_TRUE(Parse({"--help"}).help);
  const std::string help = HelpText();
  // The help is searched for plain substrings, so "--upstream " carries a space: without it, the
  // text of --upstream-timeout would satisfy the search even if --upstream itself were missing.
  for (const char* flag :
       {"--listen", "--port", "--upstream ", "--upstream-timeout", "--cache-time",
        "--max-connections", "--idle-timeout", "--request-timeout", "--rate", "--header-limit",
        "--user", "--stale-if-error", "--idle-exit", "--metrics-from-anywhere"}) {
    EXPECT_NE(help.find(flag), std::string::npos) << flag;
  }
}

// One refused command line. The name becomes part of the test's name, so it must be unique in the
// table and hold no spaces or punctuation; messagePart may stand anywhere in the exception's text,
// but its case counts.
struct BadFlag {
  std::string name;
  std::vector<const char*> args;
  std::string messagePart;
  // GoogleTest finds this through argument-dependent lookup and shows the row's name in its output
  // instead of a dump of the struct.
  friend void PrintTo(const BadFlag& c, std::ostream* os) { *os << c.name; }
};

class CommandLineRefuses : public ::testing::TestWithParam<BadFlag> {};

TEST_P(CommandLineRefuses, WithAMessageNamingTheFlag) {
  try {
    Parse(GetParam().args);
    // Reached only when nothing was thrown; without it, an accepted bad value would pass the test
    // unnoticed.
    FAIL() << "accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().messagePart), std::string::npos) << e.what();
  }
}

// Several rows sit at an edge or pass a simpler check. 65536 is one more than a 16-bit port can
// hold, 1e-30 is positive and still refused, and "inf" and "nan" are texts that the standard
// floating-point parsers accept as numbers. The second --listen is bad after a good first one, so
// checking just one address would not do. 11 connections per client are wrong only beside a total
// of 10. The lambda at the end names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Flags, CommandLineRefuses,
    ::testing::Values(
        BadFlag{"Unknown", {"--colour"}, "colour"}, BadFlag{"MissingValue", {"--port"}, "port"},
        BadFlag{"NotANumber", {"--port", "achtzig"}, "port"},
        BadFlag{"PortTooLarge", {"--port", "65536"}, "--port"},
        BadFlag{"ListenNotAnAddress", {"--listen", "localhost"}, "--listen"},
        BadFlag{"SecondListenNotAnAddress", {"--listen", "::1", "--listen", "x"}, "--listen"},
        BadFlag{"UpstreamWithoutScheme", {"--upstream", "api.open-meteo.com"}, "Upstream-URL"},
        BadFlag{"UpstreamFtp", {"--upstream", "ftp://example.org"}, "http://"},
        BadFlag{"UpstreamWithQuery", {"--upstream", "http://example.org/?a=1"}, "Abfrage"},
        BadFlag{"ZeroTimeout", {"--upstream-timeout", "0"}, "--upstream-timeout"},
        BadFlag{"InfiniteTimeout", {"--idle-timeout", "inf"}, "--idle-timeout"},
        BadFlag{"NegativeRate", {"--rate", "-1"}, "--rate"},
        BadFlag{"VanishingRate", {"--rate", "1e-30"}, "--rate"},
        BadFlag{"AbsurdRate", {"--rate", "1e300"}, "--rate"},
        BadFlag{"RateNotANumber", {"--rate", "nan"}, "--rate"},
        BadFlag{"AbsurdBurst", {"--burst", "1e300"}, "--burst"},
        BadFlag{"MoreConnectionsPerClientThanInAll",
                {"--max-connections", "10", "--max-connections-per-client", "11"},
                "--max-connections-per-client"},
        BadFlag{"NegativeStaleIfError", {"--stale-if-error", "-1"}, "--stale-if-error"},
        BadFlag{"IdleExitBeyondADay", {"--idle-exit", "1e9"}, "--idle-exit"},
        BadFlag{"NegativePort", {"--port", "-1"}, "--port"},
        BadFlag{"NegativeCacheEntries", {"--cache-entries", "-1"}, "--cache-entries"},
        BadFlag{"NegativeRateClients", {"--rate-clients", "-5"}, "--rate-clients"},
        BadFlag{"NoConnections", {"--max-connections", "0"}, "--max-connections"},
        BadFlag{"TinyHeaderLimit", {"--header-limit", "10"}, "--header-limit"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gw::wetterdienst
