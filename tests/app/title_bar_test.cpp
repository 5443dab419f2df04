// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's title bar on Wayland: which buttons a window gets from its flags and whether it
// can change its size, where they sit, and what presses, releases and touches in the frame ask
// for. What it looks like on a real compositor: wayland_title_bar_test.py.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "title_bar.h"

namespace gw::titlebar {

// GoogleTest prints values in failure messages through this operator. It stands in the namespace
// of Button, outside the unnamed one, so that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, Button button) {
  switch (button) {
    case Button::Minimise:
      return out << "Minimise";
    case Button::Maximise:
      return out << "Maximise";
    case Button::Close:
      return out << "Close";
  }
  // Reached only by a value that is none of the enumerators. With no default label in the switch,
  // compilers can warn when a new button is not handled.
  return out << "?";
}

std::ostream& operator<<(std::ostream& out, Action action) {
  // Indexed by the enumerator's numeric value, so the names must follow the order of Action,
  // counting from zero. A new action needs its name at the same position, or later ones print
  // wrongly and the last reads past the end.
  constexpr const char* kNames[] = {"None",     "Move",           "Resize", "WindowMenu",
                                    "Minimise", "ToggleMaximise", "Close"};
  return out << kNames[static_cast<int>(action)];
}

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The main window's flags (src/app/main_window.cpp): caption, system menu and close box.
constexpr Qt::WindowFlags kMainWindow = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                                        Qt::MSWindowsFixedSizeDialogHint;
// A message box's, as QWidget completes a dialog's flags.
constexpr Qt::WindowFlags kDialog =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
// With this set only resizability decides the buttons: three when the size can change, and no
// Maximise when it cannot. The pointer tests build their layouts from it.
constexpr Qt::WindowFlags kAllButtons = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;

TEST(TitleBarButtons, FollowTheFlagsAndShowMaximiseOnlyWhereTheSizeCanChange) {
  struct Case {
    const char* window;
    Qt::WindowFlags flags;
    bool resizable;
    std::vector<Button> buttons;
  };
  // Plain Qt::Window names no buttons and gets the full set. Once CustomizeWindowHint is given,
  // only the hinted buttons appear, which is why the last row expects none. Resizability can take
  // Maximise away but never adds it: the resizable message box still has Close alone.
  const Case cases[] = {
      {"main window", kMainWindow, false, {Button::Close}},
      {"message box", kDialog, false, {Button::Close}},
      {"message box, resizable", kDialog, true, {Button::Close}},
      {"plain window, fixed size", Qt::Window, false, {Button::Minimise, Button::Close}},
      {"plain window", Qt::Window, true, {Button::Minimise, Button::Maximise, Button::Close}},
      {"all hints, fixed size", kAllButtons, false, {Button::Minimise, Button::Close}},
      {"all hints", kAllButtons, true, {Button::Minimise, Button::Maximise, Button::Close}},
      {"no close hint", Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint, true, {}},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(ButtonsFor(c.flags, c.resizable), ElementsAreArray(c.buttons)) << c.window;
  }
}

TEST(TitleBarLayout, ButtonsSitInTheBarAtItsRightEndWithTheCaptionLeftOfThem) {
  const Layout layout = LayOut(400, {Button::Minimise, Button::Maximise, Button::Close});
  ASSERT_EQ(layout.cells.size(), 3U);
  EXPECT_EQ(layout.cells.back().button, Button::Close);
  EXPECT_EQ(layout.cells.back().rect.right(), 400 - kRightMargin);
  // Each cell must lie within the bar and start strictly right of the one before, so the order
  // given to LayOut is the order from left to right and no point belongs to two buttons.
  for (std::size_t i = 0; i < layout.cells.size(); ++i) {
    const QRectF& cell = layout.cells[i].rect;
    EXPECT_TRUE(layout.bar.contains(cell)) << i;
    if (i > 0) {
      EXPECT_LT(layout.cells[i - 1].rect.right(), cell.left()) << i;
    }
  }
  EXPECT_LT(layout.caption.right(), layout.cells.front().rect.left());
  EXPECT_EQ(layout.caption.height(), kBarHeight);

  // Without buttons the caption runs up to the right margin.
  EXPECT_EQ(LayOut(400, {}).caption.right(), 400 - kRightMargin);
  // A window too narrow for its buttons must not give the caption a negative width.
  EXPECT_GE(LayOut(60, {Button::Minimise, Button::Close}).caption.width(), 0);
}

// A pointer report: where, and the buttons held then.
struct Step {
  QPointF at;
  Qt::MouseButtons held;
};

constexpr QSize kFrame(400, 200);
constexpr Qt::MouseButtons kLeft = Qt::LeftButton;
constexpr Qt::MouseButtons kNone = Qt::NoButton;

// One PointerInput sees all the steps, so a press is remembered until a later step releases it.
// Each call starts with a fresh one, and the result holds one action per step, None included.
std::vector<Action> Actions(bool resizable, const std::vector<Step>& steps) {
  const Layout layout = LayOut(kFrame.width(), ButtonsFor(kAllButtons, resizable));
  PointerInput input;
  std::vector<Action> actions;
  actions.reserve(steps.size());
  for (const Step& step : steps) {
    actions.push_back(input.Report(layout, kFrame, resizable, step.at, step.held).action);
  }
  return actions;
}

// `resizable` must match the layout the point is used with, since it decides which buttons exist.
// Asking for Maximise on a fixed-size window fails the test and returns the origin.
QPointF CentreOf(Button button, bool resizable = true) {
  // The loop's reference to `cells` keeps the whole temporary Layout alive while it runs.
  for (const Layout::Cell& cell :
       LayOut(kFrame.width(), ButtonsFor(kAllButtons, resizable)).cells) {
    if (cell.button == button) return cell.rect.center();
  }
  ADD_FAILURE() << "no " << button;
  return {};
}

const QPointF kCaption(100, 15);
const QPointF kOutside(100, 100);  // below the bar, on the contents' side of the frame

TEST(TitleBarPointer, AButtonActsWhenPressedAndReleasedOverIt) {
  const QPointF close = CentreOf(Button::Close);
  const QPointF minimise = CentreOf(Button::Minimise);
  // The press itself asks for nothing; the action comes with the release, when no button is held
  // any more.
  EXPECT_THAT(Actions(true, {{close, kLeft}, {close, kNone}}),
              ElementsAre(Action::None, Action::Close));
  EXPECT_THAT(Actions(true, {{minimise, kLeft}, {minimise, kNone}}),
              ElementsAre(Action::None, Action::Minimise));
  EXPECT_THAT(
      Actions(true, {{CentreOf(Button::Maximise), kLeft}, {CentreOf(Button::Maximise), kNone}}),
      ElementsAre(Action::None, Action::ToggleMaximise));
  // Slid off before the release, onto the caption or another button: taken back.
  EXPECT_THAT(Actions(true, {{close, kLeft}, {kCaption, kLeft}, {kCaption, kNone}}),
              ElementsAre(Action::None, Action::None, Action::None));
  // Pressed on Close and released on Minimise: neither acts, because both halves of the click must
  // fall on the same button.
  EXPECT_THAT(Actions(true, {{close, kLeft}, {minimise, kNone}}),
              ElementsAre(Action::None, Action::None));
  // A release without a press over the button (the press was elsewhere) does nothing.
  EXPECT_THAT(Actions(true, {{close, kNone}, {close, kNone}}),
              ElementsAre(Action::None, Action::None));
}

// Each press on the caption asks for a move at once, without waiting for a drag or a release. The
// second press must give Move again, not ToggleMaximise, even where the window could be maximised.
TEST(TitleBarPointer, ADoubleClickOnTheCaptionMovesTwiceAndMaximisesNothing) {
  for (const bool resizable : {false, true}) {
    EXPECT_THAT(
        Actions(resizable,
                {{kCaption, kLeft}, {kCaption, kNone}, {kCaption, kLeft}, {kCaption, kNone}}),
        ElementsAre(Action::Move, Action::None, Action::Move, Action::None))
        << resizable;
  }
}

TEST(TitleBarPointer, TheRightButtonOnTheBarOpensTheWindowMenu) {
  // In the second step the left button is held as well and the pointer is over Close; that
  // combination asks for nothing.
  EXPECT_THAT(Actions(false, {{kCaption, Qt::RightButton},
                              {CentreOf(Button::Close, false), Qt::RightButton | Qt::LeftButton}}),
              ElementsAre(Action::WindowMenu, Action::None));
}

TEST(TitleBarPointer, OnlyAWindowThatCanChangeSizeIsResizedByItsBorder) {
  struct Case {
    QPointF at;
    Qt::Edges edges;
  };
  // In a frame of 400 by 200 the last column is 399 and the last row 199. The point (8, 199) is on
  // the bottom row and 8 pixels in from the left, yet counts as the corner and gives both edges.
  const Case cases[] = {
      {{0, 100}, Qt::LeftEdge},
      {{399, 100}, Qt::RightEdge},
      {{200, 199}, Qt::BottomEdge},
      {{200, 0}, Qt::TopEdge},  // the bar's top rows are the top border
      {{2, 2}, Qt::TopEdge | Qt::LeftEdge},
      {{8, 199}, Qt::BottomEdge | Qt::LeftEdge},  // the corners reach along the edges
      {{398, 10}, Qt::TopEdge | Qt::RightEdge},
  };
  const Layout resizable = LayOut(kFrame.width(), ButtonsFor(kAllButtons, true));
  const Layout fixed = LayOut(kFrame.width(), ButtonsFor(kAllButtons, false));
  for (const Case& c : cases) {
    PointerInput input;
    const Request request = input.Report(resizable, kFrame, true, c.at, kLeft);
    EXPECT_EQ(request.action, Action::Resize) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(request.edges, c.edges) << c.at.x() << "," << c.at.y();
    // A separate input, so that the button still held in the first one does not hide this press.
    PointerInput fixedInput;
    const Action onFixed = fixedInput.Report(fixed, kFrame, false, c.at, kLeft).action;
    // With a fixed size the border is no special place: (200, 0) lies in the bar and moves the
    // window, while (0, 100) is below it and does nothing.
    EXPECT_EQ(onFixed, fixed.bar.contains(c.at) ? Action::Move : Action::None)
        << c.at.x() << "," << c.at.y();
  }
}

TEST(TitleBarPointer, APressOverTheContentsTakesBackAButtonsPress) {
  const Layout layout = LayOut(kFrame.width(), ButtonsFor(kAllButtons, false));
  const QPointF close = CentreOf(Button::Close, false);
  PointerInput input;
  EXPECT_EQ(input.Report(layout, kFrame, false, close, kLeft).action, Action::None);
  // Track is given only the held buttons, no position, and makes the input forget that Close was
  // pressed. The release over Close that follows therefore closes nothing.
  input.Track(kLeft);  // dragged over the contents
  EXPECT_EQ(input.Report(layout, kFrame, false, close, kNone).action, Action::None);
  EXPECT_EQ(input.Report(layout, kFrame, false, kOutside, kLeft).action, Action::None);
}

TEST(TitleBarTouch, AButtonActsAtOnceAndTheCaptionMoves) {
  const Layout layout = LayOut(kFrame.width(), ButtonsFor(kMainWindow, false));
  // Touch takes no PointerInput and no release: a single call with the point gives the action,
  // unlike the pointer's press and release. The main window's flags yield one cell, so the last
  // cell is Close.
  EXPECT_EQ(Touch(layout, layout.cells.back().rect.center()).action, Action::Close);
  EXPECT_EQ(Touch(layout, kCaption).action, Action::Move);
  EXPECT_EQ(Touch(layout, kOutside).action, Action::None);
  EXPECT_EQ(layout.cells.size(), 1U);
  // The customise hint without any button hint leaves the bar without buttons.
  EXPECT_THAT(ButtonsFor(Qt::Window | Qt::CustomizeWindowHint, false), IsEmpty());
}

}  // namespace
}  // namespace gw::titlebar
