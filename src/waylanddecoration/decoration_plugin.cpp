// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "decoration_plugin.h"

#include <QtWaylandClient/private/qwaylandabstractdecoration_p.h>
#include <qpa/qwindowsysteminterface.h>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QWindow>

#include "title_bar.h"

namespace gw::titlebar {
namespace {

using QtWaylandClient::QWaylandAbstractDecoration;
using QtWaylandClient::QWaylandInputDevice;

// Draws and operates a window's title bar and border on Wayland, as a Qt client-side decoration.
// The margins fix the frame's size, from which the outer and inner rectangles and the layout of
// the bar are derived. Painting, pointer input and touch input each ask for the current layout
// afresh, so they follow changes of the window's size, flags and size limits. Input on the frame
// becomes a Request, which Act turns into a compositor operation or a change of the window; input
// over the contents is left to the window.
class Decoration final : public QWaylandAbstractDecoration {
 public:
  [[nodiscard]] QMargins margins(MarginsType type) const override {
    // No shadows: the frame is all bar and border.
    if (type == ShadowsOnly) return {};
    // In the order left, top, right, bottom: the bar takes the place of a top border.
    return {kBorder, kBarHeight, kBorder, kBorder};
  }

  bool handleMouse(QWaylandInputDevice* device, const QPointF& local, const QPointF& /*global*/,
                   Qt::MouseButtons buttons, Qt::KeyboardModifiers /*modifiers*/) override {
    const bool inFrame = !Contents().contains(local);
    if (!inFrame) {
      // Over the contents no action follows, but input_ still learns which buttons are held.
      input_.Track(buttons);
    } else {
      Act(device, input_.Report(Current(), Frame(), Resizable(), local, buttons), buttons);
    }
    // Must come after Act: startMove and startResize compare the new buttons with the stored ones,
    // and a left button stored too early would no longer count as a fresh press.
    setMouseButtons(buttons);
    return inFrame;
  }

  bool handleTouch(QWaylandInputDevice* device, const QPointF& local, const QPointF& /*global*/,
                   QEventPoint::State state, Qt::KeyboardModifiers /*modifiers*/) override {
    if (Contents().contains(local)) return false;
    // Only the press acts; later touch states on the frame are consumed without effect.
    if (state == QEventPoint::Pressed) {
      // A touch holds no pointer button; the move starts as from a fresh left press.
      setMouseButtons(Qt::NoButton);
      Act(device, Touch(Current(), local), Qt::LeftButton);
    }
    return true;
  }

 protected:
  void paint(QPaintDevice* device) override {
    const QSize frame = Frame();
    const Layout layout = Current();
    const QPalette palette = QGuiApplication::palette();
    const bool active = window()->isActive();
    const QColor ink =
        palette.color(active ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);

    QPainter painter(device);
    const QRect contents = Contents().toRect();
    const QRect whole(QPoint(0, 0), frame);
    // Leaves the contents out of the clip, so the fills below can cover the whole frame without
    // painting over the window's own picture.
    painter.setClipRegion(QRegion(whole).subtracted(contents));
    painter.fillRect(whole, palette.color(QPalette::Dark));
    // Inset on the left, top and right only, which leaves the dark fill visible there as the
    // border line.
    painter.fillRect(layout.bar.adjusted(kBorder, kBorder, -kBorder, 0),
                     palette.color(QPalette::Window));

    QFont font = QGuiApplication::font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(ink);
    const QFontMetricsF metrics(font);
    const QString title =
        metrics.elidedText(window()->title(), Qt::ElideRight, layout.caption.width());
    painter.drawText(layout.caption, Qt::AlignCenter, title);

    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const Layout::Cell& cell : layout.cells) {
      const QRectF glyph = cell.rect.adjusted(7, 7, -7, -7);
      switch (cell.button) {
        case Button::Minimise:
          painter.drawLine(glyph.bottomLeft(), glyph.bottomRight());
          break;
        case Button::Maximise:
          if (window()->windowStates().testFlag(Qt::WindowMaximized)) {
            // Two overlapping squares: the front one in full, then just those edges of the back
            // one that it does not hide. For a 16 by 16 glyph the front is 13 by 13 and starts 3
            // down; the back's outline runs from (3, 3) over the top right to (13, 13).
            painter.drawRect(glyph.adjusted(0, 3, -3, 0));
            painter.drawPolyline(QPolygonF{
                glyph.topLeft() + QPointF(3, 3), glyph.topLeft() + QPointF(3, 0), glyph.topRight(),
                glyph.bottomRight() - QPointF(0, 3), glyph.bottomRight() - QPointF(3, 3)});
          } else {
            painter.drawRect(glyph);
          }
          break;
        case Button::Close:
          painter.drawLine(glyph.topLeft(), glyph.bottomRight());
          painter.drawLine(glyph.bottomLeft(), glyph.topRight());
          break;
      }
    }
  }

 private:
  // The window's size covers its contents only, so the frame adds a border on both sides in width,
  // and the bar plus one border in height.
  [[nodiscard]] QSize Frame() const { return window()->size().grownBy(margins(Full)); }
  [[nodiscard]] QRectF Contents() const {
    return QRectF(QPoint(0, 0), Frame()).marginsRemoved(QMarginsF(margins(Full)));
  }
  [[nodiscard]] bool Resizable() const {
    // Equal limits mean a fixed size; a difference in width or height alone already counts as
    // resizable. The answer affects both the buttons shown and the handling of pointer input.
    return window()->minimumSize() != window()->maximumSize();
  }
  [[nodiscard]] Layout Current() const {
    return LayOut(Frame().width(), ButtonsFor(window()->flags(), Resizable()));
  }

  void Act(QWaylandInputDevice* device, const Request& request, Qt::MouseButtons buttons) {
    QWindow* shown = window();
    switch (request.action) {
      case Action::None:
        break;
      case Action::Move:
        startMove(device, buttons);
        break;
      case Action::Resize:
        startResize(device, request.edges, buttons);
        break;
      case Action::WindowMenu:
        showWindowMenu(device);
        break;
      case Action::Minimise:
        // Adds the minimised state and keeps the others, so a maximised window stays marked as
        // maximised.
        shown->setWindowStates(shown->windowStates() | Qt::WindowMinimized);
        break;
      case Action::ToggleMaximise:
        // Flips the maximised bit alone: it is set when clear and cleared when set.
        shown->setWindowStates(shown->windowStates() ^ Qt::WindowMaximized);
        break;
      case Action::Close:
        // As the compositor's own close request arrives: the window may still refuse it.
        QWindowSystemInterface::handleCloseEvent(shown);
        break;
    }
  }

  PointerInput input_;
};

}  // namespace

QWaylandAbstractDecoration* DecorationPlugin::create(const QString& /*key*/,
                                                     const QStringList& /*parameters*/) {
  // The key is not looked at: each call makes a new decoration, which the caller takes over.
  return new Decoration;
}

}  // namespace gw::titlebar
