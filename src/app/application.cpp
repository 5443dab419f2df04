#include "application.h"

#include <QApplication>
#include <QIcon>

#include "control_table.h"

namespace gw::app {

void DisableDpiScaling() {
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

void ConfigureApplication() {
  QApplication::setApplicationName(QStringLiteral("gradwandler"));
  QApplication::setApplicationDisplayName(QString::fromUtf8(kTitle.data(), kTitle.size()));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/gradwandler.png")));
}

}  // namespace gw::app
