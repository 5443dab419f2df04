// The program's one window, tgradix, and the Qt binding of the window services.
//
// The window is built from the control table and owns the temperature model. Its controls
// report their events to an event sink, by default the program's own routing to the model's
// handlers (and to Button1Click); every event passes through one guard, so an exception ends
// its handler, shows the error box and never reaches Qt's event loop.
//
// Where Qt's widgets behave differently from what the handlers rely on, the binding hides it:
//  - a field's change event comes only for Edit5, Edit6 and Edit7, once per user editing step
//    and once per program write that really changes the text, before the write returns;
//  - the scale list's selected index is tracked here, not taken from QComboBox, which keeps
//    its index when its text is edited; typing makes it -1, a pick sets it, setting it by
//    program raises nothing, and entry changes never overwrite typed text;
//  - the spin controls accept any text in their fields and step by exactly 1;
//  - FormActivate runs once, at the first of show, activation or paint, so also without a
//    window manager.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "control_table.h"
#include "gauge/scene.h"
#include "model/temperature_model.h"
#include "model/window_defaults.h"
#include "model/window_services.h"
#include "spin_control.h"
#include "weather/button1_click.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace gw::app {

class PaintBox;

class Ttgradix final : public QWidget, public WindowServices {
  Q_OBJECT

 public:
  explicit Ttgradix(QWidget* parent = nullptr);
  ~Ttgradix() override;
  Ttgradix(const Ttgradix&) = delete;
  Ttgradix& operator=(const Ttgradix&) = delete;

  // WindowServices
  [[nodiscard]] std::string Text(Field f) const override;
  void SetText(Field f, std::string_view text) override;
  void SetSpinMin(Spin s, std::int16_t min) override;
  void SetSpinMax(Spin s, std::int16_t max) override;
  void SetSpinPosition(Spin s, std::int16_t position) override;
  [[nodiscard]] int ItemIndex() const override { return itemIndex_; }
  void SetItemIndex(int i) override;
  [[nodiscard]] int ItemCount() const override;
  void AppendItem(std::string_view text) override;
  void SetItemText(int i, std::string_view text) override;
  void DeleteItem(int i) override;
  [[nodiscard]] bool Checked() const override;
  void ShowMessage(std::string_view text) override;
  void ComposeScene() override;
  void PresentScene() override;

  // From now on the controls report to `sink`; nullptr drops their events.
  void SetEventSink(WindowEvents* sink) { sink_ = sink; }
  // The program's own routing of the events to the handlers, the sink a new window starts with.
  [[nodiscard]] WindowEvents& ProgramEvents();

  [[nodiscard]] const ModelState& State() const { return model_.State(); }
  [[nodiscard]] SpinSettings SpinState(Spin s) const;
  // The last composed scene, as the paint box shows it; a null image before the first one.
  [[nodiscard]] const QImage& Scene() const;

  // OnClick of Button1: fetches the current temperature into Edit5, with the wait cursor.
  void Button1Click();
  // The program always queries its built-in service; tests point it at a local server.
  void SetWeatherOptions(weather::QueryOptions options) { weatherOptions_ = std::move(options); }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class ProgramRouter;

  void BuildControls();
  QWidget* CreateControl(const ControlRow& row, QWidget* parent);
  void WireControl(const ControlRow& row, QWidget* control);
  void BuildScaleList(QComboBox* list);
  void SetTabOrder();

  template <typename Call>
  void Dispatch(Call&& call);
  void ReportError(std::string_view message);
  void RunFormActivateOnce();
  void UserStep(Spin s, StepDirection direction);
  void ShowListText(const QString& typed);

  [[nodiscard]] QLineEdit* FieldWidget(Field f) const;
  [[nodiscard]] SpinSettings& SpinAt(Spin s);

  TemperatureModel model_;
  std::unique_ptr<ProgramRouter> router_;
  WindowEvents* sink_ = nullptr;

  QWidget* clientPanel_ = nullptr;
  PaintBox* paintbox_ = nullptr;
  QComboBox* list_ = nullptr;
  QCheckBox* checkBox_ = nullptr;
  std::array<QLineEdit*, kFieldCount> fields_{};
  std::array<SpinSettings, kSpinCount> spins_ = kInitialSpin;

  // The scene's image lives only from its composition until the paint box has copied it; the
  // screen holds those pixels, and a paint that the platform asks for composes anew. Whenever
  // the image is wanted again, it is drawn again from what it was last composed from.
  mutable QImage scene_;
  std::optional<gauge::SceneInput> composedInput_;
  QSize composedSize_;
  weather::QueryOptions weatherOptions_;
  int itemIndex_ = -1;              // the scale list's selection as the handlers see it
  bool writingField_ = false;       // a program write is replacing a field's text
  bool finishingListEdit_ = false;  // Qt is concluding an edit of the scale list's text
  bool activated_ = false;
};

}  // namespace gw::app
