// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Windows: nothing hands listening sockets over (the service listens on the command line's
// addresses itself), the service control manager chooses its account (LocalService, set by
// the installer) and hears of readiness through RunAsWindowsService, restarts the service after
// a failure as its recovery options say (set by the installer), and Winsock raises no signal
// for a client that is gone.
#include <boost/asio/error.hpp>
#include <cstdlib>
#include <sstream>

#include "wetterdienst/error_text.h"
#include "wetterdienst/platform.h"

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

}  // namespace gw::wetterdienst::platform
