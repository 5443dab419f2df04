// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the gauge tests read off a picture.
#pragma once

#include <QImage>
#include <QRgb>

namespace gw::gauge::testing {

// The gauge's card behind the tubes: a pale green that no drawing colour shares.
inline constexpr QRgb kCard = qRgb(214, 255, 189);

// The colour at (x, y), opaque whatever the image's format keeps of alpha.
inline QRgb Pixel(const QImage& image, int x, int y) {
  return image.pixel(x, y) | 0xFF000000U;
}

}  // namespace gw::gauge::testing
