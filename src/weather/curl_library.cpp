// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "weather/curl_library.h"

#include <string>

#include "weather/query_error.h"

#if !defined(GRADWANDLER_CURL_LINKED)
#include <dlfcn.h>
#endif

namespace gw::weather {
namespace {

#if !defined(GRADWANDLER_CURL_LINKED)
#if defined(__APPLE__)
// Provides a single table of libcurl functions, filled either by dlopen and dlsym or from linked
// symbols. The first call to Curl() builds the static LoadedCurl, which runs Load and then
// curl_global_init. Its outcome is stored for the rest of the run: success hands out the same
// table each time, while a failure throws QueryError with the stored text on every call and is not
// retried.
constexpr const char* kLibraryName = "libcurl.4.dylib";
#else
constexpr const char* kLibraryName = "libcurl.so.4";
#endif

// `Function` is deduced from the table's member, so the cast takes its type from there. dlsym
// knows only the name, so name and member must be paired correctly by hand.
template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// Loads libcurl and binds the entry points; an error text when that fails.
std::string Load(CurlLibrary& c) {
  // RTLD_NOW resolves the library's undefined functions here, so a gap shows up as a failed load
  // and not in the middle of a query. RTLD_LOCAL keeps its symbols from serving libraries loaded
  // later. The handle is not closed, as the bound pointers need the library to stay mapped.
  void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::string("Die Netzwerkbibliothek ") + kLibraryName + " fehlt";
  // The chain stops at the first missing name and leaves the later pointers null. Load then
  // returns an error, which keeps the partly filled table from being handed out.
  const bool bound = Bind(library, "curl_global_init", c.global_init) &&
                     Bind(library, "curl_global_cleanup", c.global_cleanup) &&
                     Bind(library, "curl_easy_init", c.easy_init) &&
                     Bind(library, "curl_easy_setopt", c.easy_setopt) &&
                     Bind(library, "curl_easy_getinfo", c.easy_getinfo) &&
                     Bind(library, "curl_easy_cleanup", c.easy_cleanup) &&
                     Bind(library, "curl_easy_strerror", c.easy_strerror) &&
                     Bind(library, "curl_slist_append", c.slist_append) &&
                     Bind(library, "curl_slist_free_all", c.slist_free_all) &&
                     Bind(library, "curl_multi_init", c.multi_init) &&
                     Bind(library, "curl_multi_add_handle", c.multi_add_handle) &&
                     Bind(library, "curl_multi_remove_handle", c.multi_remove_handle) &&
                     Bind(library, "curl_multi_perform", c.multi_perform) &&
                     Bind(library, "curl_multi_poll", c.multi_poll) &&
                     Bind(library, "curl_multi_info_read", c.multi_info_read) &&
                     Bind(library, "curl_multi_cleanup", c.multi_cleanup) &&
                     Bind(library, "curl_multi_strerror", c.multi_strerror);
  if (!bound) return std::string("Die Netzwerkbibliothek ") + kLibraryName + " ist unvollständig";
  return {};
}
#else
// Linked into the program (Windows: one executable that stands alone, no DLL beside it).
std::string Load(CurlLibrary& c) {
  // The order must follow the members of CurlLibrary, since the values are assigned by position.
  c = {&::curl_global_init,   &::curl_global_cleanup,   &::curl_easy_init,
       &::curl_easy_setopt,   &::curl_easy_getinfo,     &::curl_easy_cleanup,
       &::curl_easy_strerror, &::curl_slist_append,     &::curl_slist_free_all,
       &::curl_multi_init,    &::curl_multi_add_handle, &::curl_multi_remove_handle,
       &::curl_multi_perform, &::curl_multi_poll,       &::curl_multi_info_read,
       &::curl_multi_cleanup, &::curl_multi_strerror};
  return {};
}
#endif

// Loading, binding and curl_global_init happen once, in a function-local static, so they are
// never raced; curl_global_cleanup runs when the program ends.
class LoadedCurl {
 public:
  // Failures are recorded instead of thrown: an exception from here would leave the static
  // unconstructed, and the next Curl() call would load everything again.
  LoadedCurl() {
    error_ = Load(api_);
    if (!error_.empty()) return;
    const CURLcode init = api_.global_init(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK) {
      error_ = std::string("Die Netzwerkbibliothek ließ sich nicht starten: ") +
               api_.easy_strerror(init);
      return;
    }
    initialised_ = true;
  }
  ~LoadedCurl() {
    // Cleanup is paired with a successful curl_global_init only; after a failed load the pointer
    // may be null.
    if (initialised_) api_.global_cleanup();
  }
  LoadedCurl(const LoadedCurl&) = delete;
  LoadedCurl& operator=(const LoadedCurl&) = delete;

  [[nodiscard]] const CurlLibrary& Api() const {
    if (!initialised_) throw QueryError(error_);
    return api_;
  }

 private:
  CurlLibrary api_;
  bool initialised_ = false;
  std::string error_;
};

}  // namespace

const CurlLibrary& Curl() {
  static const LoadedCurl curl;
  return curl.Api();
}

}  // namespace gw::weather
