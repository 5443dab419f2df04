// Gradwandler: start, show the one window centred on the desktop, run until it is closed.
#include <QApplication>
#include <QScreen>

#include "application.h"
#include "ttgradix.h"
#include "window_placement.h"

int main(int argc, char* argv[]) {
  gw::app::DisableDpiScaling();
  QApplication application(argc, argv);
  gw::app::ConfigureApplication();

  gw::app::Ttgradix tgradix;
  tgradix.move(gw::app::CenteredPosition(QApplication::primaryScreen()->virtualSize(),
                                         tgradix.frameGeometry().size()));
  tgradix.show();
  return QApplication::exec();
}
