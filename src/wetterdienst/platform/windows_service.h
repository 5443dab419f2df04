// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The service under the Windows service control manager.
//
// The service on Windows under the service control manager: the manager starts the process,
// the process reports how far it is (starting, running, stopping, stopped), and the manager asks
// it to stop (on `sc stop`, in the services console, or when the machine shuts down).
#pragma once

#include <functional>
#include <string>

#include "wetterdienst/log/failure_log.h"

namespace gw::wetterdienst {

// What a service's body tells the service control manager, and hears from it.
class ServiceControl {
 public:
  virtual ~ServiceControl() = default;
  // The service accepts connections now: the manager reports it as running.
  virtual void Running() = 0;
  // `stop` is called once, on the manager's thread, when the manager asks the service to stop;
  // it only asks the body to end. Set before the body's main loop runs; a request that came
  // earlier calls it at once. An empty function withdraws it, before what it stops is gone.
  virtual void OnStop(std::function<void()> stop) = 0;
  // Where the service's lines go: the Windows event log, each line an event of its severity.
  [[nodiscard]] virtual LogSink Log() = 0;
};

// Runs `body` as the service `name` of the service control manager that started this process
// (its standard output and error going to the Windows event log, where a service's messages
// belong), reports it stopped with its exit code once it returns, and returns that code.
// Throws std::system_error when the process cannot connect to the manager.
int RunAsWindowsService(const std::wstring& name, std::function<int(ServiceControl&)> body);

}  // namespace gw::wetterdienst
