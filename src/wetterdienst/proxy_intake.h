// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The start of a connection from a trusted load balancer (--proxy-protocol-from): its PROXY
// header is read before the connection is admitted, since only the header says whose it is.
// Until then the connection belongs to no client and holds no place among the connections; its
// header must be complete within the time a request's header has (--request-timeout), and it
// is closed when the header is malformed, ends early or comes too slowly. What the balancer
// sent after the header (the client's first request, as a rule in the same packet) goes on to
// the session.
#pragma once

#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "wetterdienst/client.h"
#include "wetterdienst/proxy_header.h"

namespace gw::wetterdienst {

class ProxyIntake : public std::enable_shared_from_this<ProxyIntake> {
 public:
  // The header's client (the balancer itself for its own connections) and what followed it.
  // Each intake ends in exactly one of them, unless closed from outside.
  using Admit = std::function<void(ProxyIntake& intake, boost::asio::ip::tcp::socket socket,
                                   Client client, std::string rest)>;
  // Why the connection was closed, for the log.
  using Refused = std::function<void(ProxyIntake& intake, const char* reason)>;

  ProxyIntake(boost::asio::ip::tcp::socket socket, boost::asio::ip::address peer,
              std::chrono::steady_clock::duration limit, Admit admit, Refused refused);

  void Start();
  // Closes the connection; neither callback runs.
  void Close();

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
