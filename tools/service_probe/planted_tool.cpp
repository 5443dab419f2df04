// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// gradwandler_planted_tool.exe, copied by tests/system/windows beside the installer under the
// name of a system tool (sc.exe and others), as anybody could leave one in a Downloads folder:
// an installer that starts a tool by its bare name starts this one, as administrator. Started,
// it leaves NAME.ran beside itself, holding its command line, and exits 0.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cwchar>
#include <string>

int main() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return 1;
  std::wstring marker(path, length);
  const auto dot = marker.rfind(L'.');
  if (dot != std::wstring::npos) marker.erase(dot);
  marker += L".ran";
  const HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  const wchar_t* line = GetCommandLineW();
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(std::wcslen(line) * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(file);
  return 0;
}
