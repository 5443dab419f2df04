// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// gradwandler_layout [--client=WIDTHxHEIGHT]
// Prints the main window's layout as JSON on stdout: the client area's size, every control of
// the control table (objectName, identity, Qt class, accessible name, place and centre) and
// the three gauges (picture, bore, the 0 degree row, rows per degree). The window is the
// program's own, built by its window builder at the design size on the offscreen platform
// (unless QT_QPA_PLATFORM says otherwise) and never shown. Every place is in the client
// area's coordinates, from its top-left corner inside the frame.
//
// With --client, the layout of a client area of that size, as the window lays itself out when
// it is maximised: the controls aligned to it as on a resize, the gauges from the larger paint
// box. Exits 2 on a wrong argument.
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/application.h"
#include "app/main_window.h"
#include "app/window_builder.h"
#include "form/window_table.h"
#include "gauge/scene_layout.h"

namespace {

QJsonObject Rect(const QRect& r) {
  return {{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}

QJsonObject Point(const QPoint& p) {
  return {{"x", p.x()}, {"y", p.y()}};
}

// The Qt class a control is, not the program's subclass of it: what automation reports.
QString QtClass(const QWidget& widget) {
  const QMetaObject* meta = widget.metaObject();
  while (meta->superClass() != nullptr && !QByteArray(meta->className()).startsWith('Q')) {
    meta = meta->superClass();
  }
  return QString::fromLatin1(meta->className());
}

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A widget's place in the client area's coordinates.
QRect InClientArea(const QWidget& widget, const QWidget& window) {
  return {widget.mapTo(&window, QPoint(0, 0)), widget.size()};
}

QJsonArray Controls(const QWidget& window) {
  QJsonArray controls;
  for (const gw::form::ControlRow& row : gw::form::kControls) {
    const QString name = Utf8(row.objectName);
    const auto* widget = window.findChild<QWidget*>(name);
    if (widget == nullptr) continue;
    const QRect rect = InClientArea(*widget, window);
    // The centre as a pointer would be sent there: the middle pixel, rounded down.
    const QPoint center(rect.x() + rect.width() / 2, rect.y() + rect.height() / 2);
    controls.append(QJsonObject{{"objectName", name},
                                {"id", Utf8(row.key)},
                                {"class", QtClass(*widget)},
                                {"accessibleName", widget->accessibleName()},
                                {"visible", !widget->isHidden()},
                                {"rect", Rect(rect)},
                                {"center", Point(center)}});
  }
  return controls;
}

QJsonArray Gauges(const QWidget& window) {
  const auto* paintbox =
      window.findChild<QWidget*>(Utf8(gw::form::Row(gw::form::Control::GaugeArea).objectName));
  if (paintbox == nullptr) return {};
  const QPoint origin = paintbox->mapTo(&window, QPoint(0, 0));
  const gw::gauge::SceneLayout layout = gw::gauge::LayoutScene(paintbox->size());
  constexpr std::array<const char*, gw::gauge::kGaugeCount> kScales{"celsius", "selected",
                                                                    "kelvin"};
  QJsonArray gauges;
  for (std::size_t i = 0; i < gw::gauge::kGaugeCount; ++i) {
    const gw::gauge::GaugePlace& gauge = layout.gauges.at(i);
    gauges.append(QJsonObject{{"scale", kScales.at(i)},
                              {"axisX", origin.x() + gauge.axis},
                              {"rect", Rect(gauge.card.translated(origin))},
                              {"tube", Rect(gauge.bore.translated(origin))},
                              {"hundredLineY", origin.y() + layout.hundredRow},
                              {"zeroLineY", origin.y() + layout.zeroRow},
                              {"pixelsPerDegree", gw::gauge::SceneLayout::kRowsPerDegree}});
  }
  return gauges;
}

// "--client=WIDTHxHEIGHT" as a size; an empty size for anything else.
QSize ClientArgument(std::string_view argument) {
  constexpr std::string_view kFlag = "--client=";
  if (!argument.starts_with(kFlag)) return {};
  const QString value = QString::fromUtf8(argument.substr(kFlag.size()));
  const QStringList parts = value.split(QLatin1Char('x'));
  bool wide = false;
  bool high = false;
  if (parts.size() != 2) return {};
  const QSize size(parts[0].toInt(&wide), parts[1].toInt(&high));
  return wide && high && size.width() > 0 && size.height() > 0 ? size : QSize();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  gw::app::ConfigureDpiScaling();
  const QApplication application(argc, argv);
  QSize client;
  for (const QString& argument : QApplication::arguments().mid(1)) {
    client = ClientArgument(argument.toStdString());
    if (!client.isValid()) {
      std::fprintf(stderr, "usage: gradwandler_layout [--client=WIDTHxHEIGHT]\n");
      return 2;
    }
  }
  gw::app::ConfigureApplication();
  gw::app::MainWindow window;
  if (client.isValid()) {
    // The size a maximised window gets; the controls follow it as on a resize.
    window.setFixedSize(client);
    gw::app::AlignControls(window);
  }
  const QJsonObject layout{
      {"client", QJsonObject{{"width", window.width()}, {"height", window.height()}}},
      {"controls", Controls(window)},
      {"gauges", Gauges(window)},
  };
  const QByteArray json = QJsonDocument(layout).toJson(QJsonDocument::Indented);
  return std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout) ==
                 static_cast<std::size_t>(json.size())
             ? 0
             : 1;
}
