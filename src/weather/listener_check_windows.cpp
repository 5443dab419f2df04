// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What Windows tells about the listener the query reached: its table of listening TCP sockets
// with their owners, and the installed weather service's running process and program. Every
// call here is one a user without administrator rights may make: the table, and the service's
// status and configuration, which the service control manager shows every authenticated user.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <iphlpapi.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "weather/listener_check.h"

namespace gw::weather {

namespace {

// The service the installer sets up (packaging/windows/gradwandler.nsi).
constexpr const wchar_t* kServiceName = L"gradwandler-wetterdienst";

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                      nullptr, nullptr);
  return text;
}

std::uint16_t PortOf(DWORD networkOrder) {
  return ntohs(static_cast<u_short>(networkOrder & 0xffff));
}

// One family's table; empty when Windows cannot give it.
std::vector<char> Table(ULONG family) {
  std::vector<char> buffer;
  ULONG size = 0;
  for (int attempt = 0; attempt < 4; ++attempt) {  // the table may grow between the calls
    const DWORD result = GetExtendedTcpTable(buffer.empty() ? nullptr : buffer.data(), &size, FALSE,
                                             family, TCP_TABLE_OWNER_PID_LISTENER, 0);
    if (result == NO_ERROR) return buffer;
    if (result != ERROR_INSUFFICIENT_BUFFER) break;
    buffer.resize(size);
  }
  return {};
}

struct ServiceHandle {
  void operator()(SC_HANDLE handle) const noexcept { CloseServiceHandle(handle); }
};
using Service = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceHandle>;

struct HandleCloser {
  void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};

// The path Windows keeps for a file, long names instead of 8.3 ones, environment variables
// expanded (an ImagePath may be REG_EXPAND_SZ).
std::wstring Expanded(const std::wstring& path) {
  std::wstring expanded(MAX_PATH, L'\0');
  DWORD length =
      ExpandEnvironmentStringsW(path.c_str(), expanded.data(), static_cast<DWORD>(expanded.size()));
  if (length > expanded.size()) {
    expanded.resize(length);
    length = ExpandEnvironmentStringsW(path.c_str(), expanded.data(), length);
  }
  if (length == 0) return path;
  expanded.resize(length - 1);
  std::wstring full(MAX_PATH, L'\0');
  DWORD fullLength =
      GetLongPathNameW(expanded.c_str(), full.data(), static_cast<DWORD>(full.size()));
  if (fullLength > full.size()) {
    full.resize(fullLength);
    fullLength = GetLongPathNameW(expanded.c_str(), full.data(), fullLength);
  }
  if (fullLength == 0 || fullLength >= full.size()) return expanded;
  full.resize(fullLength);
  return full;
}

std::optional<std::string> ImageOf(DWORD pid) {
  const std::unique_ptr<void, HandleCloser> process(
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return std::nullopt;
  std::wstring path(32768, L'\0');
  DWORD length = static_cast<DWORD>(path.size());
  if (QueryFullProcessImageNameW(process.get(), 0, path.data(), &length) == 0) {
    return std::nullopt;
  }
  path.resize(length);
  return Utf8(path);
}

}  // namespace

std::vector<TcpListener> ListeningSockets() {
  std::vector<TcpListener> listeners;
  const std::vector<char> v4 = Table(AF_INET);
  if (!v4.empty()) {
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(v4.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
      const MIB_TCPROW_OWNER_PID& row = table->table[i];
      TcpListener listener{.local = {.v6 = false, .address = {}, .port = PortOf(row.dwLocalPort)},
                           .ownerPid = row.dwOwningPid};
      std::memcpy(listener.local.address.data(), &row.dwLocalAddr, 4);  // network order
      listeners.push_back(listener);
    }
  }
  const std::vector<char> v6 = Table(AF_INET6);
  if (!v6.empty()) {
    const auto* table = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(v6.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
      const MIB_TCP6ROW_OWNER_PID& row = table->table[i];
      TcpListener listener{.local = {.v6 = true, .address = {}, .port = PortOf(row.dwLocalPort)},
                           .ownerPid = row.dwOwningPid};
      std::copy_n(row.ucLocalAddr, 16, listener.local.address.begin());
      listeners.push_back(listener);
    }
  }
  return listeners;
}

InstalledService QueryInstalledService(const wchar_t* name) {
  InstalledService service;
  const Service manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return service;
  const Service handle(
      OpenServiceW(manager.get(), name, SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG));
  if (!handle) return service;

  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  // Its process, while it has one: the socket is the process's from the moment it listens,
  // which may come a moment before the service reports itself running.
  if (QueryServiceStatusEx(handle.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                           sizeof status, &needed) == 0 ||
      status.dwCurrentState == SERVICE_STOPPED || status.dwProcessId == 0) {
    return service;
  }
  QueryServiceConfigW(handle.get(), nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
  if (needed == 0 || QueryServiceConfigW(handle.get(), config, needed, &needed) == 0 ||
      config->lpBinaryPathName == nullptr) {
    return service;
  }
  // The program as Windows starts it: its command line read as the service manager reads it.
  const std::string commandLine = Utf8(config->lpBinaryPathName);
  const std::string program = ProgramOfCommandLine(commandLine);
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, program.data(), static_cast<int>(program.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, program.data(), static_cast<int>(program.size()), wide.data(),
                      length);
  service.pid = status.dwProcessId;
  service.program = Utf8(Expanded(wide));
  service.runningImage = ImageOf(status.dwProcessId);
  return service;
}

bool InstalledServiceListensOn(const IpEndpoint& peer) {
  const InstalledService service = QueryInstalledService(kServiceName);
  if (service.pid == 0) return false;
  return ServiceHoldsListener(peer, ListeningSockets(), service);
}

}  // namespace gw::weather
