// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The scene renderer for random model states and paint-box sizes: what only the whole scene
// shows, the layout's arithmetic, the scales' loops and the picture, the column lines and the
// fills together. No out-of-bounds access (the sanitizers watch), and in any layout wide enough
// for the gauges to stand apart, every column between -37 and 104 degrees stops at its column
// line while the tube above stays white, and no fill leaks out of its gauge. The primitives
// themselves, on small canvases and at any coordinates, are canvas_fuzz's.
#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "asan_quarantine.h"
#include "fuzz_bytes.h"
#include "fuzz_check.h"
#include "gauge/scene.h"
#include "gauge/scene_layout.h"

namespace {

using Input = gw::fuzz::FuzzBytes;

QGuiApplication& Application() {
  static int argc = 1;
  static char name[] = "scene_fuzz";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  return app;
}

// The largest paint box tried.
constexpr int kMaxWidth = 1600;
constexpr int kMaxHeight = 1200;

// One pixel buffer for every input, as large as the largest paint box: RenderScene draws into a
// target of the right size and format without allocating. A new image for every input cost
// more than the drawing: under the sanitizers, each one was megabytes of fresh pages.
QImage& Target(int width, int height) {
  static std::vector<QRgb> pixels(static_cast<std::size_t>(kMaxWidth) * kMaxHeight);
  static QImage image;
  image = QImage(reinterpret_cast<uchar*>(pixels.data()), width, height,
                 static_cast<qsizetype>(width * sizeof(QRgb)), QImage::Format_RGB32);
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Application();
  Input in(data, size);
  gw::gauge::SceneInput scene;
  const bool plausible = in.Number(1) % 4 != 0;
  if (plausible) {  // what the model can deliver
    scene.celsius = static_cast<std::int32_t>(in.Number(1) % 153) - 50;
    // At most -52480 on the widest user-defined scale; a longer value line would run into
    // the kelvin gauge, which is the layout's limit, not a rendering fault.
    scene.scale = static_cast<std::int32_t>(in.Number(4) % 105001) - 52480;
    scene.kelvin = scene.celsius + 273;
    scene.scaleIndex = static_cast<int>(in.Number(1) % 6) - 1;
    scene.custom.boiling = static_cast<std::int32_t>(in.Number(2) % 64001) - 32000;
    scene.custom.melting = static_cast<std::int32_t>(in.Number(2) % 64001) - 32000;
  } else {  // anything at all
    scene.celsius = static_cast<std::int32_t>(in.Number(4));
    scene.scale = static_cast<std::int32_t>(in.Number(4));
    scene.kelvin = static_cast<std::int32_t>(in.Number(4));
    scene.scaleIndex = static_cast<int>(in.Number(1) ^ 0x80U) - 0x80;  // any signed byte
    scene.custom.boiling = static_cast<std::int32_t>(in.Number(4));
    scene.custom.melting = static_cast<std::int32_t>(in.Number(4));
  }
  scene.customSymbol = std::string(in.Number(1) % 3, static_cast<char>('A' + in.Number(1) % 26));
  const int width = static_cast<int>(in.Number(2) % kMaxWidth);
  const int height = static_cast<int>(in.Number(2) % kMaxHeight);

  QImage& image = Target(width, height);
  gw::gauge::RenderScene(scene, QSize(width, height), image);
  if (width <= 0 || height <= 0) return 0;
  FUZZ_CHECK(image.width() == width && image.height() == height);

  if (width < 1018 || scene.celsius < -37 || scene.celsius > 104) return 0;
  const gw::gauge::SceneLayout layout = gw::gauge::LayoutScene(QSize(width, height));
  const auto line = static_cast<int>(layout.ColumnRow(scene.celsius));
  const QRgb white = qRgb(255, 255, 255);
  const QRgb fills[] = {qRgb(255, 0, 0), qRgb(255, 255, 0), qRgb(0, 128, 0)};
  for (std::size_t g = 0; g < gw::gauge::kGaugeCount; ++g) {
    const int axis = layout.gauges.at(g).axis;
    if (line - 1 >= 0 && line - 1 < height) FUZZ_CHECK(image.pixel(axis, line - 1) == white);
    if (line + 5 >= 0 && line + 5 < height) {
      FUZZ_CHECK(image.pixel(axis, line + 5) == fills[g]);
    }
  }
  // Nothing is drawn left of the Celsius gauge's picture but by a fill that got out.
  for (int y = 0; y < height; ++y) FUZZ_CHECK(image.pixel(0, y) == white);
  return 0;
}
