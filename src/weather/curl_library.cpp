// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "weather/curl_library.h"

#include <string>

#include "weather/query_error.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace gw::weather {
namespace {

#if defined(_WIN32)
constexpr const char* kLibraryName = "libcurl.dll";
void* OpenLibrary() {
  return reinterpret_cast<void*>(LoadLibraryA(kLibraryName));
}
void* Symbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
#else
#if defined(__APPLE__)
constexpr const char* kLibraryName = "libcurl.4.dylib";
#else
constexpr const char* kLibraryName = "libcurl.so.4";
#endif
void* OpenLibrary() {
  return dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
}
void* Symbol(void* library, const char* name) {
  return dlsym(library, name);
}
#endif

template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(Symbol(library, name));
  return function != nullptr;
}

// Loading, binding and curl_global_init happen once, in a function-local static, so they are
// never raced; curl_global_cleanup runs when the program ends.
class LoadedCurl {
 public:
  LoadedCurl() {
    void* library = OpenLibrary();
    if (library == nullptr) {
      error_ = std::string("Die Netzwerkbibliothek ") + kLibraryName + " fehlt";
      return;
    }
    CurlLibrary& c = api_;
    const bool bound = Bind(library, "curl_global_init", c.global_init) &&
                       Bind(library, "curl_global_cleanup", c.global_cleanup) &&
                       Bind(library, "curl_easy_init", c.easy_init) &&
                       Bind(library, "curl_easy_setopt", c.easy_setopt) &&
                       Bind(library, "curl_easy_perform", c.easy_perform) &&
                       Bind(library, "curl_easy_getinfo", c.easy_getinfo) &&
                       Bind(library, "curl_easy_cleanup", c.easy_cleanup) &&
                       Bind(library, "curl_easy_strerror", c.easy_strerror) &&
                       Bind(library, "curl_slist_append", c.slist_append) &&
                       Bind(library, "curl_slist_free_all", c.slist_free_all);
    if (!bound) {
      error_ = std::string("Die Netzwerkbibliothek ") + kLibraryName + " ist unvollständig";
      return;
    }
    const CURLcode init = c.global_init(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK) {
      error_ =
          std::string("Die Netzwerkbibliothek ließ sich nicht starten: ") + c.easy_strerror(init);
      return;
    }
    initialised_ = true;
  }
  ~LoadedCurl() {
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
