// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/types/shared_cache_address.h"

#include <algorithm>
#include <array>
#include <boost/asio/ip/address.hpp>
#include <cctype>
#include <charconv>
#include <stdexcept>

namespace gw::wetterdienst {
namespace {

constexpr int kMostDatabases = 1024;

// The whole of `text` as one number: not empty, nothing before or after it.
template <typename Number>
bool ReadWhole(std::string_view text, Number& value) {
  // from_chars stops at the first character it cannot use and still reports success for "12x";
  // only the end pointer shows the leftover.
  const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && read.ec == std::errc{} && read.ptr == text.data() + text.size();
}

[[noreturn]] void Refuse(std::string_view url, const std::string& why) {
  throw std::invalid_argument("--shared-cache " + why + ": " + std::string(url));
}

int DatabaseOf(std::string_view text, std::string_view url) {
  int database = 0;
  // Read as a signed int, so "-1" parses and needs the check against zero. Valid numbers are 0 to
  // 1023.
  if (!ReadWhole(text, database) || database < 0 || database >= kMostDatabases) {
    Refuse(url, "nennt keine gültige Datenbanknummer");
  }
  return database;
}

}  // namespace

SharedCacheAddress ParseSharedCacheAddress(std::string_view url) {
  SharedCacheAddress address;
  if (url.find_first_of(" \t\r\n") != std::string_view::npos) Refuse(url, "enthält Leerraum");
  constexpr std::string_view kUnix = "unix://";
  constexpr std::string_view kRedis = "redis://";
  constexpr std::string_view kRediss = "rediss://";
  if (url.starts_with(kUnix)) {
    std::string_view rest = url.substr(kUnix.size());
    if (const std::size_t query = rest.find('?'); query != std::string_view::npos) {
      const std::string_view parameter = rest.substr(query + 1);
      if (!parameter.starts_with("db=")) Refuse(url, "kennt nur den Parameter db=");
      address.database = DatabaseOf(parameter.substr(3), url);
      rest = rest.substr(0, query);
    }
    if (!rest.starts_with('/'))
      Refuse(url, "braucht einen absoluten Pfad (unix:///run/redis.sock)");
    address.socketPath = std::string(rest);
    return address;
  }
  address.tls = url.starts_with(kRediss);
  if (!address.tls && !url.starts_with(kRedis)) {
    Refuse(url, "muss mit redis://, rediss:// oder unix:// beginnen");
  }
  std::string_view rest = url.substr(address.tls ? kRediss.size() : kRedis.size());
  const std::size_t slash = rest.find('/');
  // Without a slash the count is npos, which takes all of the rest.
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos && slash + 1 < rest.size()) {
    address.database = DatabaseOf(rest.substr(slash + 1), url);
  }
  // Splits at the last "@", so everything before it counts as the user and is searched for a
  // colon, the mark of a password.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view user = authority.substr(0, at);
    if (user.find(':') != std::string_view::npos) {
      Refuse(url,
             "darf kein Passwort enthalten (es stünde auf der Kommandozeile); es kommt aus "
             "--shared-cache-password-file oder WETTERDIENST_REDIS_PASSWORD");
    }
    address.user = std::string(user);
    authority = authority.substr(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  // Brackets keep an IPv6 address's own colons apart from the port's: "[::1]:6380" gives host
  // "::1" and port "6380".
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) Refuse(url, "hat eine unvollständige IPv6-Adresse");
    host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (!after.starts_with(':')) Refuse(url, "hat nach der IPv6-Adresse keinen Port");
      port = after.substr(1);
    }
  } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  // The colon is allowed for the IPv6 addresses taken out of brackets. all_of is true for an empty
  // range, hence the separate check for an empty host.
  const bool hostChars = std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == ':';
  });
  if (host.empty() || !hostChars) Refuse(url, "nennt keinen Rechner");
  address.host = std::string(host);
  if (!port.empty() || authority.ends_with(':')) {
    // Wider than the 16-bit field, so that 65536 is seen and refused instead of wrapping to 0 in
    // the cast.
    unsigned value = 0;
    if (!ReadWhole(port, value) || value < 1 || value > 65535) {
      Refuse(url, "nennt keinen gültigen Port");
    }
    address.port = static_cast<std::uint16_t>(value);
  }
  return address;
}

bool IsLoopbackHost(std::string_view host) {
  std::string lower(host);
  // std::tolower is undefined for negative values, so each character goes in as unsigned char.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "localhost") return true;
  // No name is looked up: apart from "localhost", only a literal address can be loopback, and
  // other names give false.
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(lower, ec);
  return !ec && address.is_loopback();
}

}  // namespace gw::wetterdienst
