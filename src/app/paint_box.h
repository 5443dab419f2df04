// The gauges' drawing area. It never draws anything itself: it shows the scene image that the
// window composed. A paint that the platform asks for (first show, uncovering) first runs the
// window's paint handler, which composes a fresh scene; a paint that the window requests after
// composing (Present) only copies the image. The widget paints every pixel opaquely, so there
// is no background erase and no flicker.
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
  void SetScene(const QImage* scene) { scene_ = scene; }

  // Puts the scene on the screen before returning. Inside the paint handler the running paint
  // copies it as soon as the handler returns.
  void Present();

  [[nodiscard]] bool InPlatformPaint() const { return inPlatformPaint_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> onPaint_;
  const QImage* scene_ = nullptr;
  bool presenting_ = false;
  bool inPlatformPaint_ = false;
};

}  // namespace gw::app
