// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// AddressSanitizer's quarantine for the fuzz targets that draw with Qt. A use after free shows
// while the freed block still waits in the quarantine. The default holds 256 MB of frees, and
// since none of that memory is reused before it is full, every input drew on fresh pages:
// page faults and cache misses cost these targets a third of their time or more. 32 MB still
// holds the frees of dozens of whole scenes or hundreds of canvas inputs. ASAN_OPTIONS given
// at run time take precedence; without AddressSanitizer nothing asks for this function.
#pragma once

// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer's own hook, named by it
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=32";
}
