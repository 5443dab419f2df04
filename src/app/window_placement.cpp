#include "window_placement.h"

#include <algorithm>

namespace gw::app {

QPoint CenteredPosition(QSize desktop, QSize outer) {
  return {std::max(0, (desktop.width() - outer.width()) / 2),
          std::max(0, (desktop.height() - outer.height()) / 2)};
}

}  // namespace gw::app
