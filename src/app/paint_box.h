// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The gauges' drawing area. It never draws the gauges itself: it holds the scene image that
// the window had composed and copies it to the screen. A paint that the platform asks for
// (first show, uncovering) first runs the window's paint handler, which composes a fresh
// scene; a paint that the window requests after composing (Present) only copies the image.
// The widget paints every pixel opaquely, so there is no background erase and no flicker.
//
// The image lives only from its composition until a paint has copied it: the screen keeps
// those pixels, and whenever the image is wanted again it is drawn again from what it was last
// composed from, which gives the same pixels.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

#include "gauge/scene.h"

namespace gw::app {

class PaintBox final : public QWidget {
  Q_OBJECT

 public:
  explicit PaintBox(QWidget* parent);

  // Runs inside a platform paint, before the scene is copied.
  void SetPaintHandler(std::function<void()> handler) { onPaint_ = std::move(handler); }

  // Draws the whole scene for `input` at the paint box's size, off screen (may throw), with
  // the text colour of the palette and the text size of the screen's dots per inch.
  void Compose(const gauge::SceneInput& input);
  // Puts the composed scene on the screen before returning. Inside the paint handler the
  // running paint copies it as soon as the handler returns.
  void Present();
  // The last composed scene; a null image before the first one.
  [[nodiscard]] const QImage& Scene() const;

  [[nodiscard]] bool InPlatformPaint() const { return inPlatformPaint_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> onPaint_;
  mutable QImage scene_;
  std::optional<gauge::SceneInput> composedInput_;
  QSize composedSize_;
  gauge::TextStyle composedText_;
  bool presenting_ = false;
  bool inPlatformPaint_ = false;
};

}  // namespace gw::app
