// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/log/error_text.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <string_view>

namespace gw::wetterdienst {
namespace {

#ifdef _WIN32
// The system's text of a Win32 or Winsock code (Asio reports both in the system category), read
// as UTF-16 and written as UTF-8, without the line break and the full stop it ends with.
std::string SystemText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0) return "Systemfehler " + std::to_string(code);
  std::wstring_view wide(text, length);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ')) {
    wide.remove_suffix(1);
  }
  if (!wide.empty() && wide.back() == L'.') wide.remove_suffix(1);
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                      nullptr, nullptr);
  LocalFree(text);
  return utf8;
}
#endif

}  // namespace

std::string ErrorText(const boost::system::error_code& ec) {
#ifdef _WIN32
  if (ec.category() == boost::system::system_category()) {
    return SystemText(static_cast<DWORD>(ec.value()));
  }
#endif
  return ec.message();
}

std::string ErrorText(const boost::system::system_error& error) {
  // what() is "what failed: message()"; the part before the message stays.
  const std::string_view what = error.what();
  const std::string message = error.code().message();
  if (what.ends_with(message)) {
    return std::string(what.substr(0, what.size() - message.size())) + ErrorText(error.code());
  }
  return std::string(what) + " (" + ErrorText(error.code()) + ")";
}

std::string ExceptionText(const std::exception& error) {
  if (const auto* system = dynamic_cast<const boost::system::system_error*>(&error)) {
    return ErrorText(*system);
  }
  return error.what();
}

}  // namespace gw::wetterdienst
