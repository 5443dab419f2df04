// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Draws the application icon: a glass thermometer with a red column on a blue disc, 64 x 64
// pixels in 256 colours. assets/gradwandler.svg shows the same picture as a vector drawing.
#include <QByteArray>
#include <QColor>
#include <QFile>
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

void PutLe(QByteArray& out, quint32 value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFFU));
}

// The Windows icon resource: one 64 x 64 image with 8 bits per pixel (256 colours) and its
// transparency mask. Qt's own ICO writer only writes 32-bit images.
QByteArray IcoFile(const QImage& indexed) {
  constexpr int kSize = 64;
  constexpr int kPixelBytes = kSize * kSize;       // 64 bytes a row, already 4-aligned
  constexpr int kMaskBytes = kSize * (kSize / 8);  // 8 bytes a row, already 4-aligned
  constexpr int kImageBytes = 40 + 256 * 4 + kPixelBytes + kMaskBytes;
  QByteArray out;
  PutLe(out, 0, 2);  // ICONDIR: reserved, type 1 (icon), one image
  PutLe(out, 1, 2);
  PutLe(out, 1, 2);
  out.append(static_cast<char>(kSize));  // ICONDIRENTRY: width, height, 0 = 256 colours
  out.append(static_cast<char>(kSize));
  out.append('\0');
  out.append('\0');
  PutLe(out, 1, 2);  // planes
  PutLe(out, 8, 2);  // bits per pixel
  PutLe(out, kImageBytes, 4);
  PutLe(out, 6 + 16, 4);  // offset of the image
  PutLe(out, 40, 4);      // BITMAPINFOHEADER; the height counts pixels and mask
  PutLe(out, kSize, 4);
  PutLe(out, 2 * kSize, 4);
  PutLe(out, 1, 2);
  PutLe(out, 8, 2);
  PutLe(out, 0, 4);  // BI_RGB
  PutLe(out, kPixelBytes + kMaskBytes, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  PutLe(out, 256, 4);
  PutLe(out, 0, 4);
  const QList<QRgb> table = indexed.colorTable();
  for (int i = 0; i < 256; ++i) {
    const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
    out.append(static_cast<char>(qBlue(c)));
    out.append(static_cast<char>(qGreen(c)));
    out.append(static_cast<char>(qRed(c)));
    out.append('\0');
  }
  for (int y = kSize - 1; y >= 0; --y) {  // rows bottom-up
    out.append(reinterpret_cast<const char*>(indexed.constScanLine(y)), kSize);
  }
  for (int y = kSize - 1; y >= 0; --y) {  // mask: a set bit is transparent
    for (int byte = 0; byte < kSize / 8; ++byte) {
      unsigned bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        if (qAlpha(indexed.pixel(byte * 8 + bit, y)) < 128) bits |= 0x80U >> bit;
      }
      out.append(static_cast<char>(bits));
    }
  }
  return out;
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication application(argc, argv);
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [OUTPUT.ico]\n", argv[0]);
    return 2;
  }
  const QImage icon = DrawIcon();
  if (!icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  if (argc == 3) {
    QFile ico(QString::fromLocal8Bit(argv[2]));
    if (!ico.open(QIODevice::WriteOnly) || ico.write(IcoFile(icon)) < 0) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
  }
  return 0;
}
