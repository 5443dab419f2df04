// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The gauge picture: the 126 x 578 background of each gauge (card, tube, bulb), compiled into
// the program from assets/gauge.bmp and decoded on first use.
#pragma once

#include <QImage>
#include <QString>

namespace gw::gauge {

inline constexpr int kPictureWidth = 126;
inline constexpr int kPictureHeight = 578;
// The picture column that lies on a gauge's axis.
inline constexpr int kPictureAxisColumn = 63;

// Resource path of the stored picture (a 4-bit BMP).
inline QString GaugePicturePath() {
  return QStringLiteral(":/gradwandler/gauge.bmp");
}

// The picture as RGB32, loaded on the first call and kept for the rest of the run.
const QImage& GaugePicture();

}  // namespace gw::gauge
