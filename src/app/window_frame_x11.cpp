// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window_frame_x11.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(GRADWANDLER_X11)
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>
#endif

namespace gw::app {

#if defined(GRADWANDLER_X11)
namespace {

// Gets the frame size over Qt's own xcb connection with one message and a polled property. Support
// is checked on the root window first, then the request goes out, then the window's own property
// is read until it holds a complete answer or time runs out. Every reply is held in an owning
// pointer that frees it on each return path. An empty result makes FrameMargins fall back on Qt's
// geometry.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// A null reply, which xcb gives on an error, is fine: unique_ptr does not call free on null.
template <typename Reply>
ReplyPtr<Reply> Own(Reply* reply) {
  return {reply, &std::free};
}

// The 0 lets the server create a missing atom, so XCB_ATOM_NONE here means that the request
// failed.
xcb_atom_t Atom(xcb_connection_t* c, std::string_view name) {
  const auto reply = Own(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Reads at most 4096 atoms of the root's list; a feature listed beyond them counts as unsupported.
bool Supported(xcb_connection_t* c, xcb_window_t root, xcb_atom_t feature) {
  const xcb_atom_t supported = Atom(c, "_NET_SUPPORTED");
  const auto reply = Own(xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
  if (!reply || reply->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes: 80 bytes hold 20 atoms.
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  return std::find(atoms, atoms + count, feature) != atoms + count;
}

std::optional<QMargins> ReadExtents(xcb_connection_t* c, xcb_window_t window, xcb_atom_t extents) {
  const auto reply = Own(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
  // Four 32-bit values make 16 bytes; a property not yet set has format 0 and ends here.
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16) {
    return std::nullopt;
  }
  // QMargins takes left, top, right, bottom, so stored values 1, 2, 30, 4 become 1, 30, 2, 4.
  const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // The property's order is left, right, top, bottom.
  return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                  static_cast<int>(v[3]));
}

}  // namespace

std::optional<QMargins> X11FrameExtents(QWidget& window) {
  // Only the xcb platform has a window manager; others (offscreen) may still offer an X11
  // interface, without a connection.
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
    return std::nullopt;
  }
  xcb_connection_t* c = x11->connection();
  if (c == nullptr) return std::nullopt;
  // winId() creates the native window if there is none yet.
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
  // Without the support check, a manager that ignores the request would cost the whole wait below.
  if (screen == nullptr || request == XCB_ATOM_NONE || !Supported(c, screen->root, request)) {
    return std::nullopt;
  }

  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = id;
  message.type = request;
  // Sent to the root with the substructure masks, since that is where a window manager listens.
  xcb_send_event(c, 0, screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(c);

  // The window manager answers by setting the property, usually within a millisecond; a
  // manager that does not answer costs a short, bounded wait at start-up.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(300);
  // Reads before it sleeps, so extents already present return at once.
  do {
    if (const auto margins = ReadExtents(c, id, extents)) return margins;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (Clock::now() < deadline);
  return std::nullopt;
}

#else

std::optional<QMargins> X11FrameExtents(QWidget& /*window*/) {
  return std::nullopt;
}

#endif

}  // namespace gw::app
