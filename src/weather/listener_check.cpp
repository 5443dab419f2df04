// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "weather/listener_check.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <sys/socket.h>
#endif

#include <algorithm>

namespace gw::weather {

namespace {

// Works on ASCII alone and ignores the locale, so the bytes of a UTF-8 path outside A to Z pass
// through unchanged.
char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

// Prefixes are dropped before slashes are turned, so a prefix counts only when written with
// backslashes. The result is for comparing, not for opening a file.
std::string NormalPath(std::string_view path) {
  for (const std::string_view prefix : {R"(\\?\)", R"(\??\)"}) {
    if (path.starts_with(prefix)) path.remove_prefix(prefix.size());
  }
  std::string normal(path);
  std::replace(normal.begin(), normal.end(), '/', '\\');
  std::transform(normal.begin(), normal.end(), normal.begin(), AsciiLower);
  return normal;
}

// For IPv4 only the first four bytes are looked at, as the address fills no more of the array.
bool IsWildcard(const IpEndpoint& endpoint) {
  const std::size_t length = endpoint.v6 ? 16 : 4;
  return std::all_of(endpoint.address.begin(), endpoint.address.begin() + length,
                     [](std::uint8_t b) { return b == 0; });
}

// The IPv4 address as IPv6 writes it, ::ffff:a.b.c.d.
IpEndpoint Mapped(const IpEndpoint& v4) {
  IpEndpoint mapped{.v6 = true, .address = {}, .port = v4.port};
  mapped.address[10] = 0xff;
  mapped.address[11] = 0xff;
  std::copy_n(v4.address.begin(), 4, mapped.address.begin() + 12);
  return mapped;
}

// Whether a connection to `peer` can end up at `listener`: its very address, its family's
// wildcard, and for IPv4 a dual-stack IPv6 socket on the wildcard or the mapped address.
bool CanTake(const TcpListener& listener, const IpEndpoint& peer) {
  const IpEndpoint& local = listener.local;
  if (local.port != peer.port) return false;
  if (local.v6 == peer.v6) return local == peer || IsWildcard(local);
  // Across families only an IPv4 peer can match, on an IPv6 listener; an IPv6 peer is never
  // matched to an IPv4 listener.
  return !peer.v6 && (IsWildcard(local) || local == Mapped(peer));
}

}  // namespace

std::optional<IpEndpoint> ParseIpEndpoint(std::string_view address, long port) {
  // The range is checked before the port is narrowed to 16 bits, where 65616 would turn into 80.
  if (port < 0 || port > 0xffff || address.size() > 63) return std::nullopt;
  // inet_pton reads up to a NUL, which a string_view need not have.
  const std::string text(address);
  IpEndpoint endpoint{.v6 = false, .address = {}, .port = static_cast<std::uint16_t>(port)};
  if (inet_pton(AF_INET, text.c_str(), endpoint.address.data()) == 1) return endpoint;
  endpoint.v6 = true;
  if (inet_pton(AF_INET6, text.c_str(), endpoint.address.data()) == 1) return endpoint;
  return std::nullopt;
}

bool IsLocalServiceHost(std::string_view host) {
  constexpr std::string_view kName = "localhost";
  if (host.size() < kName.size() || !AsciiEqualNoCase(host.substr(0, kName.size()), kName)) {
    return false;
  }
  // What follows the name decides: "localhost:8080" leaves ":8080" and is refused, as is any
  // longer host name that merely begins with "localhost".
  const std::string_view port = host.substr(kName.size());
  return port.empty() || port == ":80";
}

std::string ProgramOfCommandLine(std::string_view commandLine) {
  if (commandLine.starts_with('"')) {
    const std::size_t end = commandLine.find('"', 1);
    // The text starts at index 1, so a closing quote at index 11 gives 10 characters; without one,
    // npos takes all the rest.
    return std::string(commandLine.substr(1, end == std::string_view::npos ? end : end - 1));
  }
  constexpr std::string_view kExe = ".exe";
  for (std::size_t at = 0; at + kExe.size() <= commandLine.size(); ++at) {
    const std::size_t end = at + kExe.size();
    // In C:\a.exe.d\b.exe -x the first ".exe" is followed by a dot and passed over, so the result
    // is C:\a.exe.d\b.exe.
    if (AsciiEqualNoCase(commandLine.substr(at, kExe.size()), kExe) &&
        (end == commandLine.size() || commandLine[end] == ' ')) {
      return std::string(commandLine.substr(0, end));
    }
  }
  return std::string(commandLine.substr(0, commandLine.find(' ')));
}

bool SameWindowsPath(std::string_view a, std::string_view b) {
  return NormalPath(a) == NormalPath(b);
}

bool ServiceHoldsListener(const IpEndpoint& peer, std::span<const TcpListener> listeners,
                          const InstalledService& service) {
  if (service.pid == 0) return false;
  // An unreadable image does not refuse by itself; the listeners then decide.
  if (service.runningImage && !SameWindowsPath(*service.runningImage, service.program)) {
    return false;
  }
  // Asked of the whole table, not just of the listeners that match the peer, so one named owner
  // anywhere makes ownership binding for all.
  const bool ownersKnown = std::any_of(listeners.begin(), listeners.end(),
                                       [](const TcpListener& l) { return l.ownerPid != 0; });
  bool reached = false;
  for (const TcpListener& listener : listeners) {
    if (!CanTake(listener, peer)) continue;
    if (ownersKnown && listener.ownerPid != service.pid) return false;
    reached = true;
  }
  return reached;
}

PeerCheck ServicePeerCheck([[maybe_unused]] std::string_view host) {
#ifdef _WIN32
  if (IsLocalServiceHost(host)) {
    // Captures nothing, so the function may outlive `host`, and the system is queried afresh at
    // each call.
    return [](std::string_view address, long port) {
      const std::optional<IpEndpoint> peer = ParseIpEndpoint(address, port);
      return peer && InstalledServiceListensOn(*peer);
    };
  }
#endif
  return {};
}

}  // namespace gw::weather
