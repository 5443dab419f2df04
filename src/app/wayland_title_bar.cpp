// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wayland_title_bar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QVersionNumber>
#include <QtGlobal>

namespace gw::app {

void UseOwnWaylandTitleBar() {
#ifdef GRADWANDLER_WAYLAND_TITLE_BAR
  if (!qEnvironmentVariableIsEmpty("QT_WAYLAND_DECORATION")) return;
  if (QLibraryInfo::version() !=
      QVersionNumber(QT_VERSION_MAJOR, QT_VERSION_MINOR, QT_VERSION_PATCH)) {
    return;
  }
  // Installed, the plugin folder lies under the library folder; in the build tree, beside the
  // executable.
  const QDir binary(QCoreApplication::applicationDirPath());
  for (const char* folder : {GRADWANDLER_PLUGINS_FROM_BINARY, "plugins"}) {
    const QString plugins = QDir::cleanPath(binary.filePath(QString::fromUtf8(folder)));
    if (QFileInfo::exists(
            plugins +
            QStringLiteral("/wayland-decoration-client/" GRADWANDLER_WAYLAND_TITLE_BAR))) {
      QCoreApplication::addLibraryPath(plugins);
      qputenv("QT_WAYLAND_DECORATION", "gradwandler");
      return;
    }
  }
#endif
}

}  // namespace gw::app
