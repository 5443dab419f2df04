// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Whether the program may send its query to whoever listens on localhost port 80. On Linux the
// port is privileged and belongs to the service's socket. On Windows any user may bind it
// whenever the installed weather service does not hold it (at boot, between restarts, after it
// failed), and would then be told the unrounded position and could answer any temperature. So
// there, once the connection stands and before anything is sent, the program asks Windows who
// owns the listening socket it reached and goes on only when that is the installed service's
// running process. The decision itself is plain data in, yes or no out; the Windows calls that
// gather the data are listener_check_windows.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gw::weather {

// An IPv4 or IPv6 address (IPv4 in the first four bytes) and a TCP port.
struct IpEndpoint {
  bool v6 = false;
  std::array<std::uint8_t, 16> address{};
  std::uint16_t port = 0;
  bool operator==(const IpEndpoint&) const = default;
};

// The numeric text of an address as libcurl names the peer ("127.0.0.1", "::1") and a port;
// nothing for any other text.
std::optional<IpEndpoint> ParseIpEndpoint(std::string_view address, long port);

// One line of Windows' table of listening TCP sockets.
struct TcpListener {
  IpEndpoint local;
  std::uint32_t ownerPid = 0;  // 0 where the system names no owner
};

// The installed weather service as the service control manager knows it.
struct InstalledService {
  std::uint32_t pid = 0;  // its running process; 0 when it is not running or not installed
  std::string program;    // the executable its command line (ImagePath) names
  // The image of that process, where Windows lets the program read it (a user may not open a
  // process of LocalService's at all).
  std::optional<std::string> runningImage;
};

// Whether the host is the built-in one the check is for: "localhost", with no port or port 80.
bool IsLocalServiceHost(std::string_view host);

// The executable of a service's command line: the quoted part when it starts with a quote;
// otherwise, as Windows reads an unquoted path with spaces, up to the first ".exe" that ends at
// a space or the end, and failing that up to the first space.
std::string ProgramOfCommandLine(std::string_view commandLine);

// Whether two Windows paths name the same file as far as their text tells: "\\?\" and "\??\"
// prefixes dropped, "/" read as "\", ASCII letters compared without case. Stricter than the
// file system (no other case folding), so that it can only fail closed.
bool SameWindowsPath(std::string_view a, std::string_view b);

// The decision: the peer's listener belongs to the installed service. Every listener that can
// take a connection to `peer` (on its address or its family's wildcard, for IPv4 also IPv6's)
// must be owned by the service's running process, and that process's image, where readable,
// must be the service's program. A service that does not run holds no socket. A table in which
// no listener at all names an owner comes from a system that does not tell owners (Wine, whose
// sockets are the Linux kernel's); Windows always names them. Then the service's running
// process and its image decide alone.
bool ServiceHoldsListener(const IpEndpoint& peer, std::span<const TcpListener> listeners,
                          const InstalledService& service);

// What HttpGet asks once the connection stands: the peer's numeric address and port; false
// stops the query before anything is sent.
using PeerCheck = std::function<bool(std::string_view address, long port)>;

// The check for a query to `host`: on Windows, for the built-in localhost, the question to
// Windows above; elsewhere and for every other host none (an empty function).
PeerCheck ServicePeerCheck(std::string_view host);

#ifdef _WIN32
// The Windows calls behind that check (listener_check_windows.cpp): the listening sockets of
// both families, the service `serviceName` as the service control manager knows it, and the
// decision for one peer against the installed weather service.
std::vector<TcpListener> ListeningSockets();
InstalledService QueryInstalledService(const wchar_t* serviceName);
bool InstalledServiceListensOn(const IpEndpoint& peer);
#endif

}  // namespace gw::weather
