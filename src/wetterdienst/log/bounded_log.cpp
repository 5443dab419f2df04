// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/log/bounded_log.h"

#include <algorithm>
#include <sstream>
#include <utility>

namespace gw::wetterdienst {

// Limits each kind of line separately and passes what remains to the sink. Write, Flush and
// FlushAll take the mutex, read the clock through now_ and work on the per-kind records in kinds_;
// the private helpers take no lock and rely on their caller holding it. The sink also runs under
// that lock, so it must not call back into the same object. No timer runs here: a period ends only
// when a later call notices it.
BoundedLog::BoundedLog(Settings settings, LogSink sink, std::function<Clock::time_point()> now)
    : settings_(settings), sink_(std::move(sink)), now_(std::move(now)) {}

std::optional<BoundedLog::Clock::time_point> BoundedLog::Write(const LogEntry& entry) {
  const std::lock_guard lock(mutex_);
  const Clock::time_point now = now_();
  auto found = kinds_.find(entry.kind);
  if (found == kinds_.end()) found = kinds_.emplace(std::string(entry.kind), Kind{}).first;
  Kind& kind = found->second;
  // Must come before the next check, as EndPeriod moves periodEnd on by one period. With 60 s
  // periods and lines held until 60, a line at 70 falls into the follow-up period 60 to 120 and is
  // held; one at 130 is past that too and gets a fresh burst.
  if (now >= kind.periodEnd && kind.held > 0) EndPeriod(found->first, kind);
  if (now >= kind.periodEnd) {
    // Quiet for a whole period (or never seen): a burst again.
    kind.flooding = false;
    kind.periodStart = now;
    kind.periodEnd = now + settings_.period;
    kind.written = 0;
  }
  if (!kind.flooding && kind.written < settings_.burst) {
    ++kind.written;
    sink_(entry.severity, entry.text);
    return std::nullopt;
  }
  ++kind.held;
  kind.heldSeverity = std::max(kind.heldSeverity, entry.severity);
  kind.lastHeld = entry.text;
  return kind.periodEnd;
}

std::optional<BoundedLog::Clock::time_point> BoundedLog::Flush() {
  const std::lock_guard lock(mutex_);
  const Clock::time_point now = now_();
  for (auto& [name, kind] : kinds_) {
    if (kind.held > 0 && now >= kind.periodEnd) EndPeriod(name, kind);
  }
  return NextDue();
}

void BoundedLog::FlushAll() {
  const std::lock_guard lock(mutex_);
  const Clock::time_point now = now_();
  for (auto& [name, kind] : kinds_) {
    // A period cut short reports the time elapsed, an overdue one its full length: started at 0
    // with 60 s, it says 20 s at 20 but 60 s at 90.
    if (kind.held > 0) Summarize(name, kind, std::min(now, kind.periodEnd));
  }
}

void BoundedLog::EndPeriod(const std::string& name, Kind& kind) {
  Summarize(name, kind, kind.periodEnd);
  // The next period follows at once, without a burst: the flood may go on.
  kind.flooding = true;
  // Counts on from the old end, not from now, so a late Flush leaves no gap between periods.
  kind.periodStart = kind.periodEnd;
  kind.periodEnd += settings_.period;
  kind.written = 0;
}

void BoundedLog::Summarize(const std::string& name, Kind& kind, Clock::time_point until) {
  std::ostringstream text;
  text << "… und " << kind.held << " weitere dieser Art (" << name << ") in "
       << std::chrono::duration<double>(until - kind.periodStart).count()
       << " s, zuletzt: " << kind.lastHeld;
  sink_(kind.heldSeverity, text.str());
  // With held at zero, NextDue passes over the kind and no second summary is written for the same
  // lines.
  kind.held = 0;
  kind.heldSeverity = Severity::kInfo;
  kind.lastHeld.clear();
}

std::optional<BoundedLog::Clock::time_point> BoundedLog::NextDue() const {
  std::optional<Clock::time_point> due;
  for (const auto& [name, kind] : kinds_) {
    if (kind.held > 0 && (!due || kind.periodEnd < *due)) due = kind.periodEnd;
  }
  return due;
}

}  // namespace gw::wetterdienst
