// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// gradwandler-wetterdienst: the weather service that answers Gradwandler's weather button.
// Listens itself, or takes the sockets systemd passes on socket activation and then ends after
// a while without connections (systemd keeps the socket and starts it again on the next one);
// never serves as root; ends cleanly on SIGTERM or SIGINT. On Windows it runs as a service of
// the service control manager, or in the foreground when started from a console.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "wetterdienst/app/instance.h"
#include "wetterdienst/config/command_line.h"
#include "wetterdienst/log/error_text.h"
#include "wetterdienst/platform/platform.h"
#include "wetterdienst/platform/windows_service.h"

namespace {

namespace asio = boost::asio;
namespace platform = gw::wetterdienst::platform;
using gw::wetterdienst::CommandLine;
using gw::wetterdienst::ErrorText;
using gw::wetterdienst::ExceptionText;
using gw::wetterdienst::LogSink;
using gw::wetterdienst::ServiceControl;
using gw::wetterdienst::Severity;

constexpr char kName[] = "gradwandler-wetterdienst";
// Exit statuses besides 0: a failure, a refused flag, a listening address whose port another
// program holds.
constexpr int kFailed = 1;
constexpr int kRefused = 2;
constexpr int kPortTaken = 3;
#ifdef _WIN32
constexpr std::string_view kWindowsServiceFlag = "--windows-service";
#endif

// Serves until asked to stop: by SIGINT or SIGTERM (Ctrl-C on a console), by idleness under
// socket activation, or by the Windows service control manager through `control`.
int Serve(CommandLine line, ServiceControl* control) {
  const LogSink log = control != nullptr ? control->Log() : gw::wetterdienst::StandardErrorLog();
  try {
    platform::FitDescriptorLimit(line, log);
    asio::io_context io(1);
    gw::wetterdienst::Instance service(io, line.settings, log);
    const bool socketActivated = platform::AdoptHandedOverListeners(service.Server());
    if (!socketActivated && line.onlyHandedSockets) {
      // Started by its unit without a socket (systemctl start of the service alone): listening
      // on --listen and --port would take a port nobody asked for.
      throw std::runtime_error(
          "systemd hat keinen Socket übergeben; die Sockets gradwandler-wetterdienst.socket "
          "oder gradwandler-wetterdienst-backend.socket starten den Dienst");
    }
    if (!socketActivated) {
      for (const std::string& address : line.listenAddresses) {
        const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(address), line.port);
        try {
          service.Server().Listen(endpoint);
        } catch (const boost::system::system_error& e) {
          // One line that says which address, why, and what happens now.
          if (const auto taken =
                  platform::PortTakenText(endpoint, e.code(), kPortTaken, control != nullptr)) {
            log(Severity::kError, *taken);
            return kPortTaken;
          }
          std::ostringstream text;
          text << "kann nicht auf " << endpoint << " lauschen: " << ErrorText(e);
          log(Severity::kError, text.str());
          return kFailed;
        }
      }
    }
    service.ExitWhenIdle(gw::wetterdienst::IdleExitAfter(line, socketActivated));
    platform::DropPrivileges(line, log);

    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&service](const boost::system::error_code& ec, int) {
      if (!ec) service.Stop();
    });
    service.WhenStopped([&signals] { signals.cancel(); });
    platform::IgnoreBrokenPipes();
    // The manager may ask to stop at any moment, from its own thread: the request reaches the
    // service only while it exists.
    struct StopRequests {
      ServiceControl* control;
      ~StopRequests() {
        if (control != nullptr) control->OnStop(nullptr);
      }
    } stopRequests{control};
    if (control != nullptr) control->OnStop([&service] { service.Stop(); });

    service.Start();
    // One line per place it listens on, each naming whom it asks.
    const auto& asks = line.settings.service;
    const std::string whom =
        asks.siteService.empty()
            ? ", Open-Meteo unter " + asks.upstreamBase
            : ", fragt den Wetterdienst des Standorts unter " + asks.siteService;
    for (const auto& endpoint : service.Server().Endpoints()) {
      std::ostringstream text;
      text << "lauscht auf " << endpoint << whom;
      log(Severity::kInfo, text.str());
    }
#ifndef _WIN32
    for (const std::string& path : service.Server().UnixPaths()) {
      std::string text = "lauscht auf ";
      text += path;
      text += whom;
      log(Severity::kInfo, text);
    }
#endif
    platform::NotifyReady();
    if (control != nullptr) control->Running();
    io.run();
    platform::NotifyStopping();
  } catch (const std::exception& e) {
    log(Severity::kError, ExceptionText(e));
    return kFailed;
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
#ifdef _WIN32
  // The service control manager starts the service with --windows-service first (the
  // installer's command line): only then does the process connect to the manager. Asking the
  // manager from a console run would only fail, and under Wine only after ten seconds.
  const bool windowsService = argc > 1 && std::string_view(argv[1]) == kWindowsServiceFlag;
  if (windowsService) {
    argv[1] = argv[0];
    --argc;
    ++argv;
  }
#endif
  CommandLine line;
  std::string refusal;
  try {
    line = gw::wetterdienst::ParseCommandLine(argc, argv);
    if (!line.help && !line.version) {
      const platform::ConfiguredValue site = platform::ConfiguredSiteService();
      gw::wetterdienst::ApplyConfiguredSiteService(line, site.value, site.origin);
      gw::wetterdienst::ReadSecrets(line, [](const char* name) -> std::optional<std::string> {
        // NOLINTNEXTLINE(concurrency-mt-unsafe): read once at start, before any thread runs
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string(value);
      });
      platform::KeepSecrets(gw::wetterdienst::kSharedCachePasswordVariable);
    }
  } catch (const std::exception& e) {
    refusal = e.what();
  }
  if (refusal.empty() && line.help) {
    std::cout << gw::wetterdienst::HelpText();
    return 0;
  }
  if (refusal.empty() && line.version) {
    std::cout << gw::wetterdienst::VersionText() << "\n";
    return 0;
  }

#ifdef _WIN32
  if (windowsService) {
    // A refused flag ends the service with its code at once instead of leaving the manager
    // waiting.
    try {
      return gw::wetterdienst::RunAsWindowsService(
          L"gradwandler-wetterdienst", [&](ServiceControl& control) {
            if (!refusal.empty()) {
              control.Log()(Severity::kError, "Kommandozeile abgewiesen: " + refusal);
              return kRefused;
            }
            return Serve(line, &control);
          });
    } catch (const std::exception& e) {
      std::cerr << kName << ": " << ExceptionText(e) << "\n";
      return kFailed;
    }
  }
#endif
  if (!refusal.empty()) {
    std::cerr << kName << ": " << refusal << "\nHilfe: " << kName << " --help\n";
    return kRefused;
  }
  return Serve(line, nullptr);
}
