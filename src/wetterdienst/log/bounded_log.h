// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The log with floods of like lines held back.
//
// Keeps a flood of like lines out of the log. Of each kind (LogEntry::kind), the first `burst`
// lines of a period are written as they come; the rest of that period are counted, and when it
// ends one line says how many there were and quotes the last of them. While a kind keeps coming,
// each further period gives that one line only; a kind that stays away for a whole period has
// its burst again. So 4,000 malformed requests cost the log a handful of lines, not 4,000 (on
// Windows each line is an event that pushes other programs' events out of the Application
// log), and what was held back is still told, in numbers. Thread-safe; the owner calls Flush
// when the time that Write or Flush returned has come.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "wetterdienst/log/failure_log.h"
#include "wetterdienst/types/settings.h"

namespace gw::wetterdienst {

class BoundedLog {
 public:
  using Clock = std::chrono::steady_clock;
  using Settings = LogSettings;

  BoundedLog(
      Settings settings, LogSink sink,
      std::function<Clock::time_point()> now = [] { return Clock::now(); });

  // Writes the line, or holds it back and returns when the line that tells of it is due.
  std::optional<Clock::time_point> Write(const LogEntry& entry);
  // Writes the lines that tell of what was held back, where their period has ended; returns
  // when the next one is due.
  std::optional<Clock::time_point> Flush();
  // Tells of everything held back at once (the service ends).
  void FlushAll();

 private:
  struct Kind {
    Clock::time_point periodStart;
    Clock::time_point periodEnd;  // of the period counted now
    std::size_t written = 0;
    bool flooding = false;  // the period before ended with lines held back: no burst now
    std::size_t held = 0;
    Severity heldSeverity = Severity::kInfo;  // the gravest held back
    std::string lastHeld;
  };

  // A period that held lines back ends: the line that tells of them, and the next period.
  void EndPeriod(const std::string& name, Kind& kind);
  void Summarize(const std::string& name, Kind& kind, Clock::time_point until);
  [[nodiscard]] std::optional<Clock::time_point> NextDue() const;

  Settings settings_;
  LogSink sink_;
  std::function<Clock::time_point()> now_;
  std::mutex mutex_;
  std::map<std::string, Kind, std::less<>> kinds_;  // a handful: one per kind of line
};

}  // namespace gw::wetterdienst
