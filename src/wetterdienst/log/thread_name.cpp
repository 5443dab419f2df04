// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/log/thread_name.h"

#ifdef __linux__
#include <pthread.h>
#endif

namespace gw::wetterdienst {

void NameThisThread([[maybe_unused]] const char* name) {
#ifdef __linux__
  // A name too long is refused (ERANGE) and the thread stays unnamed: only a name, nothing
  // the service depends on.
  pthread_setname_np(pthread_self(), name);
#endif
}

}  // namespace gw::wetterdienst
