// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Usage: gradwandler_message_box_probe
//
// One of the program's message boxes, started as the program starts (its application set-up,
// so its title bar on Wayland too), for tests that look at a box where no input can be sent to
// the window to bring one up. Runs until the box is closed.
#include <QApplication>

#include "app/application.h"
#include "app/message_boxes.h"

int main(int /*argc*/, char* /*argv*/[]) {
  gw::app::ConfigureDpiScaling();
  gw::app::PreferX11();
  char name[] = "de.gradwandler.Gradwandler";
  char* arguments[] = {name, nullptr};
  int count = 1;
  const QApplication application(count, arguments);
  gw::app::ConfigureApplication();
  const gw::app::GermanQtTexts germanTexts;
  gw::app::ShowMessageBox(nullptr,
                          QStringLiteral("Die Abfrage des Wetterdienstes ist fehlgeschlagen."));
  return 0;
}
