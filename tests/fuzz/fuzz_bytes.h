// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A fuzz input read front to back, a byte at a time or several as one big-endian number. Past
// its end every byte reads as 0, so that any input, however short, is a whole one; the targets
// build their own choices (colours, texts, events) on top.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gw::fuzz {

class FuzzBytes {
 public:
  FuzzBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  [[nodiscard]] bool Done() const { return pos_ >= size_; }
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // The next `bytes` bytes (at most 4), the first the most significant.
  std::uint32_t Number(int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | Byte();
    return v;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace gw::fuzz
