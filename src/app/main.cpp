// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Gradwandler: start, show the one window centred on the desktop (maximised or minimised when
// the start request asks so), run until it is closed. Without a desktop to show it on, one
// German line and status 1.
#include <QApplication>
#include <optional>

#include "application.h"
#include "main_window.h"
#include "start_guard.h"
#include "start_request.h"
#include "window_placement.h"

// The parameters stay unused; Qt's Windows entry point calls main with them.
int main(int /*argc*/, char* /*argv*/[]) {
  gw::app::ConfigureDpiScaling();
  gw::app::PreferX11();
  // The program reads no command line: Qt is given the program's name alone, so none of its
  // own options (-reverse, -stylesheet, -qwindowgeometry, ...) can change the window. The name
  // is the desktop entry's, which Qt's X11 windows carry as their WM_CLASS instance.
  char name[] = "de.gradwandler.Gradwandler";
  char* arguments[] = {name, nullptr};
  int count = 1;
  std::optional<gw::app::StartGuard> guard(std::in_place);
  QApplication application(count, arguments);
  guard.reset();
  gw::app::ConfigureApplication();
  const gw::app::GermanQtTexts germanTexts;

  gw::app::MainWindow window(nullptr, gw::app::MainWindow::Contents::AfterShowing);
  gw::app::PlaceCentred(window, gw::app::DesktopArea(window));
  gw::app::ShowAsRequested(window, gw::app::StartShowRequest());
  window.MakeContents();
  return QApplication::exec();
}
