// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The canvas's pixel rules written the plain way, over an array of pixels, for canvas_fuzz to
// compare the canvas against: nothing here shares code or approach with src/gauge/canvas.cpp.
#pragma once

#include <QRgb>

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

// The references and the comparisons need no coverage of their own: libFuzzer is guided by
// the canvas's code, and tracing every comparison in their loops would cost more than the
// drawing. (GCC, which builds the smoke runs, has no such attribute and needs none.)
#if defined(__clang__)
#define UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define UNTRACED
#endif

namespace gw::fuzz {

constexpr QRgb kOpaque = 0xFF000000U;

inline bool IsBlack(QRgb pixel) {
  return (pixel & ~kOpaque) == 0;
}

// Longer lines are checked by the closed form over the image's columns or rows only.
constexpr std::int64_t kWalkLimit = 1 << 10;

// Calls plot(x, y, step) for each pixel of the line from (x0, y0) to (x1, y1), end point left
// out, that lies on a width x height image. One pixel per step along the longer axis, at the
// minor coordinate nearest to the ideal line; a tie moves towards the end point.
template <typename Plot>
UNTRACED void ReferenceLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                            int width, int height, Plot plot) {
  const std::int64_t dx = x1 - x0;
  const std::int64_t dy = y1 - y0;
  if (dx == 0 && dy == 0) return;
  const bool alongX = std::llabs(dx) >= std::llabs(dy);
  const std::int64_t steps = alongX ? std::llabs(dx) : std::llabs(dy);
  const std::int64_t rise = alongX ? std::llabs(dy) : std::llabs(dx);
  const std::int64_t majorStep = (alongX ? dx : dy) > 0 ? 1 : -1;
  const std::int64_t minorStep = (alongX ? dy : dx) > 0 ? 1 : -1;
  const std::int64_t major0 = alongX ? x0 : y0;
  const std::int64_t minor0 = alongX ? y0 : x0;
  const auto place = [&](std::int64_t step, std::int64_t offset) UNTRACED {
    const std::int64_t major = major0 + majorStep * step;
    const std::int64_t minor = minor0 + minorStep * offset;
    const std::int64_t x = alongX ? major : minor;
    const std::int64_t y = alongX ? minor : major;
    if (x >= 0 && x < width && y >= 0 && y < height) {
      plot(static_cast<int>(x), static_cast<int>(y), step);
    }
  };

  if (steps <= kWalkLimit) {
    // error = 2 * step * rise - (2 * offset + 1) * steps: the offset moves on once the ideal
    // line has passed the midpoint to the next minor coordinate.
    std::int64_t error = -steps;
    std::int64_t offset = 0;
    for (std::int64_t step = 0; step < steps; ++step) {
      place(step, offset);
      error += 2 * rise;
      if (error >= 0) {
        ++offset;
        error -= 2 * steps;
      }
    }
    return;
  }
  // step * rise < 2^64 since both are below 2^32: the nearest offset is the quotient, plus one
  // where the remainder reaches half a step.
  for (std::int64_t major = 0; major < (alongX ? width : height); ++major) {
    const std::int64_t step = (major - major0) * majorStep;
    if (step < 0 || step >= steps) continue;
    const std::uint64_t product =
        static_cast<std::uint64_t>(step) * static_cast<std::uint64_t>(rise);
    const auto span = static_cast<std::uint64_t>(steps);
    place(step, static_cast<std::int64_t>(product / span + (2 * (product % span) >= span ? 1 : 0)));
  }
}

// Memory a reference fill keeps from one call to the next.
struct FillScratch {
  std::vector<std::uint8_t> reached;
  std::vector<std::size_t> queue;
};

// Breadth-first over the 4-neighbours that are not black, then every pixel reached painted.
UNTRACED inline void ReferenceFill(std::vector<QRgb>& pixels, int width, int height, std::int64_t x,
                                   std::int64_t y, QRgb colour, FillScratch& scratch) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const auto start = static_cast<std::size_t>(y * width + x);
  if (IsBlack(pixels[start])) return;
  std::vector<std::uint8_t>& reached = scratch.reached;
  std::vector<std::size_t>& queue = scratch.queue;
  reached.assign(pixels.size(), 0);
  queue.assign(1, start);
  reached[start] = 1;
  for (std::size_t next = 0; next < queue.size(); ++next) {
    const std::size_t i = queue[next];
    const int cx = static_cast<int>(i % width);
    const int cy = static_cast<int>(i / width);
    const std::array<std::array<int, 2>, 4> neighbours{
        {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}}};
    for (const auto& [nx, ny] : neighbours) {
      if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
      const auto n = static_cast<std::size_t>(ny) * width + nx;
      if (reached[n] != 0 || IsBlack(pixels[n])) continue;
      reached[n] = 1;
      queue.push_back(n);
    }
  }
  for (const std::size_t i : queue) pixels[i] = colour | kOpaque;
}

// round(points * dpi / 72), half away from zero, where it fits in an int.
inline std::optional<int> ExactPixelHeight(int points, int dpi) {
  const std::int64_t scaled = std::int64_t{points} * dpi;
  const std::int64_t magnitude = (2 * std::llabs(scaled) + 72) / 144;
  if (magnitude > INT_MAX) return std::nullopt;
  return static_cast<int>(scaled < 0 ? -magnitude : magnitude);
}

}  // namespace gw::fuzz
