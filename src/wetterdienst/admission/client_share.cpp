// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/admission/client_share.h"

#include <algorithm>
#include <utility>

namespace gw::wetterdienst {
namespace {

using std::chrono::milliseconds;

std::int64_t Millis(ClientShare::Clock::time_point now) {
  return std::chrono::duration_cast<milliseconds>(now.time_since_epoch()).count();
}

// At least 1, because callers divide by the result and a period shorter than a millisecond would
// be cut to 0.
std::int64_t PeriodMillis(const UpstreamLimit& limit) {
  return std::max<std::int64_t>(1, std::chrono::duration_cast<milliseconds>(limit.period).count());
}

// bits must lie between 1 and 63: for 0 the right shift would be by 64, which is undefined.
std::uint64_t Rotated(std::uint64_t x, unsigned bits) {
  return (x << bits) | (x >> (64U - bits));
}

// Built byte by byte, so the result doesn't depend on the host's byte order. size is at most 8;
// missing high bytes stay zero: 01 02 gives 0x0201.
std::uint64_t LittleEndian(const std::uint8_t* bytes, std::size_t size) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < size; ++i) word |= std::uint64_t{bytes[i]} << (8U * i);
  return word;
}

}  // namespace

std::uint64_t ClientShareOf(std::uint64_t calls, unsigned percent) {
  // calls is at most a billion (ParseUpstreamLimit), so the product fits.
  return std::max<std::uint64_t>(1, calls * std::min(percent, 100U) / 100);
}

ClientShare::ClientShare(std::vector<UpstreamLimit> limits, unsigned percent,
                         std::size_t maxClients)
    : limits_(std::move(limits)), percent_(percent), maxClients_(maxClients) {}

// A count from another window reads as 0, so nothing has to reset the table when a window ends;
// Charge overwrites the stale entry.
std::uint64_t ClientShare::Used(const std::vector<Window>& windows, std::size_t limit,
                                std::int64_t at) const {
  const Window& window = windows[limit];
  return window.index == at / PeriodMillis(limits_[limit]) ? window.used : 0;
}

std::optional<milliseconds> ClientShare::Wait(const ClientKey& client, Clock::time_point now,
                                              std::uint64_t instances) const {
  if (!Limited()) return std::nullopt;
  const auto found = clients_.find(client);
  if (found == clients_.end()) return std::nullopt;
  const std::int64_t at = Millis(now);
  milliseconds wait{0};
  for (std::size_t i = 0; i < limits_.size(); ++i) {
    // The instance's part is taken first, then the percentage of it, each step with its own
    // rounding.
    const std::uint64_t allowed = ClientShareOf(ShareOf(limits_[i].calls, instances), percent_);
    if (Used(found->second, i, at) >= allowed) {
      const std::int64_t period = PeriodMillis(limits_[i]);
      // The remainder is at least 1 ms, so a zero wait can only mean that no limit is used up.
      // With a 60000 ms period and at = 125000, 55000 ms remain. The longest wait wins, as every
      // used-up window must end first.
      wait = std::max(wait, milliseconds(period - at % period));
    }
  }
  if (wait > milliseconds::zero()) return wait;
  return std::nullopt;
}

// Counts without checking the share; asking Wait first is up to the caller.
void ClientShare::Charge(const ClientKey& client, Clock::time_point now) {
  if (!Limited()) return;
  const std::int64_t at = Millis(now);
  auto found = clients_.find(client);
  if (found == clients_.end()) {
    // Room is made before the insertion: the table stays within maxClients_, and the new entry,
    // still at 0, can't be picked as the least used.
    if (clients_.size() >= maxClients_) MakeRoom(at);
    found = clients_.emplace(client, std::vector<Window>(limits_.size())).first;
  }
  for (std::size_t i = 0; i < limits_.size(); ++i) {
    const std::int64_t index = at / PeriodMillis(limits_[i]);
    Window& window = found->second[i];
    // Tests for a different index, not a later one, so a clock set back also starts a fresh count.
    if (window.index != index) window = {index, 0};
    ++window.used;
  }
}

void ClientShare::MakeRoom(std::int64_t at) {
  // Only when a new client pays its first call with the table full: at most once per upstream
  // call, which the budget bounds, so a walk over the table is cheap enough.
  std::erase_if(clients_, [this, at](const auto& entry) {
    for (std::size_t i = 0; i < limits_.size(); ++i) {
      if (Used(entry.second, i, at) > 0) return false;
    }
    return true;
  });
  // Limited() guarantees maxClients_ is at least 1, so the table isn't empty here and min_element
  // finds an entry to erase.
  while (clients_.size() >= maxClients_) {
    const auto least = std::min_element(clients_.begin(), clients_.end(),
                                        [this, at](const auto& a, const auto& b) {
                                          std::uint64_t usedA = 0;
                                          std::uint64_t usedB = 0;
                                          for (std::size_t i = 0; i < limits_.size(); ++i) {
                                            // A client is ranked by its highest count in any
                                            // current window: 5 in one and 40 in another rank as
                                            // 40.
                                            usedA = std::max(usedA, Used(a.second, i, at));
                                            usedB = std::max(usedB, Used(b.second, i, at));
                                          }
                                          return usedA < usedB;
                                        });
    clients_.erase(least);
  }
}

std::uint64_t SipHash24(const DigestKey& key, const std::uint8_t* data, std::size_t size) {
  const std::uint64_t k0 = LittleEndian(key.data(), 8);
  const std::uint64_t k1 = LittleEndian(key.data() + 8, 8);
  std::uint64_t v0 = k0 ^ 0x736f6d6570736575ULL;
  std::uint64_t v1 = k1 ^ 0x646f72616e646f6dULL;
  std::uint64_t v2 = k0 ^ 0x6c7967656e657261ULL;
  std::uint64_t v3 = k1 ^ 0x7465646279746573ULL;
  const auto round = [&] {
    v0 += v1;
    v1 = Rotated(v1, 13) ^ v0;
    v0 = Rotated(v0, 32);
    v2 += v3;
    v3 = Rotated(v3, 16) ^ v2;
    v0 += v3;
    v3 = Rotated(v3, 21) ^ v0;
    v2 += v1;
    v1 = Rotated(v1, 17) ^ v2;
    v2 = Rotated(v2, 32);
  };
  const auto compress = [&](std::uint64_t word) {
    v3 ^= word;
    round();
    round();
    v0 ^= word;
  };
  const std::size_t whole = size - size % 8;
  for (std::size_t at = 0; at < whole; at += 8) compress(LittleEndian(data + at, 8));
  // The tail has at most 7 bytes, which leaves the top byte free for the size modulo 256. This
  // word is compressed even without a tail: a 16-byte key gives two full words, then 0x10 in the
  // top byte.
  compress(LittleEndian(data + whole, size - whole) | (std::uint64_t{size & 0xffU} << 56U));
  v2 ^= 0xff;
  for (int i = 0; i < 4; ++i) round();
  return v0 ^ v1 ^ v2 ^ v3;
}

std::string ClientDigest(const ClientKey& client, const DigestKey& key) {
  const std::uint64_t digest = SipHash24(key, client.data(), client.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(16, '0');
  // Highest four bits first (shift 60 down to 0); leading zeros are kept, so the name is always 16
  // characters long.
  for (std::size_t i = 0; i < 16; ++i) text[i] = kHex[(digest >> (60U - 4U * i)) & 0xfU];
  return text;
}

}  // namespace gw::wetterdienst
