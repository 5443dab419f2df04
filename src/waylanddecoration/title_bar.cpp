// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "title_bar.h"

#include <algorithm>

namespace gw::titlebar {

// Decides which title-bar buttons a window gets, where they sit, and what a press, release or
// touch asks for, returned as a Request that the caller carries out. ButtonsFor feeds LayOut, and
// the Layout it returns is what PointerInput::Report and Touch hit-test against. Apart from the
// held buttons and the armed title-bar button in PointerInput, nothing is remembered between
// calls. Report sees presses only as differences from the previous report, so each change of the
// buttons has to reach it or Track.
std::vector<Button> ButtonsFor(Qt::WindowFlags flags, bool resizable) {
  bool minimise = false;
  bool maximise = false;
  bool close = false;
  if (flags.testFlag(Qt::CustomizeWindowHint)) {
    minimise = flags.testFlag(Qt::WindowMinimizeButtonHint);
    maximise = flags.testFlag(Qt::WindowMaximizeButtonHint);
    close = flags.testFlag(Qt::WindowCloseButtonHint);
  } else {
    const auto type = static_cast<Qt::WindowType>((flags & Qt::WindowType_Mask).toInt());
    minimise = maximise = type == Qt::Window || type == Qt::Widget;
    close = true;
  }
  std::vector<Button> buttons;
  if (minimise) buttons.push_back(Button::Minimise);
  if (maximise && resizable) buttons.push_back(Button::Maximise);
  if (close) buttons.push_back(Button::Close);
  return buttons;
}

// Places the cells from the right end inwards while keeping the left-to-right order of `buttons`.
// With a width of 400 and three buttons, close spans x 370 to 394, maximise 342 to 366 and
// minimise 314 to 338, each from y 3 to 27. The caption then runs from 6 to 310, one gap short of
// minimise.
Layout LayOut(int frameWidth, const std::vector<Button>& buttons) {
  Layout layout;
  layout.bar = QRectF(0, 0, frameWidth, kBarHeight);
  const qreal top = (kBarHeight - kCell) / 2.0;
  qreal right = frameWidth - kRightMargin;
  layout.cells.resize(buttons.size());
  for (std::size_t i = buttons.size(); i-- > 0;) {
    layout.cells[i] = {buttons[i], QRectF(right - kCell, top, kCell, kCell)};
    right -= kCell + kCellGap;
  }
  const qreal captionRight = buttons.empty() ? frameWidth - kRightMargin : right;
  // A frame too narrow for its buttons gets a caption of width 0, not a negative one.
  layout.caption =
      QRectF(kRightMargin, 0, std::max<qreal>(0, captionRight - kRightMargin), kBarHeight);
  return layout;
}

namespace {

// The result points into `layout.cells`, so it is valid only while that layout lives unchanged.
const Layout::Cell* CellAt(const Layout& layout, QPointF local) {
  for (const Layout::Cell& cell : layout.cells) {
    if (cell.rect.contains(local)) return &cell;
  }
  return nullptr;
}

Action ActionOf(Button button) {
  switch (button) {
    case Button::Minimise:
      return Action::Minimise;
    case Button::Maximise:
      return Action::ToggleMaximise;
    case Button::Close:
      return Action::Close;
  }
  return Action::None;
}

// The edges a press at `local` drags: those within the border (the bar's top rows count as
// the top border), with the corners a little larger, as the border is thin.
Qt::Edges EdgesAt(QSize frame, QPointF local) {
  constexpr qreal kGrip = 4;
  constexpr qreal kCorner = 12;
  Qt::Edges edges;
  const bool nearLeft = local.x() < kGrip;
  const bool nearRight = local.x() >= frame.width() - kGrip;
  const bool nearTop = local.y() < kGrip;
  const bool nearBottom = local.y() >= frame.height() - kGrip;
  // A corner needs one coordinate within 4 of an edge and the other within 12: (10, 2) gives left
  // and top, (10, 10) gives nothing.
  if (nearLeft || (local.x() < kCorner && (nearTop || nearBottom))) edges |= Qt::LeftEdge;
  if (nearRight || (local.x() >= frame.width() - kCorner && (nearTop || nearBottom))) {
    edges |= Qt::RightEdge;
  }
  if (nearTop || (local.y() < kCorner && (nearLeft || nearRight))) edges |= Qt::TopEdge;
  if (nearBottom || (local.y() >= frame.height() - kCorner && (nearLeft || nearRight))) {
    edges |= Qt::BottomEdge;
  }
  return edges;
}

}  // namespace

Request PointerInput::Report(const Layout& layout, QSize frame, bool resizable, QPointF local,
                             Qt::MouseButtons buttons) {
  const bool leftPressed = !held_.testFlag(Qt::LeftButton) && buttons.testFlag(Qt::LeftButton);
  const bool leftReleased = held_.testFlag(Qt::LeftButton) && !buttons.testFlag(Qt::LeftButton);
  const bool rightPressed = !held_.testFlag(Qt::RightButton) && buttons.testFlag(Qt::RightButton);
  // Stored before the first return, so that the next report is compared with this one whatever
  // happens below.
  held_ = buttons;

  const Layout::Cell* cell = CellAt(layout, local);
  if (leftReleased) {
    const std::optional<Button> pressed = pressedButton_;
    // Disarmed on any left release, so a later release cannot trigger an old press.
    pressedButton_.reset();
    if (pressed && cell != nullptr && cell->button == *pressed) return {ActionOf(*pressed), {}};
    return {};
  }
  if (!leftPressed && !rightPressed) return {};
  // Edges are tested before cells: the cells start at y 3, so a press in their topmost row resizes
  // a resizable window.
  if (leftPressed && resizable) {
    const Qt::Edges edges = EdgesAt(frame, local);
    if (edges) return {Action::Resize, edges};
  }
  if (!layout.bar.contains(local)) return {};
  if (rightPressed) return {Action::WindowMenu, {}};
  if (cell != nullptr) {
    pressedButton_ = cell->button;
    return {};
  }
  return {Action::Move, {}};
}

void PointerInput::Track(Qt::MouseButtons buttons) {
  // Keeps a button pressed over the contents from counting as a new press when the pointer reaches
  // the bar.
  held_ = buttons;
  pressedButton_.reset();
}

Request Touch(const Layout& layout, QPointF local) {
  if (const Layout::Cell* cell = CellAt(layout, local)) return {ActionOf(cell->button), {}};
  if (layout.bar.contains(local)) return {Action::Move, {}};
  return {};
}

}  // namespace gw::titlebar
