#include "gauge/gauge_picture.h"

namespace gw::gauge {

const QImage& GaugePicture() {
  // RGB32 once, so that every copy onto the scene is a plain row copy.
  static const QImage picture = QImage(GaugePicturePath()).convertToFormat(QImage::Format_RGB32);
  return picture;
}

}  // namespace gw::gauge
