// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "x_client.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace gw::testing {
namespace {

using Clock = std::chrono::steady_clock;

template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> Own(Reply* reply) {
  return {reply, &std::free};
}

}  // namespace

XClient::XClient() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return;
  }
  connection_ = c;
  screen_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  // A window's answer to a ping goes to the root window, to the clients that watch it with one of
  // the masks the answer names (Qt names StructureNotify, EWMH SubstructureNotify) besides the
  // window manager's SubstructureRedirect; watching does not disturb the manager.
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, screen_->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);
}

XClient::~XClient() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

xcb_atom_t XClient::Atom(const char* name) {
  const auto reply = Own(xcb_intern_atom_reply(
      connection_,
      xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool XClient::Ping(xcb_window_t window, std::chrono::milliseconds patience) {
  const xcb_atom_t protocols = Atom("WM_PROTOCOLS");
  const xcb_atom_t ping = Atom("_NET_WM_PING");
  // The time stamp names this ping; the window gives it back unchanged.
  const std::uint32_t stamp = 0x6077'0000U + ++pings_;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = protocols;
  message.data.data32[0] = ping;
  message.data.data32[1] = stamp;
  message.data.data32[2] = window;
  // No event mask: the event goes to the client that made the window, as a manager's ping does.
  xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection_);
  return WaitForAnswer(window, stamp, patience);
}

void XClient::RequestClose(xcb_window_t window) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = Atom("WM_PROTOCOLS");
  message.data.data32[0] = Atom("WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection_);
}

bool XClient::AnswerSeen(xcb_window_t window, std::chrono::milliseconds patience) {
  return WaitForAnswer(window, std::nullopt, patience);
}

bool XClient::WaitForAnswer(xcb_window_t window, std::optional<std::uint32_t> stamp,
                            std::chrono::milliseconds patience) {
  const xcb_atom_t protocols = Atom("WM_PROTOCOLS");
  const xcb_atom_t ping = Atom("_NET_WM_PING");
  const auto deadline = Clock::now() + patience;
  while (Clock::now() < deadline) {
    const auto event = Own(xcb_poll_for_event(connection_));
    if (!event) {
      if (xcb_connection_has_error(connection_) != 0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) continue;
    const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
    if (answer->window == screen_->root && answer->type == protocols &&
        answer->data.data32[0] == ping && (!stamp || answer->data.data32[1] == *stamp) &&
        answer->data.data32[2] == window) {
      return true;
    }
  }
  return false;
}

std::optional<XClient::Area> XClient::OnScreen(xcb_window_t window) {
  const auto geometry =
      Own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
  const auto at = Own(xcb_translate_coordinates_reply(
      connection_, xcb_translate_coordinates(connection_, window, screen_->root, 0, 0), nullptr));
  if (!geometry || !at) return std::nullopt;
  return Area{at->dst_x, at->dst_y, geometry->width, geometry->height};
}

std::optional<std::size_t> XClient::CoverPixels(const Area& area) {
  const auto image =
      Own(xcb_get_image_reply(connection_,
                              xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root,
                                            area.x, area.y, area.width, area.height, ~0U),
                              nullptr));
  // A 24-bit screen keeps a pixel in 32 bits, red in the high byte of the three.
  if (!image || image->depth != 24) return std::nullopt;
  const int length = xcb_get_image_data_length(image.get());
  const std::uint8_t* data = xcb_get_image_data(image.get());
  std::size_t count = 0;
  for (int i = 0; i + 3 < length; i += 4) {
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, data + i, sizeof pixel);
    if ((pixel & 0xffffffU) == kCover) ++count;
  }
  return count;
}

bool XClient::CoverAndUncover(xcb_window_t window) {
  const auto area = OnScreen(window);
  if (!area) return false;
  const xcb_window_t cover = xcb_generate_id(connection_);
  // Above everything and past the window manager, so that nothing but the server draws it.
  const std::uint32_t values[] = {kCover, 1};
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, cover, screen_->root, area->x, area->y,
                    area->width, area->height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_map_window(connection_, cover);
  // Read back after the map: the server has filled the cover with its colour by then.
  const auto covered = CoverPixels(*area);
  xcb_destroy_window(connection_, cover);
  xcb_flush(connection_);
  return covered == std::size_t{area->width} * area->height;
}

bool XClient::RedrawnWithin(xcb_window_t window, std::chrono::milliseconds patience) {
  const auto area = OnScreen(window);
  if (!area) return false;
  const auto deadline = Clock::now() + patience;
  do {
    if (CoverPixels(*area) == std::size_t{0}) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (Clock::now() < deadline);
  return false;
}

}  // namespace gw::testing
