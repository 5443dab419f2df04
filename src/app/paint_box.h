// The gauges' drawing area. It never draws anything itself: it shows the scene image that the
// window composed. A paint that the platform asks for (first show, uncovering) first runs the
// window's paint handler, which composes a fresh scene; a paint that the window requests after
// composing (Present) only copies the image. The widget paints every pixel opaquely, so there
// is no background erase and no flicker.
//
// The image is asked for on every paint and reported as copied right after, so that its owner
// need not keep it in memory between paints: the screen keeps the pixels.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

namespace gw::app {

class PaintBox final : public QWidget {
  Q_OBJECT

 public:
  explicit PaintBox(QWidget* parent);

  // Runs inside a platform paint, before the scene is copied.
  void SetPaintHandler(std::function<void()> handler) { onPaint_ = std::move(handler); }
  // The scene to copy, asked for after the paint handler has run; a null image is no scene.
  void SetSceneSource(std::function<const QImage&()> source) { scene_ = std::move(source); }
  // Runs once a paint has copied the scene.
  void SetSceneCopied(std::function<void()> copied) { onCopied_ = std::move(copied); }

  // Puts the scene on the screen before returning. Inside the paint handler the running paint
  // copies it as soon as the handler returns.
  void Present();

  [[nodiscard]] bool InPlatformPaint() const { return inPlatformPaint_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> onPaint_;
  std::function<const QImage&()> scene_;
  std::function<void()> onCopied_;
  bool presenting_ = false;
  bool inPlatformPaint_ = false;
};

}  // namespace gw::app
