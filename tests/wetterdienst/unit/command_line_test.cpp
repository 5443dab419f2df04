// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The service's flags: each setting reaches its place in the settings, in its unit, and a bad
// value is refused with a message naming the flag.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/ip/address.hpp>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "wetterdienst/config/command_line.h"

namespace gw::wetterdienst {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// Feeds literal argument lists to the service's own parser and compares the settings that come
// out, or the message of the std::invalid_argument thrown instead. Most tests need this one step.
// Those about secrets take two: Parse notes which file or address was named, then ReadSecrets
// fills the password or key into the same CommandLine and may still refuse it. Messages are
// matched by a German fragment, so rewording one in the parser can fail a test here. No state is
// shared between tests apart from files in the temporary directory.
CommandLine Parse(std::vector<const char*> args) {
  // The parser expects argv as main receives it, with the program's name in slot 0. Without this
  // insert the first flag of each test would stand in that slot.
  args.insert(args.begin(), "gradwandler-wetterdienst");
  return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, DefaultsServeOpenMeteoOnTheLocalPort8080) {
  // An empty list leaves only the program's name, so what follows are the pure defaults.
  const CommandLine line = Parse({});
  EXPECT_FALSE(line.help);
  EXPECT_THAT(line.listenAddresses, ElementsAre("127.0.0.1"));
  EXPECT_EQ(line.port, 8080);
  EXPECT_EQ(line.settings.service.upstreamBase, "https://api.open-meteo.com");
  EXPECT_EQ(line.settings.upstream.timeout, 5s);
  EXPECT_EQ(line.settings.service.cache.lifetime, 10min);
  EXPECT_EQ(line.settings.service.cache.staleIfError, 1h);
  EXPECT_FALSE(line.settings.service.metricsFromAnywhere);
  // Not given must stay distinct from a given 0: IdleExitAfter picks 300 s under socket activation
  // for the one and keeps 0 for the other.
  EXPECT_EQ(line.idleExit, std::nullopt);
}

// No few clients may hold every connection: each gets a share of the total unless told.
TEST(CommandLine, ConnectionsPerClientAreAShareOfTheTotal) {
  // The figures fit a thirty-second of the total, rounded down but at least one: 1000 / 32 is
  // 31.25 and gives 31, while 10 / 32 would round to 0 and gives 1. Without that floor a small
  // total would leave a client no connection at all.
  EXPECT_EQ(Parse({}).settings.server.maxConnectionsPerClient, 8U);
  EXPECT_EQ(Parse({"--max-connections", "1000"}).settings.server.maxConnectionsPerClient, 31U);
  EXPECT_EQ(Parse({"--max-connections", "10"}).settings.server.maxConnectionsPerClient, 1U);
  // A given value is taken as it is and not derived from the total.
  EXPECT_EQ(Parse({"--max-connections-per-client", "3"}).settings.server.maxConnectionsPerClient,
            3U);
}

// Under socket activation the service ends when idle, as systemd starts it again; started by
// hand, nobody would, so it stays unless told otherwise.
TEST(CommandLine, EndsWhenIdleOnlyUnderSocketActivationUnlessTold) {
  struct Row {
    std::vector<const char*> args;
    bool socketActivated;
    // Zero stands for staying up, which is both the default when started by hand and what an
    // explicit 0 asks for.
    std::chrono::milliseconds idleExit;
  };
  for (const Row& row : {
           // The activation only matters while the flag is absent: these first two rows differ in
           // it alone and give 300 s and 0 s. With the flag, its value wins either way, so 0 keeps
           // an activated service up and 60 ends one started by hand.
           Row{{}, true, 300s},
           Row{{}, false, 0s},
           Row{{"--idle-exit", "0"}, true, 0s},
           Row{{"--idle-exit", "2.5"}, true, 2500ms},
           Row{{"--idle-exit", "60"}, false, 60s},
       }) {
    // The trace names the flags and whether the sockets were passed or the service's own, since a
    // failure inside the loop would otherwise not tell its row.
    SCOPED_TRACE(::testing::PrintToString(row.args) + (row.socketActivated ? " passed" : " own"));
    EXPECT_EQ(IdleExitAfter(Parse(row.args), row.socketActivated), row.idleExit);
  }
}

TEST(CommandLine, EverySettingReachesItsPlace) {
  // Wherever the defaults test above checks a setting, the value given here is a different one, so
  // a flag that is parsed but never stored shows up. A new flag belongs in this list together with
  // a check below.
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
  // The slash at the end is dropped while the port and the path before it stay, so a path
  // beginning with a slash can be appended without doubling it.
  EXPECT_EQ(s.service.upstreamBase, "http://meteo.internal:8080/om");
  // Times are given in seconds and may have a fraction: 0.25 becomes 250 ms here, and 1.5 becomes
  // 1500 ms for the idle timeout. Storing whole seconds would turn the first into 0.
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
  // One half is exact in binary, so comparing the doubles for equality holds; a rate such as 0.1
  // would call for more care.
  EXPECT_EQ(s.service.rate.perSecond, 0.5);
  EXPECT_EQ(s.service.rate.burst, 4);
  EXPECT_EQ(s.service.rate.maxClients, 11U);
  // The flag's 120 counts seconds; chrono brings both sides to a common unit before comparing, so
  // 2min is equal.
  EXPECT_EQ(s.service.cache.staleIfError, 2min);
  EXPECT_EQ(line.idleExit, std::optional<std::chrono::milliseconds>(30s));
  EXPECT_TRUE(s.service.metricsFromAnywhere);
  EXPECT_EQ(line.user, "daemon");
}

// Both loopback addresses, as the Windows service listens, without systemd to pass sockets.
TEST(CommandLine, UpstreamLimitsAreOpenMeteosFreeOnesUnlessGiven) {
  // ElementsAre checks number and order too: the limits go from the shortest period to the
  // longest, and all three apply when no flag is given.
  EXPECT_THAT(
      Parse({}).settings.service.upstreamLimits,
      ElementsAre(UpstreamLimit{600, 60s}, UpstreamLimit{5000, 1h}, UpstreamLimit{10000, 24h}));
  // Limits given replace the three defaults as a whole, which is why exactly two remain. The
  // period after the slash is a number with a unit or a unit alone, which counts as one: 10s is
  // ten seconds, d is 24 hours.
  EXPECT_THAT(Parse({"--upstream-limit", "100/10s", "--upstream-limit", "2/d"})
                  .settings.service.upstreamLimits,
              ElementsAre(UpstreamLimit{100, 10s}, UpstreamLimit{2, 24h}));
}

TEST(CommandLine, AClientsBudgetShareIsATenthUnlessGiven) {
  // The share is a whole percentage, so 10 is a tenth. 100 and 1 are the ends of the range that is
  // still accepted; 0, 101 and 12.5 are among the refusals at the end.
  EXPECT_EQ(Parse({}).settings.service.clientBudgetShare, 10U);
  EXPECT_EQ(Parse({"--client-budget-share", "100"}).settings.service.clientBudgetShare, 100U);
  EXPECT_EQ(Parse({"--client-budget-share", "1"}).settings.service.clientBudgetShare, 1U);
}

TEST(CommandLine, ProxyHeadersAreTakenFromTheBalancersNamed) {
  // The list is held by value, as the CommandLine that Parse returns is gone at the end of this
  // statement.
  const auto trusted =
      Parse({"--proxy-protocol-from", "192.0.2.10", "--proxy-protocol-from", "2001:db8::/64"})
          .settings.server.proxyFrom;
  // ASSERT rather than EXPECT, because the lines below index both elements and would read past the
  // end of a shorter list.
  ASSERT_EQ(trusted.size(), 2U);
  const auto address = [](const char* text) { return boost::asio::ip::make_address(text); };
  // An address without a prefix length names that one host only, so its neighbour .11 is not
  // covered.
  EXPECT_TRUE(trusted[0].Contains(address("192.0.2.10")));
  EXPECT_TRUE(trusted[0].Contains(address("::ffff:192.0.2.10")));  // on a dual-stack socket
  EXPECT_FALSE(trusted[0].Contains(address("192.0.2.11")));
  // With /64 the first four groups decide. 2001:db8::1:2 has 2001:db8:0:0 there and belongs to the
  // network; 2001:db8:0:1::1 differs in the fourth group and does not.
  EXPECT_TRUE(trusted[1].Contains(address("2001:db8::1:2")));
  EXPECT_FALSE(trusted[1].Contains(address("2001:db8:0:1::1")));
  EXPECT_FALSE(trusted[1].Contains(address("192.0.2.10")));
}

#ifdef GRADWANDLER_SHARED_CACHE
TEST(CommandLine, SharedCacheTakesRedisAddresses) {
  struct Row {
    const char* url;
    std::string host;
    std::uint16_t port;
    std::string socketPath;
    std::string user;
    int database;
    bool tls = false;
  };
  // What an address leaves out is filled in: port 6379, database 0, no user. The database is the
  // path for the TCP schemes but the db parameter for a socket, whose path is the socket itself.
  // Brackets around an IPv6 address are taken off, so that host holds the bare address.
  for (const Row& row : {
           Row{"redis://redis.example.org", "redis.example.org", 6379, "", "", 0},
           Row{"redis://10.0.0.5:6380/2", "10.0.0.5", 6380, "", "", 2},
           Row{"redis://wetter@[2001:db8::5]:7000", "2001:db8::5", 7000, "", "wetter", 0},
           Row{"unix:///run/redis/redis.sock?db=3", "", 6379, "/run/redis/redis.sock", "", 3},
           Row{"rediss://redis.example.org", "redis.example.org", 6379, "", "", 0, true},
           Row{"rediss://wetter@[2001:db8::5]:6380/1", "2001:db8::5", 6380, "", "wetter", 1, true},
       }) {
    const CommandLine line = Parse({"--shared-cache", row.url});
    // No row gives a timeout, so each one also checks the default of 200 ms.
    EXPECT_EQ(line.settings.shared.timeout, 200ms) << row.url;
    const SharedCacheAddress& a = line.settings.shared.address;
    // The address is kept as it was written beside its parsed parts.
    EXPECT_EQ(line.settings.shared.url, row.url);
    EXPECT_EQ(a.host, row.host) << row.url;
    EXPECT_EQ(a.port, row.port) << row.url;
    EXPECT_EQ(a.socketPath, row.socketPath) << row.url;
    EXPECT_EQ(a.user, row.user) << row.url;
    EXPECT_EQ(a.database, row.database) << row.url;
    EXPECT_EQ(a.tls, row.tls) << row.url;
  }
  // The timeout is in seconds with a fraction, like the others, and applies to a Unix socket as
  // well.
  EXPECT_EQ(Parse({"--shared-cache", "unix:///run/redis.sock", "--shared-cache-timeout", "1.5"})
                .settings.shared.timeout,
            1500ms);
}
#endif

// Secrets come from files (or, for Redis, the environment), never from the command line; a file
// that holds none stops the start with a message naming the file, never its content.
class CommandLineSecrets : public ::testing::Test {
 protected:
  static std::string File(const std::string& name, const std::string& content) {
    std::string path = ::testing::TempDir() + "wetterdienst-secret-" + name;
    // Binary mode keeps the line ends as the test wrote them on every platform. The unnamed stream
    // is destroyed at the end of this statement, so the content is flushed and the file closed
    // before its path is returned. A file of the same name is overwritten.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // Takes the place of the real environment, so a password variable set on the machine running the
  // tests cannot change a result.
  static std::optional<std::string> NoEnvironment(const char* /*name*/) { return std::nullopt; }
};

TEST_F(CommandLineSecrets, AnApiKeySendsEveryCallToTheCustomerHost) {
  // The line end is there on purpose, as editors and echo leave one: the key must come out without
  // it.
  const std::string path = File("key", "AbC-123_x.y\n");
  CommandLine line = Parse({"--api-key-file", path.c_str()});
  // A step of its own after Parse, which only records the path; the key is empty until this has
  // run.
  ReadSecrets(line, NoEnvironment);
  EXPECT_EQ(line.settings.service.apiKey, "AbC-123_x.y");
  EXPECT_EQ(line.settings.service.upstreamBase, "https://customer-api.open-meteo.com");
}

// The key goes to Open-Meteo's commercial host over https and nowhere else: over http anyone on
// the way reads it, another host is handed it, the free host redirects every call. Refused at
// the start, before the file is read, and the message says what to give instead.
TEST(CommandLine, AnApiKeyIsAcceptedOnlyWithTheCommercialHostOverHttps) {
  struct Row {
    const char* upstream;  // nullptr: none given
    const char* refusal;   // nullptr: accepted
  };
  for (const Row& row : {
           Row{nullptr, nullptr},
           Row{"https://customer-api.open-meteo.com", nullptr},
           Row{"https://Customer-API.open-meteo.com:443/", nullptr},
           Row{"http://customer-api.open-meteo.com", "Klartext"},
           Row{"http://127.0.0.1:9", "Klartext"},
           Row{"https://api.open-meteo.com", "freie Nutzung"},
           Row{"https://customer-api.open-meteo.com.example.org", "nicht an"},
           Row{"https://customer-api.open-meteo.com:8443", "nicht an"},
           Row{"https://user@customer-api.open-meteo.com", "nicht an"},
           Row{"https://customer-api.open-meteo.com/proxy", "nicht an"},
           Row{"https://127.0.0.1:9", "nicht an"},
       }) {
    SCOPED_TRACE(row.upstream != nullptr ? row.upstream : "no --upstream");
    // The file does not exist, so the accepted rows also show that Parse does not open it, and the
    // refused ones that the upstream is judged without it.
    std::vector<const char*> args{"--api-key-file", "/nonexistent/key"};
    if (row.upstream != nullptr) args.insert(args.end(), {"--upstream", row.upstream});
    if (row.refusal == nullptr) {
      EXPECT_NO_THROW(Parse(args));
      continue;
    }
    try {
      Parse(args);
      // ADD_FAILURE, unlike FAIL, does not leave the function, so the remaining rows are still
      // tried.
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(row.refusal), std::string::npos) << message;
      EXPECT_NE(message.find("--upstream https://customer-api.open-meteo.com"), std::string::npos)
          << message;
    }
  }
}

// With a key, Open-Meteo counts the plan's calls itself: the free use's budget is not the key's,
// and its commercial API runs two calls at once (more for larger plans). Either can be given.
TEST(CommandLine, AnApiKeyLiftsTheFreeUsesBudgetAndConcurrencyUnlessGiven) {
  const CommandLine free = Parse({});
  EXPECT_EQ(free.settings.upstream.perHost, 1U);
  EXPECT_EQ(free.settings.service.upstreamLimits.size(), 3U);
  // The key's file is missing here too: naming the flag is enough to change both defaults, before
  // any secret is read.
  const CommandLine commercial = Parse({"--api-key-file", "/nonexistent/key"});
  EXPECT_EQ(commercial.settings.upstream.perHost, 2U);
  EXPECT_TRUE(commercial.settings.service.upstreamLimits.empty());
  // Values given win over the key's defaults, and the one limit given is the only one that
  // applies.
  const CommandLine told = Parse({"--api-key-file", "/nonexistent/key", "--upstream-limit",
                                  "1000/min", "--upstream-concurrency", "8"});
  EXPECT_EQ(told.settings.upstream.perHost, 8U);
  EXPECT_THAT(told.settings.service.upstreamLimits, ElementsAre(UpstreamLimit{1000, 60s}));
  EXPECT_EQ(Parse({"--upstream-concurrency", "3"}).settings.upstream.perHost, 3U);
}

TEST_F(CommandLineSecrets, AFileWithoutAKeyIsRefusedWithoutShowingIt) {
  // No test may create a file of this name, or the "nicht lesbar" row would find something to
  // read.
  const std::string missing = ::testing::TempDir() + "wetterdienst-secret-missing";
  // Space around the content is removed before it is judged: blanks and line ends alone count as
  // empty ("leer"), while a space inside, as in the third file, makes it no key ("keinen").
  for (const auto& [path, part] :
       std::vector<std::pair<std::string, std::string>>{{File("empty", ""), "leer"},
                                                        {File("blank", " \n\n"), "leer"},
                                                        {File("odd", "geheim wort\n"), "keinen"},
                                                        {missing, "nicht lesbar"}}) {
    CommandLine line = Parse({"--api-key-file", path.c_str()});
    try {
      ReadSecrets(line, NoEnvironment);
      ADD_FAILURE() << path << " accepted";
    } catch (const std::invalid_argument& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(part), std::string::npos) << message;
      EXPECT_NE(message.find(path), std::string::npos) << message;
      // The third file holds this word, so the check fails if the message ever quotes what was
      // read.
      EXPECT_EQ(message.find("geheim"), std::string::npos) << message;
    }
  }
}

#ifdef GRADWANDLER_SHARED_CACHE
TEST_F(CommandLineSecrets, TheRedisPasswordComesFromItsFileOrTheEnvironment) {
  const auto environment = [](const char* name) -> std::optional<std::string> {
    // Compared as strings, since comparing two char pointers would compare addresses and not the
    // names.
    if (std::string(name) == kSharedCachePasswordVariable) return "aus-der-umgebung";
    return std::nullopt;
  };
  CommandLine fromEnvironment = Parse({"--shared-cache", "rediss://redis"});
  ReadSecrets(fromEnvironment, environment);
  EXPECT_EQ(fromEnvironment.settings.shared.password, "aus-der-umgebung");
  const std::string path = File("redis", "aus-der-datei\n");
  CommandLine fromFile =
      Parse({"--shared-cache", "rediss://redis", "--shared-cache-password-file", path.c_str()});
  // The environment still offers its password here, so this also shows that the file takes
  // precedence.
  ReadSecrets(fromFile, environment);
  EXPECT_EQ(fromFile.settings.shared.password, "aus-der-datei");
}

// Who may read or take the password, and who may write the cache, decides the start: no
// password over TCP unless on purpose, a password in clear only to loopback. An empty
// `refusal` means the start is accepted; otherwise the message must name that fix.
TEST_F(CommandLineSecrets, RedisIsReachedOnlyWhereThePasswordIsSafe) {
  struct Case {
    std::vector<const char*> args;
    const char* password;  // in the environment; nullptr: none
    std::string refusal;
  };
  // The rows keep only the pointer from c_str(), so both path strings must outlive the loop. This
  // file need only be readable at this stage; its single line is no complete certificate.
  const std::string ca = File("ca", "-----BEGIN CERTIFICATE-----\n");
  const std::string missingCa = ::testing::TempDir() + "wetterdienst-secret-no-ca";
  for (const Case& c : std::vector<Case>{
           // Over TCP, a password or the flag that says there is none on purpose.
           {{"--shared-cache", "redis://10.0.0.5"}, nullptr, "--shared-cache-unauthenticated"},
           {{"--shared-cache", "redis://127.0.0.1"}, nullptr, "WETTERDIENST_REDIS_PASSWORD"},
           {{"--shared-cache", "rediss://redis.example.org"}, nullptr, "unix://"},
           {{"--shared-cache", "redis://10.0.0.5", "--shared-cache-unauthenticated"}, nullptr, ""},
           {{"--shared-cache", "redis://127.0.0.1", "--shared-cache-unauthenticated"},
            "geheim",
            "eines von beiden"},
           // A Unix socket's permissions are its control.
           {{"--shared-cache", "unix:///run/redis/redis-server.sock"}, nullptr, ""},
           {{"--shared-cache", "unix:///run/redis/redis-server.sock"}, "geheim", ""},
           // A password in clear to this machine's loopback only.
           {{"--shared-cache", "redis://127.0.0.1:6379"}, "geheim", ""},
           {{"--shared-cache", "redis://127.45.6.7"}, "geheim", ""},
           {{"--shared-cache", "redis://[::1]:6380/2"}, "geheim", ""},
           {{"--shared-cache", "redis://LocalHost"}, "geheim", ""},
           {{"--shared-cache", "redis://10.0.0.5"}, "geheim", "rediss://"},
           {{"--shared-cache", "redis://wetter@redis.example.org"}, "geheim", "rediss://"},
           {{"--shared-cache", "redis://localhost.example.org"}, "geheim", "rediss://"},
           {{"--shared-cache", "redis://[2001:db8::5]"}, "geheim", "rediss://"},
           {{"--shared-cache", "redis://128.0.0.1"}, "geheim", "rediss://"},
           // Anywhere over TLS, with the system's CAs or the given ones, which must be readable.
           {{"--shared-cache", "rediss://wetter@192.0.2.20:6380"}, "geheim", ""},
           {{"--shared-cache", "rediss://redis.example.org", "--shared-cache-ca-file", ca.c_str()},
            "geheim",
            ""},
           {{"--shared-cache", "rediss://redis.example.org", "--shared-cache-ca-file",
             missingCa.c_str()},
            "geheim",
            "nicht lesbar"},
       }) {
    // Reads the second argument without a check, so each row needs the flag and its address first.
    const std::string described = std::string(c.args[1]) + (c.args.size() > 2 ? " …" : "") +
                                  (c.password != nullptr ? " with a password" : "");
    // Outside the try on purpose: each of these command lines must parse, and the refusal must
    // come from ReadSecrets, which is the first to know whether there is a password.
    CommandLine line = Parse(c.args);
    const auto environment = [&c](const char* name) -> std::optional<std::string> {
      if (c.password != nullptr && std::string(name) == kSharedCachePasswordVariable) {
        return c.password;
      }
      return std::nullopt;
    };
    try {
      ReadSecrets(line, environment);
      EXPECT_EQ(c.refusal, "") << described << " accepted";
    } catch (const std::invalid_argument& e) {
      const std::string message = e.what();
      // Needed beside the search below, since an empty string is found in any message: on its own
      // that search would pass when a row meant to be accepted is refused.
      EXPECT_NE(c.refusal, "") << described << " refused: " << message;
      EXPECT_NE(message.find(c.refusal), std::string::npos) << described << ": " << message;
      // Searching for a null pointer is undefined, so rows without a password skip this.
      if (c.password != nullptr) {
        EXPECT_EQ(message.find(c.password), std::string::npos) << message;
      }
    }
  }
}
#endif

TEST(CommandLine, ListensOnEveryAddressGiven) {
  // Repeating the flag adds an address, in the order given, whereas --port may be given only once.
  EXPECT_THAT(Parse({"--listen", "127.0.0.1", "--listen", "::1"}).listenAddresses,
              ElementsAre("127.0.0.1", "::1"));
}

TEST(CommandLine, HelpNamesEveryFlag) {
  EXPECT_TRUE(Parse({"--help"}).help);
  const std::string help = HelpText();
  // "--upstream " ends in a space so that it is not found merely because --upstream-timeout or
  // --upstream-limit is in the text.
  for (const char* flag : {"--version",
                           "--listen",
                           "--port",
                           "--upstream ",
                           "--upstream-timeout",
                           "--cache-time",
                           "--max-connections",
                           "--idle-timeout",
                           "--request-timeout",
                           "--rate",
                           "--header-limit",
                           "--user",
                           "--stale-if-error",
                           "--idle-exit",
                           "--metrics-from-anywhere",
                           "--upstream-limit",
                           "--client-budget-share",
                           "--upstream-concurrency",
                           "--api-key-file",
                           "--shared-cache",
                           "--shared-cache-password-file",
                           "--shared-cache-ca-file",
                           "--shared-cache-unauthenticated",
                           "--proxy-protocol-from"}) {
    EXPECT_NE(help.find(flag), std::string::npos) << flag;
  }
}

// --version, like --help, is answered whatever else the command line holds.
TEST(CommandLine, VersionIsAnsweredBeforeTheOtherFlagsAreChecked) {
  EXPECT_TRUE(Parse({"--version"}).version);
  EXPECT_FALSE(Parse({}).version);
  // 70000 is above the largest port, 65535, and would be refused on its own.
  EXPECT_TRUE(Parse({"--port", "70000", "--version"}).version);
  // The pattern must match the whole text, so anything after the third number fails, a line end
  // included.
  EXPECT_THAT(VersionText(),
              ::testing::MatchesRegex("gradwandler-wetterdienst [0-9]+\\.[0-9]+\\.[0-9]+"));
}

struct BadFlag {
  // Becomes part of the test's name through the generator at the end, so it must be unique in the
  // list and made of letters and digits only.
  std::string name;
  std::vector<const char*> args;
  std::string messagePart;
  // GoogleTest finds this by argument lookup and prints the name; otherwise it would fall back to
  // dumping the struct's bytes.
  friend void PrintTo(const BadFlag& c, std::ostream* os) { *os << c.name; }
};

class CommandLineRefuses : public ::testing::TestWithParam<BadFlag> {};

TEST_P(CommandLineRefuses, WithAMessageNamingTheFlag) {
  try {
    Parse(GetParam().args);
    // Only std::invalid_argument is caught below. Any other exception type leaves the body and
    // fails the test, so the parser has to translate the exceptions of Boost.Program_options.
    FAIL() << "accepted";
  } catch (const std::invalid_argument& e) {
    // The search for "option" after this one is case-sensitive, so the German "Option" in the
    // messages does not trip it.
    EXPECT_NE(std::string(e.what()).find(GetParam().messagePart), std::string::npos) << e.what();
    // Boost's English wording ("unrecognised option '--colour'") never shows through.
    EXPECT_EQ(std::string(e.what()).find("option"), std::string::npos) << e.what();
  }
}

// The first rows check the wording, the later ones mostly that the flag is named. Many sit just
// past a limit: port 65536, share 101, concurrency 1025, 11 connections per client out of 10,
// prefix 33 for IPv4. The rows on the shared cache stand outside the GRADWANDLER_SHARED_CACHE
// guard, unlike the tests above, so their messages are expected from a build without it too.
INSTANTIATE_TEST_SUITE_P(
    Flags, CommandLineRefuses,
    ::testing::Values(
        // Boost.Program_options' own refusals, each in German.
        BadFlag{"Unknown", {"--colour"}, "unbekannte Option --colour"},
        BadFlag{"UnknownShort", {"-x"}, "unbekannte Option -x"},
        BadFlag{"Ambiguous", {"--max", "3"}, "--max ist mehrdeutig: --max-fetches, "},
        BadFlag{"MissingValue", {"--port"}, "--port braucht einen Wert"},
        BadFlag{"EmptyValue", {"--port="}, "--port braucht einen Wert"},
        BadFlag{"NotANumber", {"--port", "achtzig"}, "--port: ungültiger Wert „achtzig“"},
        BadFlag{"RateNotANumber", {"--rate", "schnell"}, "--rate: ungültiger Wert „schnell“"},
        BadFlag{"SwitchWithValue", {"--systemd-sockets=ja"}, "--systemd-sockets nimmt keinen Wert"},
        BadFlag{"Twice", {"--port", "80", "--port", "81"}, "--port darf nur einmal vorkommen"},
        BadFlag{"WordWithoutFlag", {"--port", "80", "achtzig"}, "unerwartetes Argument „achtzig“"},
        BadFlag{"WordAfterTheEnd", {"--", "--port"}, "unerwartetes Argument „--port“"},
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
        BadFlag{"RateNaN", {"--rate", "nan"}, "--rate"},
        BadFlag{"AbsurdBurst", {"--burst", "1e300"}, "--burst"},
        BadFlag{"NoClientBudgetShare", {"--client-budget-share", "0"}, "--client-budget-share"},
        BadFlag{
            "ClientBudgetShareAboveAll", {"--client-budget-share", "101"}, "--client-budget-share"},
        BadFlag{"ClientBudgetShareNotWhole",
                {"--client-budget-share", "12.5"},
                "--client-budget-share"},
        BadFlag{"MoreConnectionsPerClientThanInAll",
                {"--max-connections", "10", "--max-connections-per-client", "11"},
                "--max-connections-per-client"},
        BadFlag{"NegativeStaleIfError", {"--stale-if-error", "-1"}, "--stale-if-error"},
        BadFlag{"IdleExitBeyondADay", {"--idle-exit", "1e9"}, "--idle-exit"},
        BadFlag{"NegativePort", {"--port", "-1"}, "--port"},
        BadFlag{"NegativeCacheEntries", {"--cache-entries", "-1"}, "--cache-entries"},
        BadFlag{"NegativeRateClients", {"--rate-clients", "-5"}, "--rate-clients"},
        BadFlag{"NoConnections", {"--max-connections", "0"}, "--max-connections"},
        BadFlag{"TinyHeaderLimit", {"--header-limit", "10"}, "--header-limit"},
        BadFlag{"LimitWithoutPeriod", {"--upstream-limit", "600"}, "--upstream-limit"},
        BadFlag{"LimitOfNothing", {"--upstream-limit", "0/min"}, "--upstream-limit"},
        BadFlag{"LimitPerWeek", {"--upstream-limit", "600/w"}, "--upstream-limit"},
        BadFlag{"NoUpstreamCalls", {"--upstream-concurrency", "0"}, "--upstream-concurrency"},
        BadFlag{
            "AbsurdUpstreamCalls", {"--upstream-concurrency", "1025"}, "--upstream-concurrency"},
        BadFlag{"ProxyFromAName", {"--proxy-protocol-from", "haproxy"}, "--proxy-protocol-from"},
        BadFlag{"ProxyFromPrefixTooLong",
                {"--proxy-protocol-from", "10.0.0.0/33"},
                "--proxy-protocol-from"},
        BadFlag{"SharedCacheNotRedis", {"--shared-cache", "http://redis"}, "--shared-cache"},
        BadFlag{"SharedCacheWithPassword",
                {"--shared-cache", "redis://:geheim@redis"},
                "kein Passwort"},
        BadFlag{"PasswordFileWithoutCache",
                {"--shared-cache-password-file", "/dev/null"},
                "ohne --shared-cache"},
        BadFlag{"UnauthenticatedWithoutCache",
                {"--shared-cache-unauthenticated"},
                "ohne --shared-cache"},
        BadFlag{"CaFileWithoutTls",
                {"--shared-cache", "redis://127.0.0.1", "--shared-cache-ca-file", "/dev/null"},
                "rediss://"},
        BadFlag{"CaFileWithoutCache", {"--shared-cache-ca-file", "/dev/null"}, "rediss://"},
        BadFlag{"SharedCacheTimeoutWithoutCache",
                {"--shared-cache-timeout", "1"},
                "--shared-cache-timeout ohne --shared-cache"},
        BadFlag{"NoSharedCacheTimeout",
                {"--shared-cache", "unix:///run/redis.sock", "--shared-cache-timeout", "0"},
                "--shared-cache-timeout"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gw::wetterdienst
