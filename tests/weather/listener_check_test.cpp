// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Whom the program trusts with its query on localhost port 80: the decision from a table of
// listeners and the installed service, the service's program read from its command line, the
// comparison of Windows paths; and, on Windows, what the system's table says of a listener of
// this process's own.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fake_http_server.h"
#include "weather/listener_check.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace gw::weather {
namespace {

// Uses EXPECT because ASSERT returns without a value and so does not compile in a function that
// returns one. After a bad literal value_or supplies an empty endpoint, so the empty optional is
// never dereferenced. The constants below call this during static initialization, so
// ParseIpEndpoint has to work before main.
IpEndpoint At(const char* address, long port = 80) {
  const std::optional<IpEndpoint> endpoint = ParseIpEndpoint(address, port);
  EXPECT_TRUE(endpoint) << address;
  return endpoint.value_or(IpEndpoint{});
}

// The two process IDs only need to differ from each other, from 0, which marks an unknown owner or
// a stopped service, and from the 4 used in the table.
constexpr std::uint32_t kService = 1234;
constexpr std::uint32_t kStranger = 777;
// Raw string, so the backslashes stand as they do in a Windows path.
constexpr const char* kProgram = R"(C:\Program Files\Gradwandler\gradwandler-wetterdienst.exe)";

// By default the process runs the very program that is installed. Passing another path models a
// process with a different image, and nullopt one whose image cannot be read.
InstalledService Running(std::optional<std::string> image = kProgram) {
  return {.pid = kService, .program = kProgram, .runningImage = std::move(image)};
}

// A complete input for ServiceHoldsListener with the expected answer. The machine's real listeners
// play no part, so these cases run on any system.
struct TrustCase {
  std::string name;
  // The address and port that the client's connection ended up at.
  IpEndpoint peer;
  // The whole table, not only the matching entries: whether any entry names an owner changes how
  // ownerless ones are judged.
  std::vector<TcpListener> listeners;
  InstalledService service;
  bool trusted;
  friend void PrintTo(const TrustCase& c, std::ostream* os) { *os << c.name; }
};

// Adds nothing to TestWithParam except the name that joins the test to its table.
class ListenerTrustTest : public ::testing::TestWithParam<TrustCase> {};

TEST_P(ListenerTrustTest, TrustsOnlyTheRunningServicesOwnListener) {
  const TrustCase& c = GetParam();
  EXPECT_EQ(ServiceHoldsListener(c.peer, c.listeners, c.service), c.trusted);
}

// Other listeners of the machine, which a connection to loopback port 80 never reaches.
const TcpListener kSmb{At("0.0.0.0", 445), 4};
// Same loopback address but another port, and owned by the stranger: matching by address alone
// would wrongly turn it into a rival of the service.
const TcpListener kOtherPort{At("127.0.0.1", 8080), kStranger};

INSTANTIATE_TEST_SUITE_P(
    Tables, ListenerTrustTest,
    ::testing::Values(
        TrustCase{"TheServiceOnIPv4",
                  At("127.0.0.1"),
                  {kSmb, {At("127.0.0.1"), kService}, {At("::1"), kService}},
                  Running(),
                  true},
        TrustCase{"TheServiceOnIPv6",
                  At("::1"),
                  {kSmb, {At("127.0.0.1"), kService}, {At("::1"), kService}},
                  Running(),
                  true},
        TrustCase{"AStrangerOnTheAddress",
                  At("127.0.0.1"),
                  {kSmb, {At("127.0.0.1"), kStranger}, {At("::1"), kService}},
                  Running(),
                  false},
        TrustCase{"AStrangerOnIPv6BesideTheServiceOnIPv4",
                  At("::1"),
                  {kSmb, {At("127.0.0.1"), kService}, {At("::1"), kStranger}},
                  Running(),
                  false},
        TrustCase{"AStrangerOnTheWildcardBesideTheService",
                  At("127.0.0.1"),
                  {{At("127.0.0.1"), kService}, {At("0.0.0.0"), kStranger}},
                  Running(),
                  false},
        TrustCase{"AStrangerOnTheDualStackWildcard",
                  At("127.0.0.1"),
                  {{At("127.0.0.1"), kService}, {At("::"), kStranger}},
                  Running(),
                  false},
        TrustCase{"AStrangerOnTheMappedAddress",
                  At("127.0.0.1"),
                  {{At("127.0.0.1"), kService}, {At("::ffff:127.0.0.1"), kStranger}},
                  Running(),
                  false},
        TrustCase{"AStrangerOnAnotherLoopbackAddressOnly",
                  At("127.0.0.1"),
                  {{At("127.0.0.1"), kService}, {At("127.0.0.2"), kStranger}, kOtherPort},
                  Running(),
                  true},
        TrustCase{"TheServiceOnTheWildcard",
                  At("127.0.0.1"),
                  {kSmb, {At("0.0.0.0"), kService}},
                  Running(),
                  true},
        TrustCase{"HTTPSysOfTheSystemProcess",
                  At("127.0.0.1"),
                  {kSmb, {At("0.0.0.0"), 4}},
                  Running(),
                  false},
        TrustCase{"NoListenerInTheTable", At("127.0.0.1"), {kSmb, kOtherPort}, Running(), false},
        TrustCase{"TheServiceStopped",
                  At("127.0.0.1"),
                  {kSmb, {At("127.0.0.1"), kStranger}},
                  InstalledService{.pid = 0, .program = kProgram, .runningImage = {}},
                  false},
        TrustCase{"TheServiceStoppedAndTheOwnersUnknown",
                  At("127.0.0.1"),
                  {{At("127.0.0.1"), 0}},
                  InstalledService{.pid = 0, .program = kProgram, .runningImage = {}},
                  false},
        TrustCase{"AnOwnerlessListenerBesideNamedOnes",
                  At("127.0.0.1"),
                  {kSmb, {At("127.0.0.1"), 0}},
                  Running(),
                  false},
        // Wine's table names no owner at all: the running service and its image decide.
        TrustCase{"NoOwnersAnywhereAndTheServiceRuns",
                  At("127.0.0.1"),
                  {{At("0.0.0.0", 445), 0}, {At("127.0.0.1"), 0}},
                  Running(),
                  true},
        TrustCase{"NoOwnersAnywhereAndNoListenerThere",
                  At("127.0.0.1"),
                  {{At("0.0.0.0", 445), 0}},
                  Running(),
                  false},
        TrustCase{"TheServicesProcessRunsAnotherImage",
                  At("127.0.0.1"),
                  {{At("127.0.0.1"), kService}},
                  Running(R"(C:\Users\eve\gradwandler-wetterdienst.exe)"),
                  false},
        TrustCase{"TheImageInAnotherSpelling",
                  At("127.0.0.1"),
                  {{At("127.0.0.1"), kService}},
                  Running(R"(\\?\c:\PROGRAM FILES\gradwandler\GRADWANDLER-WETTERDIENST.EXE)"),
                  true},
        TrustCase{"TheImageUnreadable",
                  At("127.0.0.1"),
                  {{At("127.0.0.1"), kService}},
                  Running(std::nullopt),
                  true}),
    [](const auto& info) { return info.param.name; });

// Has no name field: paths would not make valid test names, so GoogleTest numbers these cases.
struct CommandLineCase {
  std::string commandLine;
  std::string program;
};

class ProgramOfCommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(ProgramOfCommandLineTest, ReadsTheProgramAsWindowsStartsIt) {
  // Only the program comes back, without quotes and arguments but in its original spelling.
  EXPECT_EQ(ProgramOfCommandLine(GetParam().commandLine), GetParam().program);
}

// A quoted program ends at the closing quote, or at the end of the line if there is none, as in
// the unclosed case. An unquoted one ends after the first ".exe" followed by a space or the end,
// in upper or lower case, so the spaces in "Program Files" do not cut it. Without ".exe" it ends
// at the first space.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ProgramOfCommandLineTest,
    ::testing::Values(
        CommandLineCase{R"("C:\Program Files\Gradwandler\gradwandler-wetterdienst.exe" --port 80)",
                        kProgram},
        CommandLineCase{R"("C:\Program Files\Gradwandler\gradwandler-wetterdienst.exe")", kProgram},
        CommandLineCase{R"(C:\Program Files\Gradwandler\gradwandler-wetterdienst.exe --port 80)",
                        kProgram},
        CommandLineCase{R"(C:\Program Files\Gradwandler\gradwandler-wetterdienst.exe)", kProgram},
        CommandLineCase{R"(C:\Program Files\Gradwandler\GRADWANDLER-WETTERDIENST.EXE --port 80)",
                        R"(C:\Program Files\Gradwandler\GRADWANDLER-WETTERDIENST.EXE)"},
        // As Windows itself would start it: the first ".exe" before a space ends the program.
        CommandLineCase{R"(C:\My.exe files\service.exe --x)", R"(C:\My.exe)"},
        CommandLineCase{R"(C:\Gradwandler\wetterdienst.exe --name a.exe)",
                        R"(C:\Gradwandler\wetterdienst.exe)"},
        CommandLineCase{R"(C:\Gradwandler\wetterdienst --port 80)",
                        R"(C:\Gradwandler\wetterdienst)"},
        CommandLineCase{R"("C:\Unclosed quote\x.exe --port 80)",
                        R"(C:\Unclosed quote\x.exe --port 80)"},
        CommandLineCase{"", ""}));

// Two spellings and whether they must count as the same file.
struct PathCase {
  std::string a;
  std::string b;
  bool same;
};

class SameWindowsPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(SameWindowsPathTest, ComparesAsTheFileSystemAtMost) {
  EXPECT_EQ(SameWindowsPath(GetParam().a, GetParam().b), GetParam().same);
  // The swapped call makes sure the result does not depend on which side carries a prefix or the
  // capitals.
  EXPECT_EQ(SameWindowsPath(GetParam().b, GetParam().a), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SameWindowsPathTest,
    ::testing::Values(
        PathCase{kProgram, kProgram, true},
        PathCase{kProgram, R"(c:\program files\gradwandler\gradwandler-wetterdienst.EXE)", true},
        PathCase{kProgram, R"(\\?\C:\Program Files\Gradwandler\gradwandler-wetterdienst.exe)",
                 true},
        PathCase{kProgram, R"(\??\C:\Program Files\Gradwandler\gradwandler-wetterdienst.exe)",
                 true},
        PathCase{kProgram, "C:/Program Files/Gradwandler/gradwandler-wetterdienst.exe", true},
        PathCase{kProgram, R"(C:\Program Files\Gradwandler\gradwandler-wetterdienst.exe.)", false},
        PathCase{kProgram, R"(D:\Program Files\Gradwandler\gradwandler-wetterdienst.exe)", false},
        PathCase{kProgram, R"(C:\Users\eve\gradwandler-wetterdienst.exe)", false},
        // Only ASCII letters fold: Ä and ä stay apart, which can only fail closed.
        PathCase{"C:\\Gr\xc3\xa4te\\a.exe", "C:\\GR\xc3\x84TE\\A.EXE", false},
        PathCase{"C:\\Gr\xc3\xa4te\\a.exe", "C:\\GR\xc3\xa4TE\\A.EXE", true}));

TEST(LocalServiceHostTest, OnlyTheBuiltInLocalhostOnPort80) {
  // The name is compared without regard to case, and port 80 may be written out or left off.
  for (const char* host : {"localhost", "LocalHost", "localhost:80"}) {
    EXPECT_TRUE(IsLocalServiceHost(host)) << host;
  }
  // "localhost:800" catches a comparison that stops after the prefix "localhost:80". Numeric
  // loopback addresses are refused too, since only the name selects the built-in service.
  for (const char* host : {"localhost:8080", "localhost:", "localhost.", "127.0.0.1",
                           "127.0.0.1:80", "[::1]", "wetter.example.org", "localhost:800", ""}) {
    EXPECT_FALSE(IsLocalServiceHost(host)) << host;
  }
}

TEST(ParseIpEndpointTest, ReadsTheNumericAddressesLibcurlNames) {
  const IpEndpoint v4 = At("127.0.0.1", 80);
  EXPECT_FALSE(v4.v6);
  // An IPv4 address fills the array from the front, most significant byte first: 127 at index 0, 1
  // at index 3.
  EXPECT_EQ(v4.address[0], 127);
  EXPECT_EQ(v4.address[3], 1);
  EXPECT_EQ(v4.port, 80);
  const IpEndpoint v6 = At("::1", 80);
  EXPECT_TRUE(v6.v6);
  // ::1 is fifteen zero bytes and a 1, so the last of the 16 bytes carries it.
  EXPECT_EQ(v6.address[15], 1);
  // Only a bare address is accepted: no name, port, brackets or zone, and no shortened IPv4 form
  // such as "1.2.3".
  for (const char* text : {"", "localhost", "127.0.0.1:80", "[::1]", "::1%1", "1.2.3"}) {
    EXPECT_FALSE(ParseIpEndpoint(text, 80)) << text;
  }
  // 65535 is the highest port. Cut down to 16 bits without a check, 65536 would become 0 and -1
  // would become 65535.
  EXPECT_FALSE(ParseIpEndpoint("127.0.0.1", 65536));
  EXPECT_FALSE(ParseIpEndpoint("127.0.0.1", -1));
}

TEST(ServicePeerCheckTest, ChecksOnlyTheBuiltInLocalhostAndOnlyOnWindows) {
  // The result tests false when there is nothing to check. Other hosts and ports get no check on
  // any system.
  EXPECT_FALSE(ServicePeerCheck("127.0.0.1:8080"));
  EXPECT_FALSE(ServicePeerCheck("wetter.example.org"));
#ifdef _WIN32
  EXPECT_TRUE(ServicePeerCheck("localhost"));
#else
  EXPECT_FALSE(ServicePeerCheck("localhost"));
#endif
}

#ifdef _WIN32
// The thin layer against the real system: the table lists a listener of this process's, named
// as its owner (Wine names no owners: then none at all); a service that does not exist runs no
// process, so nothing is trusted in its name.
TEST(WindowsListenerTableTest, ListsThisProcesssListener) {
  // Needs no replies, since nothing connects; it only has to be listening while the table is read.
  const testing::FakeHttpServer server({});
  const std::string host = server.HostAndPort();
  const IpEndpoint local = At("127.0.0.1", std::stol(host.substr(host.find(':') + 1)));
  const std::vector<TcpListener> listeners = ListeningSockets();
  bool ownersKnown = false;
  // Optional, because 0 is a possible entry: an absent listener must stay distinct from one
  // without an owner.
  std::optional<std::uint32_t> owner;
  for (const TcpListener& l : listeners) {
    // Looks at the whole table, since one named owner anywhere shows that this system reports
    // owners.
    ownersKnown = ownersKnown || l.ownerPid != 0;
    if (l.local == local) owner = l.ownerPid;
  }
  // Has to end the test, as the next line dereferences owner.
  ASSERT_TRUE(owner) << host << " is not in the table of " << listeners.size() << " listeners";
  // On a system that names owners, a 0 for this listener is a failure; it passes only if no entry
  // has an owner.
  EXPECT_EQ(*owner, ownersKnown ? GetCurrentProcessId() : 0);
}

TEST(WindowsListenerTableTest, NoServiceRunsNoProcess) {
  const InstalledService service = QueryInstalledService(L"gradwandler-no-such-service");
  // 0 is the same value that the stopped service has in the table of ListenerTrustTest, where the
  // answer is no.
  EXPECT_EQ(service.pid, 0U);
}
#endif

}  // namespace
}  // namespace gw::weather
