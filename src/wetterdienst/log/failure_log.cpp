// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/log/failure_log.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace gw::wetterdienst {
namespace {

// Whether standard error is the stream systemd connected to the journal: JOURNAL_STREAM holds
// its device and inode ("8:12345"). A program it starts may hand standard error on elsewhere,
// so the variable alone is not enough.
bool StandardErrorIsTheJournal() {
#ifdef _WIN32
  return false;
#else
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (stream == nullptr) return false;
  struct stat status {};
  if (fstat(2, &status) != 0) return false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
  return device == status.st_dev && inode == status.st_ino;
#endif
}

// sd-daemon(3)'s prefixes, read by the journal from a service's standard error.
const char* JournalPrefix(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return "<3>";
    case Severity::kWarning:
      return "<4>";
    case Severity::kInfo:
      break;
  }
  return "<6>";
}

}  // namespace

LogSink StandardErrorLog() {
  const bool journal = StandardErrorIsTheJournal();
  return [journal](Severity severity, const std::string& text) {
    if (journal) std::clog << JournalPrefix(severity);
    std::clog << "gradwandler-wetterdienst: " << text << std::endl;
  };
}

}  // namespace gw::wetterdienst
