// Where the main window first appears: centred on the virtual desktop (the bounding box of all
// monitors, whose own origin is not added), never with a negative coordinate, so that on a
// desktop smaller than the window its top-left corner stays reachable.
#pragma once

#include <QPoint>
#include <QSize>

namespace gw::app {

// X = (desktop width - outer width) / 2 truncated toward zero, then at least 0; Y alike.
QPoint CenteredPosition(QSize desktop, QSize outer);

}  // namespace gw::app
