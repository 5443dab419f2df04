// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// An RGB32 image that is a window into a larger buffer, with a guard band around it that shows
// any write outside the image, also one that would still land inside an allocation.
#pragma once

#include <QImage>
#include <QRgb>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "canvas_reference.h"

namespace gw::fuzz {

constexpr int kGuard = 3;
constexpr QRgb kGuardPixel = 0x5AA5C33CU;  // no colour a canvas ever writes (alpha 0x5A)

// `count` pixels of `colour`, by doubling copies: a handful of memcpy calls rather than an
// instrumented loop over every pixel.
UNTRACED inline void Paint(std::vector<QRgb>& pixels, std::size_t count, QRgb colour) {
  pixels.resize(count);
  if (count == 0) return;
  pixels[0] = colour;
  for (std::size_t done = 1; done < count; done *= 2) {
    std::memcpy(pixels.data() + done, pixels.data(), std::min(done, count - done) * sizeof(QRgb));
  }
}

// A width x height RGB32 image on `buffer`, rows `stride` pixels apart, starting at `first`.
inline QImage ImageOn(std::vector<QRgb>& buffer, std::size_t first, int width, int height,
                      int stride) {
  return {reinterpret_cast<uchar*>(buffer.data() + first), width, height,
          static_cast<qsizetype>(stride * sizeof(QRgb)), QImage::Format_RGB32};
}

// The image under test: a window into a buffer with kGuard pixels of guard band around it.
class Surface {
 public:
  Surface(int width, int height, std::vector<QRgb>& buffer)
      : width_(width), height_(height), stride_(width + 2 * kGuard), buffer_(buffer) {
    Paint(buffer_, static_cast<std::size_t>(stride_) * (height + 2 * kGuard), kGuardPixel);
    image_ = ImageOn(buffer_, Offset(0), width, height, stride_);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  ~Surface() = default;

  // Never copied: a second reference would make the canvas detach into a private copy.
  QImage& Image() { return image_; }
  UNTRACED QRgb* Row(int y) { return buffer_.data() + Offset(y); }
  // `pixels` row by row, width x height; a null image has none.
  UNTRACED void Load(const std::vector<QRgb>& pixels) {
    for (int y = 0; y < height_ && width_ > 0; ++y) {
      std::memcpy(Row(y), pixels.data() + static_cast<std::ptrdiff_t>(y) * width_, RowBytes());
    }
  }
  [[nodiscard]] UNTRACED bool Matches(const std::vector<QRgb>& pixels) {
    for (int y = 0; y < height_ && width_ > 0; ++y) {
      if (std::memcmp(Row(y), pixels.data() + static_cast<std::ptrdiff_t>(y) * width_,
                      RowBytes()) != 0) {
        return false;
      }
    }
    return true;
  }
  [[nodiscard]] UNTRACED bool GuardIntact() const {
    static std::vector<QRgb> guardRow;
    if (guardRow.size() < static_cast<std::size_t>(stride_)) {
      guardRow.assign(static_cast<std::size_t>(stride_), kGuardPixel);
    }
    const auto same = [&](std::size_t from, int pixels) UNTRACED {
      return std::memcmp(buffer_.data() + from, guardRow.data(),
                         static_cast<std::size_t>(pixels) * sizeof(QRgb)) == 0;
    };
    for (int y = -kGuard; y < height_ + kGuard; ++y) {
      const std::size_t rowStart = Offset(y) - kGuard;
      if (y < 0 || y >= height_) {
        if (!same(rowStart, stride_)) return false;
      } else if (!same(rowStart, kGuard) || !same(rowStart + kGuard + width_, kGuard)) {
        return false;
      }
    }
    return true;
  }

 private:
  [[nodiscard]] UNTRACED std::size_t Offset(int y) const {
    return static_cast<std::size_t>(y + kGuard) * stride_ + kGuard;
  }
  [[nodiscard]] std::size_t RowBytes() const {
    return static_cast<std::size_t>(width_) * sizeof(QRgb);
  }

  int width_;
  int height_;
  int stride_;
  std::vector<QRgb>& buffer_;
  QImage image_;
};

}  // namespace gw::fuzz
