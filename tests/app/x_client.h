// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A second X client beside the window under test, on a connection of its own, so that it works
// from any thread, also while the window's thread is busy: it asks the window whether it is alive
// as a window manager does (_NET_WM_PING), and covers part of it and reads back what the window
// drew once uncovered.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace gw::testing {

class XClient {
 public:
  XClient();  // on DISPLAY
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  [[nodiscard]] bool Connected() const { return connection_ != nullptr; }

  // Sends _NET_WM_PING to `window` and waits for its answer on the root window; true when it
  // came within `patience`.
  bool Ping(xcb_window_t window, std::chrono::milliseconds patience);
  // Asks `window` to close, as a window manager does (WM_DELETE_WINDOW).
  void RequestClose(xcb_window_t window);
  // Waits for `window`'s answer to anyone's ping (the window manager's); true when one came
  // within `patience`.
  bool AnswerSeen(xcb_window_t window, std::chrono::milliseconds patience);

  // Covers `window` with a window of a colour it never shows (kCover), then uncovers it. True
  // when the cover was on the screen, as read back.
  bool CoverAndUncover(xcb_window_t window);
  // Whether none of the window's pixels on the screen has the cover's colour, within
  // `patience`: the window has drawn itself again.
  bool RedrawnWithin(xcb_window_t window, std::chrono::milliseconds patience);

  static constexpr std::uint32_t kCover = 0xff00ff;  // magenta

 private:
  struct Area {
    std::int16_t x, y;
    std::uint16_t width, height;
  };
  bool WaitForAnswer(xcb_window_t window, std::optional<std::uint32_t> stamp,
                     std::chrono::milliseconds patience);
  std::optional<Area> OnScreen(xcb_window_t window);
  // How many pixels of `area` on the screen have the cover's colour; nullopt when unreadable.
  std::optional<std::size_t> CoverPixels(const Area& area);
  xcb_atom_t Atom(const char* name);

  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  std::uint32_t pings_ = 0;
};

}  // namespace gw::testing
