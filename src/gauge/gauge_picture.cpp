// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gauge/gauge_picture.h"

#include <QFile>
#include <QImageReader>

namespace gw::gauge {

const QImage& GaugePicture() {
  // Named as BMP, so that Qt's built-in reader takes it without first loading every
  // image-format plugin to ask whether it recognises the data. RGB32 once, so that every copy
  // onto the scene is a plain row copy.
  static const QImage picture = [] {
    QFile file(GaugePicturePath());
    QImageReader reader(&file, "bmp");
    reader.setAutoDetectImageFormat(false);
    return reader.read().convertToFormat(QImage::Format_RGB32);
  }();
  return picture;
}

}  // namespace gw::gauge
