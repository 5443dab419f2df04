// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// libcurl, loaded when the first query needs it rather than when the program starts: it brings
// two dozen libraries (TLS, Kerberos, LDAP, SSH) that a user who never fetches the weather
// should not pay for in start-up time and memory. On Windows it is a small static library,
// linked in (GRADWANDLER_CURL_LINKED), so that the executable stands alone.
#pragma once

#include <curl/curl.h>

namespace gw::weather {

// The entry points the query uses, with libcurl's own signatures.
struct CurlLibrary {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_global_cleanup) global_cleanup = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_multi_init) multi_init = nullptr;
  decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&::curl_multi_perform) multi_perform = nullptr;
  decltype(&::curl_multi_poll) multi_poll = nullptr;
  decltype(&::curl_multi_info_read) multi_info_read = nullptr;
  decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&::curl_multi_strerror) multi_strerror = nullptr;
};

// Loads and initialises libcurl once (thread-safe); throws QueryError with a German message
// when it is missing or cannot start. Stays loaded until the program ends.
const CurlLibrary& Curl();

}  // namespace gw::weather
