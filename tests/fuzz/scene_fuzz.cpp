// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The scene renderer for random model states and paint-box sizes: no out-of-bounds access
// (the sanitizers watch), and in any layout wide enough for the gauges to stand apart, every
// column between -37 and 104 degrees stops at its column line while the tube above stays white.
#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "gauge/scene.h"

namespace {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint32_t Next(int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | (pos_ < size_ ? data_[pos_++] : 0U);
    return v;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

QGuiApplication& Application() {
  static int argc = 1;
  static char name[] = "scene_fuzz";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  return app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Application();
  Input in(data, size);
  gw::gauge::SceneInput scene;
  const bool plausible = in.Next(1) % 4 != 0;
  if (plausible) {  // what the model can deliver
    scene.celsius = static_cast<std::int32_t>(in.Next(1) % 153) - 50;
    // At most -52480 on the widest user-defined scale; a longer value line would run into
    // the kelvin gauge, which is the layout's limit, not a rendering fault.
    scene.scale = static_cast<std::int32_t>(in.Next(4) % 105001) - 52480;
    scene.kelvin = scene.celsius + 273;
    scene.scaleIndex = static_cast<int>(in.Next(1) % 6) - 1;
    scene.custom.boiling = static_cast<std::int32_t>(in.Next(2) % 64001) - 32000;
    scene.custom.melting = static_cast<std::int32_t>(in.Next(2) % 64001) - 32000;
  } else {  // anything at all
    scene.celsius = static_cast<std::int32_t>(in.Next(4));
    scene.scale = static_cast<std::int32_t>(in.Next(4));
    scene.kelvin = static_cast<std::int32_t>(in.Next(4));
    scene.scaleIndex = static_cast<std::int8_t>(in.Next(1));
    scene.custom.boiling = static_cast<std::int32_t>(in.Next(4));
    scene.custom.melting = static_cast<std::int32_t>(in.Next(4));
  }
  scene.customSymbol = std::string(in.Next(1) % 3, static_cast<char>('A' + in.Next(1) % 26));
  const int width = static_cast<int>(in.Next(2) % 1600);
  const int height = static_cast<int>(in.Next(2) % 1200);

  QImage image;
  gw::gauge::RenderScene(scene, QSize(width, height), image);
  if (width <= 0 || height <= 0) return 0;
  FUZZ_CHECK(image.width() == width && image.height() == height);

  const int x0 = width / 6 - 10;
  const int y0 = (height - 578) / 2 - 10;
  if (width < 1018 || scene.celsius < -37 || scene.celsius > 104) return 0;
  const int line = y0 + 375 - 3 * scene.celsius;
  const QRgb white = qRgb(255, 255, 255);
  const QRgb fills[] = {qRgb(255, 0, 0), qRgb(255, 255, 0), qRgb(0, 128, 0)};
  for (int g = 0; g < 3; ++g) {
    const int axis = (2 * g + 1) * x0;
    if (line - 1 >= 0 && line - 1 < height) FUZZ_CHECK(image.pixel(axis, line - 1) == white);
    if (line + 5 >= 0 && line + 5 < height) {
      FUZZ_CHECK(image.pixel(axis, line + 5) == fills[g]);
    }
  }
  return 0;
}
