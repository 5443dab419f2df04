// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/platform/windows_service.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <exception>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <system_error>
#include <utility>

#include "event_messages.h"  // the message table's event IDs, made by windmc
#include "wetterdienst/log/error_text.h"

namespace gw::wetterdienst {
namespace {

// How long the manager should wait for the next report while starting or stopping.
constexpr DWORD kStartWaitHint = 15'000;
constexpr DWORD kStopWaitHint = 10'000;

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

struct EventKind {
  WORD type;
  DWORD id;  // in event_messages.mc, whose text is the line itself
};

EventKind KindOf(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return {EVENTLOG_ERROR_TYPE, GW_EVENT_ERROR};
    case Severity::kWarning:
      return {EVENTLOG_WARNING_TYPE, GW_EVENT_WARNING};
    case Severity::kInfo:
      break;
  }
  return {EVENTLOG_INFORMATION_TYPE, GW_EVENT_INFORMATION};
}

void ReportLine(HANDLE source, Severity severity, const std::string& line) {
  if (source == nullptr) return;
  const std::wstring wide = Wide(line);
  const wchar_t* strings[] = {wide.c_str()};
  const EventKind kind = KindOf(severity);
  ReportEventW(source, kind.type, 0, kind.id, nullptr, 1, 0, strings, nullptr);
}

// A stream buffer that writes each line to the event log: a service has no console, and the
// event log is where Windows administrators look for a service's messages.
class EventLogBuffer : public std::streambuf {
 public:
  EventLogBuffer(HANDLE source, Severity severity) : source_(source), severity_(severity) {}
  EventLogBuffer(const EventLogBuffer&) = delete;
  EventLogBuffer& operator=(const EventLogBuffer&) = delete;
  ~EventLogBuffer() override { Report(); }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (traits_type::to_char_type(c) == '\n') {
      Report();
    } else {
      line_.push_back(traits_type::to_char_type(c));
    }
    return c;
  }
  int sync() override { return 0; }  // a line goes out when it is complete

 private:
  void Report() {
    if (line_.empty()) return;
    ReportLine(source_, severity_, line_);
    line_.clear();
  }

  HANDLE source_;
  Severity severity_;
  std::string line_;
};

// The Win32 service API gives ServiceMain and the control handler no context of ours: the one
// service of this process keeps its state here while the dispatcher runs.
struct Service {
  std::wstring name;
  std::function<int(ServiceControl&)> body;
  SERVICE_STATUS_HANDLE handle = nullptr;
  SERVICE_STATUS status{};
  std::mutex mutex;  // status and the stop request: the handler runs on another thread
  std::function<void()> stop;
  bool stopRequested = false;
  int exitCode = 0;
  HANDLE eventSource = nullptr;

  // Under `mutex`.
  void Report(DWORD state, DWORD waitHint = 0) {
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted =
        state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    status.dwWaitHint = waitHint;
    const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
    status.dwCheckPoint = pending ? status.dwCheckPoint + 1 : 0;
    if (state == SERVICE_STOPPED && exitCode != 0) {
      status.dwWin32ExitCode = ERROR_SERVICE_SPECIFIC_ERROR;
      status.dwServiceSpecificExitCode = static_cast<DWORD>(exitCode);
    }
    SetServiceStatus(handle, &status);
  }
};

Service* running = nullptr;

class Control : public ServiceControl {
 public:
  void Running() override {
    const std::lock_guard lock(running->mutex);
    if (!running->stopRequested) running->Report(SERVICE_RUNNING);
  }
  void OnStop(std::function<void()> stop) override {
    const std::lock_guard lock(running->mutex);
    running->stop = std::move(stop);
    if (running->stopRequested && running->stop) running->stop();
  }
  LogSink Log() override {
    return [source = running->eventSource](Severity severity, const std::string& text) {
      ReportLine(source, severity, text);
    };
  }
};

DWORD WINAPI OnControl(DWORD control, DWORD /*type*/, LPVOID /*data*/, LPVOID /*context*/) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN: {
      const std::lock_guard lock(running->mutex);
      if (!running->stopRequested) {
        running->stopRequested = true;
        running->Report(SERVICE_STOP_PENDING, kStopWaitHint);
        if (running->stop) running->stop();
      }
      return NO_ERROR;
    }
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ServiceMain(DWORD /*argc*/, LPWSTR* /*argv*/) {
  running->handle = RegisterServiceCtrlHandlerExW(running->name.c_str(), &OnControl, nullptr);
  if (running->handle == nullptr) return;
  {
    const std::lock_guard lock(running->mutex);
    running->Report(SERVICE_START_PENDING, kStartWaitHint);
  }

  HANDLE log = RegisterEventSourceW(nullptr, running->name.c_str());
  running->eventSource = log;
  // The service's own lines come with their severity (Control::Log). Whatever else reaches the
  // standard streams has none: on standard error it is an error; on the log stream, which
  // carries nothing but diagnostics, at least a warning, never hidden among the information.
  EventLogBuffer errors(log, Severity::kError);
  EventLogBuffer diagnostics(log, Severity::kWarning);
  EventLogBuffer notes(log, Severity::kInfo);
  std::streambuf* const oldCerr = std::cerr.rdbuf(&errors);
  std::streambuf* const oldClog = std::clog.rdbuf(&diagnostics);
  std::streambuf* const oldCout = std::cout.rdbuf(&notes);

  int code = 1;
  try {
    Control control;
    code = running->body(control);
  } catch (const std::exception& e) {
    ReportLine(log, Severity::kError, ExceptionText(e));
  } catch (...) {
    ReportLine(log, Severity::kError, "unbekannter Fehler");
  }
  std::cerr.rdbuf(oldCerr);
  std::clog.rdbuf(oldClog);
  std::cout.rdbuf(oldCout);
  if (log != nullptr) DeregisterEventSource(log);

  const std::lock_guard lock(running->mutex);
  running->exitCode = code;
  running->Report(SERVICE_STOPPED);
}

}  // namespace

int RunAsWindowsService(const std::wstring& name, std::function<int(ServiceControl&)> body) {
  Service service;
  service.name = name;
  service.body = std::move(body);
  running = &service;
  SERVICE_TABLE_ENTRYW table[] = {{service.name.data(), &ServiceMain}, {nullptr, nullptr}};
  const bool dispatched = StartServiceCtrlDispatcherW(table) != 0;
  const DWORD error = GetLastError();
  running = nullptr;
  if (!dispatched) {
    throw std::system_error(static_cast<int>(error), std::system_category(),
                            "StartServiceCtrlDispatcher");
  }
  return service.exitCode;
}

}  // namespace gw::wetterdienst
