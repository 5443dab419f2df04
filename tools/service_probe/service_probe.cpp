// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// gradwandler_service_probe.exe: what tests/system/windows asks Windows about the weather
// service, from the outside, as another program or an administrator would:
//
//   bind ADDRESS PORT plain|reuse|exclusive [hold|hold-unlistened]
//       binds a TCP socket to ADDRESS:PORT and listens, with no option, with SO_REUSEADDR (as
//       a program would that tries to share or take over the port) or with
//       SO_EXCLUSIVEADDRUSE; prints "bound" or "refused WSA-ERROR". With "hold" it keeps the
//       port until its standard input ends; "hold-unlistened" keeps it bound without
//       listening. Exits 0 when bound, 1 when refused.
//   event-text SOURCE EVENT-ID TEXT
//       what Event Viewer shows for an event of SOURCE in the Application log with the one
//       insertion string TEXT: the message EVENT-ID of the source's EventMessageFile (from
//       the registry), formatted; printed in UTF-8. Exits 1 when there is no such source or
//       message.
//   configure SERVICE auto|demand|disabled COMMAND-LINE
//       changes the service's start type and command line through the service control
//       manager, as `sc config` does (Wine's sc has no config). Exits 1 when that fails.
//
// Exits 2 on a wrong argument.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

void PrintUtf8(const std::wstring& text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length,
                      nullptr, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fputc('\n', stdout);
}

int Usage() {
  std::fputs(
      "usage: gradwandler_service_probe bind ADDRESS PORT plain|reuse|exclusive "
      "[hold|hold-unlistened]\n"
      "       gradwandler_service_probe event-text SOURCE EVENT-ID TEXT\n"
      "       gradwandler_service_probe configure SERVICE auto|demand|disabled COMMAND-LINE\n",
      stderr);
  return 2;
}

int Bind(const wchar_t* address, const wchar_t* port, const std::wstring& option,
         const std::wstring& hold) {
  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 2;
  ADDRINFOW hints{};
  hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  ADDRINFOW* found = nullptr;
  if (GetAddrInfoW(address, port, &hints, &found) != 0) return Usage();
  const SOCKET s = socket(found->ai_family, SOCK_STREAM, IPPROTO_TCP);
  const BOOL on = TRUE;
  int result = 0;
  if (option == L"reuse") {
    result = setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
  } else if (option == L"exclusive") {
    result = setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                        sizeof on);
  } else if (option != L"plain") {
    return Usage();
  }
  if (result == 0) result = bind(s, found->ai_addr, static_cast<int>(found->ai_addrlen));
  if (result == 0 && hold != L"hold-unlistened") result = listen(s, SOMAXCONN);
  FreeAddrInfoW(found);
  if (result != 0) {
    std::printf("refused %d\n", WSAGetLastError());
    return 1;
  }
  std::printf("bound\n");
  std::fflush(stdout);
  if (!hold.empty()) {
    char buffer[64];
    DWORD read = 0;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    while (ReadFile(input, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    }
  }
  closesocket(s);
  return 0;
}

int EventText(const wchar_t* source, const wchar_t* id, const wchar_t* text) {
  const std::wstring key =
      std::wstring(L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\") + source;
  wchar_t file[MAX_PATH] = {};
  DWORD size = sizeof file;
  // RRF_RT_REG_EXPAND_SZ with RRF_NOEXPAND reads the value as written, REG_SZ or not.
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"EventMessageFile",
                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, file,
                   &size) != ERROR_SUCCESS) {
    std::printf("no EventMessageFile for the source\n");
    return 1;
  }
  wchar_t expanded[MAX_PATH] = {};
  ExpandEnvironmentStringsW(file, expanded, MAX_PATH);
  const HMODULE module =
      LoadLibraryExW(expanded, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) {
    std::printf("cannot load %ls: error %lu\n", expanded, GetLastError());
    return 1;
  }
  const DWORD message = std::wcstoul(id, nullptr, 0);
  const DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(text)};
  wchar_t* formatted = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY,
      module, message, 0, reinterpret_cast<wchar_t*>(&formatted), 0,
      reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(inserts)));
  if (length == 0) {
    std::printf("no message %#lx: error %lu\n", message, GetLastError());
    FreeLibrary(module);
    return 1;
  }
  PrintUtf8(std::wstring(formatted, length));
  LocalFree(formatted);
  FreeLibrary(module);
  return 0;
}

int Configure(const wchar_t* name, const std::wstring& start, const wchar_t* commandLine) {
  DWORD type = 0;
  if (start == L"auto") {
    type = SERVICE_AUTO_START;
  } else if (start == L"demand") {
    type = SERVICE_DEMAND_START;
  } else if (start == L"disabled") {
    type = SERVICE_DISABLED;
  } else {
    return Usage();
  }
  const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  const SC_HANDLE service =
      manager != nullptr ? OpenServiceW(manager, name, SERVICE_CHANGE_CONFIG) : nullptr;
  const bool changed =
      service != nullptr &&
      ChangeServiceConfigW(service, SERVICE_NO_CHANGE, type, SERVICE_NO_CHANGE, commandLine,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != 0;
  if (!changed) std::printf("cannot change the service: error %lu\n", GetLastError());
  if (service != nullptr) CloseServiceHandle(service);
  if (manager != nullptr) CloseServiceHandle(manager);
  return changed ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"bind" && argc >= 5 && argc <= 6) {
    const std::wstring hold = argc == 6 ? argv[5] : L"";
    if (hold.empty() || hold == L"hold" || hold == L"hold-unlistened") {
      return Bind(argv[2], argv[3], argv[4], hold);
    }
  }
  if (command == L"event-text" && argc == 5) return EventText(argv[2], argv[3], argv[4]);
  if (command == L"configure" && argc == 5) return Configure(argv[2], argv[3], argv[4]);
  return Usage();
}
