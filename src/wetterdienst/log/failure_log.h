// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The failure log: one line per failure, and where it goes.
//
// Where the service reports what went wrong: one line per failure, with its reason and the
// status it led to, and never a position or a client address (both are personal data). The
// normal path writes nothing. Each line carries its severity, which the journal and the Windows
// event log show as such, and its kind, by which a flood of like lines is held back
// (bounded_log.h). Tests pass a sink of their own to read what was reported.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace gw::wetterdienst {

enum class Severity { kInfo, kWarning, kError };

struct LogEntry {
  Severity severity = Severity::kWarning;
  // Names the sort of event in a word or two ("Anfrage abgewiesen"): a constant of the part
  // that writes the line, never built from what a client sent.
  std::string_view kind;
  std::string text;
};

// How a part of the service reports.
using FailureLog = std::function<void(LogEntry entry)>;

// Where the lines finally go: the journal, the event log, a test's list.
using LogSink = std::function<void(Severity severity, const std::string& text)>;

// Standard error, each line flushed as it is written. When standard error is the journal
// (systemd's JOURNAL_STREAM names it), each line starts with the severity as the journal's
// priority prefix, so that `journalctl -p warning` finds the warnings.
LogSink StandardErrorLog();

}  // namespace gw::wetterdienst
