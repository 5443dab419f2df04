// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/admission/proxy_intake.h"

#include <boost/asio/buffer.hpp>
#include <utility>

namespace gw::wetterdienst {

// Reads a balancer's connection until ParseProxyHeader reaches a verdict, then hands socket,
// client and surplus bytes to admit_, or closes the socket and calls refused_. The timer, the
// pending read and Close compete to end an intake; done_ lets only the first take effect. Start
// needs a shared_ptr to own the object already.
Client ClientOfHeader(const ProxyHeader& header, const boost::asio::ip::address& peer) {
  Client client;
  client.key = AddressKey(peer);
  if (header.local || (header.source && Unmapped(*header.source) == Unmapped(peer))) {
    client.balancer = true;
  } else if (header.source) {
    client.key = AddressKey(*header.source);
  }
  return client;
}

ProxyIntake::ProxyIntake(boost::asio::ip::tcp::socket socket, boost::asio::ip::address peer,
                         std::chrono::steady_clock::duration limit, Admit admit, Refused refused)
    : AdmissionSlot(AddressKey(peer)),
      socket_(std::move(socket)),
      peer_(std::move(peer)),
      timer_(socket_.get_executor()),
      admit_(std::move(admit)),
      refused_(std::move(refused)) {
  // The limit runs from construction, not from Start.
  timer_.expires_after(limit);
}

void ProxyIntake::Start() {
  // Held weakly, so the timer alone does not keep an intake alive.
  timer_.async_wait([weak = weak_from_this()](const boost::system::error_code& ec) {
    const auto self = weak.lock();
    if (ec || !self) return;
    self->Refuse("PROXY-Kopf nicht rechtzeitig vollständig");
  });
  Read();
}

void ProxyIntake::Close() {
  // Set before the socket closes: the aborted read's handler still runs, and must not refuse.
  done_ = true;
  boost::system::error_code ignored;
  socket_.close(ignored);
  timer_.cancel();
}

bool ProxyIntake::RequestArrived() const {
  boost::system::error_code ec;
  return !done_ && socket_.available(ec) > 0 && !ec;
}

void ProxyIntake::Refuse(const char* reason) {
  if (done_) return;
  Close();
  refused_(*this, reason);
}

void ProxyIntake::Read() {
  socket_.async_read_some(
      boost::asio::buffer(room_),
      [self = shared_from_this()](const boost::system::error_code& ec, std::size_t n) {
        if (self->done_) return;
        if (ec) {
          self->Refuse("Verbindung vor dem Ende des PROXY-Kopfs geschlossen");
          return;
        }
        // Parsed again from the first byte each time. While more is needed fewer than 4096 bytes
        // are held, so one more read of 512 bounds the buffer.
        self->received_.append(self->room_.data(), n);
        const ProxyHeader header = ParseProxyHeader(self->received_);
        switch (header.status) {
          case ProxyHeader::Status::kNeedMore:
            self->Read();
            return;
          case ProxyHeader::Status::kMalformed:
            self->Refuse(header.reason);
            return;
          case ProxyHeader::Status::kComplete:
            break;
        }
        // Cancelling cannot recall a timer handler already queued without an error; done_ stops
        // its Refuse.
        self->done_ = true;
        self->timer_.cancel();
        const Client client = ClientOfHeader(header, self->peer_);
        // With 60 bytes received and a 40-byte header, the last 20 go on.
        std::string rest = self->received_.substr(header.length);
        self->admit_(*self, std::move(self->socket_), client, std::move(rest));
      });
}

}  // namespace gw::wetterdienst
