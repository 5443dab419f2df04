// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's one window and the Qt binding of the window services.
//
// The window is built from the control table (window_builder.h) and owns the temperature
// model. Its controls report their events to an event sink, by default the model's handler
// routing, with the query button answered by the weather query under the wait cursor. Every event
// passes through one guard, so an exception ends its handler, shows the error box and never
// reaches Qt's event loop.
//
// Where Qt's widgets behave differently from what the handlers rely on, the controls hide it:
// the scale list keeps the selection the handlers see (scale_list.h), the spin controls accept
// any text in their fields and step by exactly 1 (spin_control.h), and the paint box shows a
// scene composed off screen (paint_box.h). This class adds the rest:
//  - a field's change event comes only for the fields whose rows raise it (the Celsius,
//    the scale and the kelvin field), once per user editing step
//    and once per program write that really changes the text, before the write returns;
//  - SetStartState runs once, at the first of show, activation or paint once the controls
//    exist, so also without a window manager; shown minimised, at the first restore;
//  - maximised, the client panel, the gauge area and the input panel follow the window's size;
//  - a close request (the window manager's, Alt+F4, the close box) that comes while a handler
//    runs is honoured once the handler has returned: a window closed during a query closes when
//    the query is over, also after the query's error box.
//
// The program shows the frame before it makes what the frame holds (Contents::AfterShowing):
// the frame needs nothing but its size, and mapping it first lets the desktop show it while the
// fonts are read and the controls made, all before the first paint, which shows them.
#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <string_view>

#include "event_gate.h"
#include "model/handler_routing.h"
#include "model/temperature_model.h"
#include "model/window_services.h"
#include "spin_control.h"
#include "weather/current_temperature.h"
#include "window_builder.h"

namespace gw::app {

class MainWindow final : public QWidget, public WindowServices {
  Q_OBJECT

 public:
  // When the controls are made: in the constructor, or by MakeContents once the frame shows.
  enum class Contents { Now, AfterShowing };

  explicit MainWindow(QWidget* parent = nullptr, Contents contents = Contents::Now);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // WindowServices
  [[nodiscard]] std::string Text(Field f) const override;
  void SetText(Field f, std::string_view text) override;
  void SetSpinMin(Spin s, std::int16_t min) override;
  void SetSpinMax(Spin s, std::int16_t max) override;
  void SetSpinPosition(Spin s, std::int16_t position) override;
  [[nodiscard]] int ItemIndex() const override;
  void SetItemIndex(int i) override;
  [[nodiscard]] int ItemCount() const override;
  void AppendItem(std::string_view text) override;
  void SetItemText(int i, std::string_view text) override;
  void DeleteItem(int i) override;
  [[nodiscard]] bool Checked() const override;
  void ShowMessage(std::string_view text) override;
  void ComposeScene() override;
  void PresentScene() override;

  // Makes the controls, shown with the window, and lays them out for its size; SetStartState
  // runs now if the window shows already. Once; nothing after the first call.
  void MakeContents();

  // From now on the controls report to `sink`; nullptr drops their events.
  void SetEventSink(WindowEvents* sink) { events_.SetSink(sink); }
  // The program's own routing of the events to the handlers, the sink a new window starts with.
  [[nodiscard]] WindowEvents& ProgramEvents() { return routing_; }

  [[nodiscard]] const ModelState& State() const { return model_.State(); }
  [[nodiscard]] SpinSettings SpinState(Spin s) const;
  // The last composed scene, as the paint box shows it; a null image before the first one.
  [[nodiscard]] const QImage& Scene() const;

  // The program always queries its built-in service; tests point it at a local server.
  void SetWeatherOptions(weather::QueryOptions options) { weatherOptions_ = std::move(options); }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  void WireControls();
  // The value fields' accessible descriptions: what the other two show, and for the scale field
  // first the scale its value is in; a screen reader reads them as the focus enters a field. The
  // focused field's new description is announced through the notice (Orca speaks no changed
  // description), so that a step or a typed value is heard with the values that follow from it.
  // Once the change's handler is done, not for each of its writes.
  void DescribeValueFieldsSoon();
  void DescribeValueFields();
  void RunStartOnce();
  void UserStep(Spin s, StepDirection direction);
  // The query button's weather query, with the wait cursor while it runs; meanwhile the window
  // repaints and answers the desktop, and nothing reaches the handlers (busy_scope.h).
  std::optional<std::string> QueryWeather(std::string_view latitude, std::string_view longitude);
  // A request to close the window that came while a handler ran (a query, a message box): the
  // window closes once the handler has returned, with whatever it did in place.
  void CloseAfterHandlers();

  TemperatureModel model_;
  HandlerRouting routing_;
  EventGate events_{*this, &routing_};
  Controls controls_;
  weather::QueryOptions weatherOptions_;
  bool writingField_ = false;  // a program write is replacing a field's text
  bool activated_ = false;
  bool closeWaiting_ = false;
  bool describing_ = false;  // the descriptions are due
  bool described_ = false;   // the start's values are described: changes are heard
};

}  // namespace gw::app
