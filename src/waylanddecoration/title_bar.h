// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The title bar that the program's windows wear on a Wayland compositor that leaves the frame to
// its clients (weston, GNOME's mutter): which buttons it shows, where they sit, and what a press
// or a touch in it asks for. Qt's own title bar (qtwayland's "bradient") shows a maximise button
// whatever the window's flags, and on a window of one fixed size it does nothing. This one shows
// the buttons that the window's flags ask for, and a maximise button only where the window can
// change its size. Free of qtwayland's classes: the decoration plugin paints and acts on what it
// says.
#pragma once

#include <QFlags>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <Qt>
#include <optional>
#include <vector>

namespace gw::titlebar {

enum class Button { Minimise, Maximise, Close };

// The frame around the window's contents: the bar above, a thin border on the other sides.
inline constexpr int kBarHeight = 30;
inline constexpr int kBorder = 1;
// Each button a square cell at the bar's right end, right to left: close, maximise, minimise.
inline constexpr int kCell = 24;
inline constexpr int kCellGap = 4;
inline constexpr int kRightMargin = 6;

// The buttons of a window with `flags`, left to right. `resizable`: its minimum and maximum
// sizes differ. Without Qt::CustomizeWindowHint the flags name only the window's type:
// a plain window gets all three, a dialog or a tool window the close button alone, as the
// window managers of X11 frame them.
std::vector<Button> ButtonsFor(Qt::WindowFlags flags, bool resizable);

struct Layout {
  QRectF bar;      // the bar, in the coordinates of the whole frame (its top-left at 0, 0)
  QRectF caption;  // where the title goes: the bar left of the buttons
  struct Cell {
    Button button;
    QRectF rect;
  };
  std::vector<Cell> cells;  // left to right
};

// The bar of a frame `frameWidth` wide (contents and borders) with `buttons`.
Layout LayOut(int frameWidth, const std::vector<Button>& buttons);

// What a press or a touch in the frame asks the compositor or the window for.
enum class Action {
  None,
  Move,        // the compositor drags the window (a press on the caption)
  Resize,      // the compositor drags the edges in `edges` (only a window that can change size)
  WindowMenu,  // the compositor's window menu (the right button on the bar)
  Minimise,
  ToggleMaximise,
  Close,
};

struct Request {
  Action action = Action::None;
  Qt::Edges edges;
};

// The pointer's buttons over the frame, one report at a time (what qtwayland hands a
// decoration): a button acts when it is pressed and released over it, as buttons do, so that a
// press that slides off is taken back. A press on the caption moves the window at once; a
// double click there is two such presses and maximises nothing.
class PointerInput {
 public:
  // `local`: the pointer in frame coordinates; `buttons`: those held now; `frame`: the whole
  // frame's size; `resizable`: whether the borders resize.
  Request Report(const Layout& layout, QSize frame, bool resizable, QPointF local,
                 Qt::MouseButtons buttons);
  // The pointer over the window's contents, where the decoration does nothing: only the
  // buttons held are noted, and a press on a title-bar button is taken back.
  void Track(Qt::MouseButtons buttons);

 private:
  Qt::MouseButtons held_;
  std::optional<Button> pressedButton_;
};

// A touch that begins at `local`: a button acts at once, the caption moves the window.
Request Touch(const Layout& layout, QPointF local);

}  // namespace gw::titlebar
