// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The decoration plugin "gradwandler" for Qt's Wayland platform: the title bar of title_bar.h,
// painted and acted on. Qt's Wayland client loads it by that key (QT_WAYLAND_DECORATION, which
// the program sets, see src/app/wayland_title_bar.h) and asks it for the frame's margins, its
// picture and what the pointer does in it. Its base classes are qtwayland's private ones, of
// the one Qt version the headers beside this file come from: the program loads the plugin only
// under that version.
#pragma once

#include <QtWaylandClient/private/qwaylanddecorationplugin_p.h>

namespace gw::titlebar {

class DecorationPlugin final : public QtWaylandClient::QWaylandDecorationPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QWaylandDecorationFactoryInterface_iid FILE "decoration_plugin.json")

 public:
  QtWaylandClient::QWaylandAbstractDecoration* create(const QString& key,
                                                      const QStringList& parameters) override;
};

}  // namespace gw::titlebar
