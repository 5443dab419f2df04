// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A balancer's connection until its PROXY header has named the client.
//
// The start of a connection from a trusted load balancer (--proxy-protocol-from): its PROXY
// header is read before the connection becomes a session, since only the header says whose it
// is. Until then the connection is the balancer's own. It holds a place among the connections
// from its acceptance on, counted as one of the balancer's address (admission.h), so that the
// balancer's share of the connections bounds its pending headers, and it waits for its client:
// at the balancer's share its own pending header that has waited longest makes room for a new
// one, at the total the connection that has waited longest of all. A flood of connections that
// never send a header, from the balancer's address, thus holds no more than that share and
// keeps no connection out that sends its header in time: one whose header has arrived, and
// only waits to be read, goes last, as a request that has arrived does. The header must be
// complete within ServerSettings::proxyHeaderTimeout (a second: a balancer sends it as soon as
// the connection is up), and the connection is closed when the header is malformed, ends early
// or comes too slowly. What the balancer sent after the header (the client's first request, as
// a rule in the same packet) goes on to the session.
#pragma once

#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "wetterdienst/admission/admission.h"
#include "wetterdienst/admission/client.h"
#include "wetterdienst/admission/proxy_header.h"

namespace gw::wetterdienst {

// Whom a complete header names, for a connection from the balancer at `peer`:
// - the LOCAL command, or the balancer's own address as the client: the balancer itself
//   (Client::balancer), counted as the balancer's address;
// - another address: that client, counted by that address and never the machine itself,
//   whatever it names (127.0.0.1 is the balancer's machine, or a lie);
// - no client (version 1's UNKNOWN, version 2's AF_UNSPEC or a unix socket): someone the balancer
//   could not tell, counted as the balancer's address, but neither the machine nor the balancer.
Client ClientOfHeader(const ProxyHeader& header, const boost::asio::ip::address& peer);

// Owned through a shared_ptr: a pending read holds one. Its AdmissionSlot is its place in the
// server's admission until the header is in, counted as the balancer's address.
class ProxyIntake final : public std::enable_shared_from_this<ProxyIntake>, public AdmissionSlot {
 public:
  // The header's client (the balancer itself for its own connections) and what followed it.
  // Each intake ends in exactly one of them, unless closed from outside.
  using Admit = std::function<void(ProxyIntake& intake, boost::asio::ip::tcp::socket socket,
                                   Client client, std::string rest)>;
  // Why the connection was closed, for the log.
  using Refused = std::function<void(ProxyIntake& intake, const char* reason)>;

  ProxyIntake(boost::asio::ip::tcp::socket socket, boost::asio::ip::address peer,
              std::chrono::steady_clock::duration limit, Admit admit, Refused refused);

  ProxyIntake(const ProxyIntake&) = delete;
  ProxyIntake& operator=(const ProxyIntake&) = delete;
  ProxyIntake(ProxyIntake&&) = delete;
  ProxyIntake& operator=(ProxyIntake&&) = delete;
  ~ProxyIntake() = default;

  void Start();
  // Closes the connection; neither callback runs.
  void Close();

  // Nothing answered yet: at the balancer's share, a connection of its own that has answered
  // already (a health check done) makes room before a pending header does.
  [[nodiscard]] bool Answered() const override { return false; }
  // The rest of the header has arrived and waits to be read.
  [[nodiscard]] bool RequestArrived() const override;

 private:
  void Read();
  void Refuse(const char* reason);

  boost::asio::ip::tcp::socket socket_;
  boost::asio::ip::address peer_;
  boost::asio::steady_timer timer_;
  Admit admit_;
  Refused refused_;
  std::string received_;
  std::array<char, 512> room_{};
  bool done_ = false;
};

}  // namespace gw::wetterdienst
