// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Names the calling thread, so that top -H, ps -T, gdb and a core dump tell the service's
// threads apart ("wd-upstream", "wd-redis"). Linux takes at most 15 characters. On Windows the
// thread keeps no name: MinGW-w64's headers of Debian 12 declare no SetThreadDescription.
#pragma once

namespace gw::wetterdienst {

void NameThisThread(const char* name);

}  // namespace gw::wetterdienst
