// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Windows: nothing hands listening sockets over (the service listens on the command line's
// addresses itself), the service control manager chooses its account (LocalService, set by
// the installer) and hears of readiness through RunAsWindowsService, restarts the service after
// a failure as its recovery options say (set by the installer), and Winsock raises no signal
// for a client that is gone.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <boost/asio/error.hpp>
#include <cstdlib>
#include <sstream>
#include <string>

#include "wetterdienst/log/error_text.h"
#include "wetterdienst/platform/platform.h"

namespace gw::wetterdienst::platform {

bool AdoptHandedOverListeners(HttpServer& /*server*/) {
  return false;
}

void DropPrivileges(const CommandLine& /*line*/, const LogSink& /*log*/) {}

// Only the variable goes: Windows keeps no copy of it readable by other users' programs.
void KeepSecrets(const char* name) {
  _putenv_s(name, "");
}

// Winsock's sockets are handles without a per-process limit of the POSIX kind.
void FitDescriptorLimit(CommandLine& /*line*/, const LogSink& /*log*/) {}

void NotifyReady() {}

void NotifyStopping() {}

// WSAEADDRINUSE: another socket has the address and port (one bound for sharing as well: our
// exclusive use shares with nobody). WSAEACCES: another socket holds them, or the port on every
// address, for exclusive use, as HTTP.sys does for IIS and every other program that listens
// through it. The service ends rather than waiting for the port: the service control manager
// shows it as stopped with its error, and its recovery options start it again, a few times a
// day at most, so that a port taken for good costs a handful of events, not one a minute.
std::optional<std::string> PortTakenText(const boost::asio::ip::tcp::endpoint& endpoint,
                                         const boost::system::error_code& ec, int status,
                                         bool managed) {
  if (ec != boost::asio::error::address_in_use && ec != boost::asio::error::access_denied) {
    return std::nullopt;
  }
  std::ostringstream text;
  text << endpoint << " ist belegt: ein anderes Programm hält diesen Port, vielleicht ein "
       << "Webserver oder HTTP.sys (IIS). Der Dienst beendet sich mit Fehler " << status;
  if (managed) {
    text << "; Windows startet ihn nach den Wiederherstellungsoptionen des Dienstes erneut (wie "
         << "installiert nach 5 s, 1 min und 10 min, danach erst nach einem Tag ohne Fehler oder "
         << "beim nächsten Start von Windows)";
  }
  text << ". Wer den Port hält, zeigen netstat -ano -p tcp und netsh http show servicestate. ("
       << ErrorText(ec) << ")";
  return text.str();
}

void IgnoreBrokenPipes() {}

// The service is a 64-bit program, so it reads the registry's 64-bit view, where the installer
// writes (SetRegView 64). A value that is missing or not a REG_SZ counts as not set.
ConfiguredValue ConfiguredSiteService() {
  ConfiguredValue configured{std::nullopt,
                             "HKLM\\Software\\Gradwandler\\Wetterdienst, Wert SiteService"};
  constexpr wchar_t kKey[] = L"Software\\Gradwandler\\Wetterdienst";
  constexpr wchar_t kValue[] = L"SiteService";
  // REG_SZ only: RegGetValueW refuses REG_EXPAND_SZ as a type to take without RRF_NOEXPAND, and
  // a URL has nothing to expand.
  constexpr DWORD kFlags = RRF_RT_REG_SZ;
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kKey, kValue, kFlags, nullptr, nullptr, &bytes) !=
          ERROR_SUCCESS ||
      bytes > 4096) {
    return configured;
  }
  std::wstring wide(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kKey, kValue, kFlags, nullptr, wide.data(), &bytes) !=
      ERROR_SUCCESS) {
    return configured;
  }
  wide.resize(wcsnlen(wide.c_str(), wide.size()));
  std::string text;
  if (!wide.empty()) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(length));
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                        nullptr, nullptr);
  }
  configured.value = std::move(text);
  return configured;
}

}  // namespace gw::wetterdienst::platform
