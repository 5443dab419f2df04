// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The yardstick for the program's start-up: a Qt Widgets window with nothing in it, of the
// program's client size, shown the same way the program shows its window.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Leeres Fenster"));
  window.setFixedSize(1018, 761);
  window.show();
  return QApplication::exec();
}
