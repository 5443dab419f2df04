// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "close_request.h"

#include <QGuiApplication>

#if defined(GRADWANDLER_X11)
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <string_view>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace gw::app {

#if defined(GRADWANDLER_X11)
namespace {

// Recognises a window's close request in the raw native event, with one variant per platform
// chosen at compile time. On X11, IsCloseRequest narrows the event step by step to a client
// message and compares it with two atoms that Atoms() fetches through Atom() and keeps for the
// process. Each fetch waits for the server's reply, and a failed one yields XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* c, std::string_view name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

struct CloseAtoms {
  xcb_atom_t protocols = XCB_ATOM_NONE;
  xcb_atom_t deleteWindow = XCB_ATOM_NONE;
};

// Asked once, at the first client message: the window manager's protocol atoms exist as soon
// as Qt has announced WM_DELETE_WINDOW on its windows.
const CloseAtoms& Atoms() {
  static const CloseAtoms atoms = [] {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
    // Without an X11 connection both atoms stay XCB_ATOM_NONE, and this result is kept too.
    if (c == nullptr) return CloseAtoms{};
    return CloseAtoms{Atom(c, "WM_PROTOCOLS"), Atom(c, "WM_DELETE_WINDOW")};
  }();
  return atoms;
}

}  // namespace

bool IsCloseRequest(const QByteArray& eventType, const void* message) {
  if (eventType != "xcb_generic_event_t" || message == nullptr) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks events sent by another client, so it is masked off: 161 & 0x7f gives 33,
  // XCB_CLIENT_MESSAGE.
  if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
  const auto* client = static_cast<const xcb_client_message_event_t*>(message);
  // Only format 32 fills data32, which is read below.
  if (client->format != 32) return false;
  const CloseAtoms& atoms = Atoms();
  // Without the XCB_ATOM_NONE test, a message of type 0 would match atoms that were not obtained.
  return atoms.protocols != XCB_ATOM_NONE && client->type == atoms.protocols &&
         client->data.data32[0] == atoms.deleteWindow;
}

#elif defined(Q_OS_WIN)

bool IsCloseRequest(const QByteArray& eventType, const void* message) {
  return eventType == "windows_generic_MSG" && message != nullptr &&
         static_cast<const MSG*>(message)->message == WM_CLOSE;
}

#else

bool IsCloseRequest(const QByteArray& /*eventType*/, const void* /*message*/) {
  return false;
}

#endif

}  // namespace gw::app
