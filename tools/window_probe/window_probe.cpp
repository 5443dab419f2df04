// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// gradwandler_window_probe.exe [restore]
// Finds the program's main window (the top-level window titled "Gradwandler" that no other
// window owns) and prints what Windows knows about it, one fact a line, for
// tests/system/windows to read under Wine:
//   window LEFT TOP WIDTH HEIGHT   the window with its frame and caption
//   client LEFT TOP WIDTH HEIGHT   its client area, in screen coordinates
//   normal LEFT TOP WIDTH HEIGHT   the window as it is restored to its normal state
//   desktop WIDTH HEIGHT           the virtual desktop, the bounding box of all monitors
//   state normal|maximised|minimised
//   foreground yes|no              whether it is the active window, the one keys go to
//   awareness unaware|system|per-monitor   how the window knows of the display's scaling
//   dpi N                          the dots per inch Windows gives the window
// With "restore" it first restores the window as a click on its taskbar entry does, and
// waits until it is restored. Exits 1 when there is no such window, 2 on a wrong argument.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

BOOL CALLBACK TakeMainWindow(HWND window, LPARAM found) {
  wchar_t title[32] = {};
  GetWindowTextW(window, title, 32);
  if (std::wcscmp(title, L"Gradwandler") != 0 || GetWindow(window, GW_OWNER) != nullptr) {
    return TRUE;
  }
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

void PrintRect(const char* name, RECT r) {
  std::printf("%s %ld %ld %ld %ld\n", name, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace

int main(int argc, char* argv[]) {
  const bool restore = argc == 2 && std::strcmp(argv[1], "restore") == 0;
  if (argc > 2 || (argc == 2 && !restore)) {
    std::fprintf(stderr, "usage: gradwandler_window_probe [restore]\n");
    return 2;
  }
  HWND window = nullptr;
  EnumWindows(TakeMainWindow, reinterpret_cast<LPARAM>(&window));
  if (window == nullptr) {
    std::fprintf(stderr, "gradwandler_window_probe: no window \"Gradwandler\"\n");
    return 1;
  }
  if (restore) {
    PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    for (int i = 0; i < 100 && IsIconic(window); ++i) Sleep(50);
  }

  RECT frame{};
  GetWindowRect(window, &frame);
  PrintRect("window", frame);
  RECT client{};
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  OffsetRect(&client, origin.x, origin.y);
  PrintRect("client", client);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  GetWindowPlacement(window, &placement);
  PrintRect("normal", placement.rcNormalPosition);
  std::printf("desktop %d %d\n", GetSystemMetrics(SM_CXVIRTUALSCREEN),
              GetSystemMetrics(SM_CYVIRTUALSCREEN));
  const char* state = IsIconic(window) ? "minimised" : IsZoomed(window) ? "maximised" : "normal";
  std::printf("state %s\n", state);
  std::printf("foreground %s\n", GetForegroundWindow() == window ? "yes" : "no");
  const DPI_AWARENESS awareness =
      GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(window));
  std::printf("awareness %s\n", awareness == DPI_AWARENESS_UNAWARE        ? "unaware"
                                : awareness == DPI_AWARENESS_SYSTEM_AWARE ? "system"
                                                                          : "per-monitor");
  std::printf("dpi %u\n", GetDpiForWindow(window));
  return 0;
}
