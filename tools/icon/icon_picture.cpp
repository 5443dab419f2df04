// Draws the application icon: a glass thermometer with a red column on a blue disc, 64 x 64
// pixels in 256 colours. assets/gradwandler.svg shows the same picture as a vector drawing.
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

QImage DrawIcon() {
  QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1F, 0x5F, 0xAF));
  p.drawEllipse(QRectF(2, 2, 60, 60));

  // The glass: a tube with a bulb at its foot.
  QPainterPath glass;
  glass.addRoundedRect(QRectF(25, 7, 14, 40), 7, 7);
  glass.addEllipse(QRectF(20, 38, 24, 22));
  p.setBrush(Qt::white);
  p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
  p.drawPath(glass.simplified());

  // The column and the bulb's filling.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xD8, 0x1E, 0x1E));
  p.drawRoundedRect(QRectF(29, 22, 6, 28), 3, 3);
  p.drawEllipse(QRectF(24, 42, 16, 14));

  // Ticks on the tube's right.
  p.setPen(QPen(Qt::white, 2));
  for (int y = 12; y <= 36; y += 6) p.drawLine(QPointF(40, y), QPointF(y % 12 == 0 ? 48 : 45, y));
  p.end();
  // 256 colours without dithering: flat areas stay flat.
  return image.convertToFormat(QImage::Format_Indexed8,
                               Qt::ThresholdDither | Qt::ThresholdAlphaDither | Qt::AvoidDither);
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  if (!DrawIcon().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
