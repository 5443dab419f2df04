// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <array>
#include <utility>

#include "application.h"
#include "busy_scope.h"
#include "close_request.h"
#include "field_accessible.h"
#include "form/window_table.h"
#include "message_boxes.h"
#include "paint_box.h"
#include "qt_text.h"
#include "scale_list.h"
#include "scene_input.h"

namespace gw::app {

MainWindow::MainWindow(QWidget* parent, Contents contents)
    // Caption, system menu and close box only; on Windows a thin frame without sizing border.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      model_(*this),
      routing_(model_, [this](std::string_view latitude, std::string_view longitude) {
        return QueryWeather(latitude, longitude);
      }) {
  setObjectName(FromUtf8(form::kWindowObjectName));
  // Before the controls: each takes it from the window, and those with colours of their own
  // build them on it.
  setPalette(WindowPalette());
  setWindowTitle(FromUtf8(kTitle));
  setWindowIcon(ProgramIcon());
  // The frame cannot be dragged to another size. An X11 window manager learns that from equal
  // minimum and maximum sizes. On Windows the frame without sizing border says it, and a
  // fixed size would keep the window from growing when the start request asks for it
  // maximised.
#if defined(Q_OS_WIN)
  resize(form::kClientWidth, form::kClientHeight);
#else
  setFixedSize(form::kClientWidth, form::kClientHeight);
#endif
  if (contents == Contents::Now) MakeContents();
}

void MainWindow::MakeContents() {
  if (controls_.clientPanel != nullptr) return;
  controls_ = BuildControls(*this);
  events_.SetPaintProbe([paintbox = controls_.paintbox] { return paintbox->InPlatformPaint(); });
  WireControls();
  // The first tab stop has the focus when the window comes up.
  controls_.list->setFocus(Qt::OtherFocusReason);
  if (!isVisible()) return;  // shown later, with the window
  // Made under a window that shows already: Qt shows children only along with their parent.
  AlignControls(*this);
  controls_.clientPanel->show();
  if (!isMinimized()) RunStartOnce();
}

MainWindow::~MainWindow() {
  // The controls go first, while everything their signals reach still exists.
  events_.SetSink(nullptr);
  delete controls_.clientPanel;
}

void MainWindow::DescribeValueFieldsSoon() {
  if (describing_) return;
  describing_ = true;
  QMetaObject::invokeMethod(
      this, [this] { DescribeValueFields(); }, Qt::QueuedConnection);
}

void MainWindow::DescribeValueFields() {
  describing_ = false;
  const int i = controls_.list->ItemIndex();
  const QString scale = i >= 0 ? controls_.list->itemText(i) : QString();
  const auto shown = [this](Field f, const QString& unit) {
    return controls_.Field(f)->text() + QLatin1Char(' ') + unit;
  };
  const QString celsius =
      shown(Field::Celsius, FromUtf8(form::Row(form::Control::CelsiusLabel).text));
  const QString kelvin = shown(Field::Kelvin, FromUtf8(form::Row(form::Control::KelvinLabel).text));
  const QString middle = i >= 0 ? shown(Field::Scale, scale) : QString();
  const auto joined = [](const QStringList& parts) {
    QStringList present;
    for (const QString& part : parts) {
      if (!part.isEmpty()) present.append(part);
    }
    return present.join(QStringLiteral(", "));
  };
  const QString scaleName = i >= 0 ? scale : tr("keine Skala gewählt");
  const std::array<std::pair<Field, QString>, 3> descriptions{{
      {Field::Celsius, joined({middle, kelvin})},
      {Field::Scale, scaleName + QStringLiteral(": ") + joined({celsius, kelvin})},
      {Field::Kelvin, joined({celsius, middle})},
  }};
  bool changed = false;
  bool inAValueField = false;
  for (const auto& [f, description] : descriptions) {
    QLineEdit* field = controls_.Field(f);
    inAValueField = inAValueField || field->hasFocus();
    if (field->accessibleDescription() == description) continue;
    changed = true;
    field->setAccessibleDescription(description);
    // The user changed this field (a step, a typed value): a screen reader speaks its new value,
    // and here what followed from it.
    if (field->hasFocus()) Announce(*controls_.notice, description);
  }
  // Changed from elsewhere (the weather query's value, a scale picked in the list, the user
  // scale's points): none of the three fields is spoken, so all three values are.
  if (changed && described_ && !inAValueField) {
    Announce(*controls_.notice, joined({celsius, middle, kelvin}));
  }
}

void MainWindow::WireControls() {
  // Whatever the list shows selected, the middle field's unit.
  connect(controls_.list, &ScaleList::selectionShown, this, [this] { DescribeValueFieldsSoon(); });
  for (const Field f : {Field::Celsius, Field::Scale, Field::Kelvin}) {
    connect(controls_.Field(f), &QLineEdit::textChanged, this,
            [this] { DescribeValueFieldsSoon(); });
  }
  DescribeValueFields();
  for (const form::ControlRow& row : form::kControls) {
    switch (row.wiring) {
      case form::Wiring::None:
        break;
      case form::Wiring::FieldChange: {
        const Field f = *row.field;
        // textChanged covers every kind of user edit (typing, cut, paste, undo, drop); a
        // program write raises its event itself once the text is in place.
        connect(controls_.Field(f), &QLineEdit::textChanged, this, [this, f] {
          if (!writingField_) events_.Raise(&WindowEvents::FieldChanged, f);
        });
        break;
      }
      case form::Wiring::ScaleListChange:
        connect(controls_.list, &ScaleList::changedByUser, this,
                [this] { events_.Raise(&WindowEvents::ScaleListChanged); });
        break;
      case form::Wiring::CheckBoxToggle:
        // Every change of the state, however it came: a click, the space key, or a screen
        // reader's toggle action, which changes the state without a click (QCheckBox::clicked
        // would leave the user scale out of the list then). The program never sets the state.
        connect(controls_.checkBox, &QCheckBox::toggled, this,
                [this] { events_.Raise(&WindowEvents::CheckBoxToggled); });
        break;
      case form::Wiring::ButtonClick:
        connect(controls_.button, &QPushButton::clicked, this,
                [this] { events_.Raise(&WindowEvents::ButtonClicked); });
        break;
      case form::Wiring::Paint:
        controls_.paintbox->SetPaintHandler([this] {
          RunStartOnce();
          events_.Raise(&WindowEvents::PaintRequested);
        });
        break;
    }
  }
  for (int i = 0; i < kSpinCount; ++i) {
    const auto s = static_cast<Spin>(i);
    connect(controls_.Spin(s), &SpinButtons::stepRequested, this,
            [this, s](StepDirection direction) { UserStep(s, direction); });
  }
}

void MainWindow::RunStartOnce() {
  // Before the controls exist (shown or activated before MakeContents), MakeContents runs it.
  if (activated_ || controls_.clientPanel == nullptr) return;
  activated_ = true;
  events_.Raise(&WindowEvents::Activated);
  // The start's values are the window's first, read with the fields; what changes them later
  // is heard.
  DescribeValueFields();
  described_ = true;
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Started minimised, the window is a taskbar entry only: it is activated, and SetStartState
  // runs, when it is first restored.
  if (!isMinimized()) RunStartOnce();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AlignControls(*this);
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) RunStartOnce();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A platform that hands the request over while a handler runs (or the program itself).
  if (events_.HandlerRunning()) {
    event->ignore();
    CloseAfterHandlers();
    return;
  }
  QWidget::closeEvent(event);
}

bool MainWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
  // Taken here, before Qt would drop it for a window that a message box blocks.
  if (events_.HandlerRunning() && IsCloseRequest(eventType, message)) {
    CloseAfterHandlers();
    *result = 0;
    return true;
  }
  return QWidget::nativeEvent(eventType, message, result);
}

void MainWindow::CloseAfterHandlers() {
  if (closeWaiting_) return;
  closeWaiting_ = true;
  events_.AfterHandlers([this] {
    closeWaiting_ = false;
    close();
  });
}

void MainWindow::UserStep(Spin s, StepDirection direction) {
  const Field f = BoundField(s);
  if (const auto write = controls_.Spin(s)->Step(Text(f), direction)) {
    SetText(f, std::to_string(*write));
  }
}

std::optional<std::string> MainWindow::QueryWeather(std::string_view latitude,
                                                    std::string_view longitude) {
  const BusyScope busy;
  const EventGate::Hold hold(events_);
  weather::QueryOptions options = weatherOptions_;
  options.whileWaiting = [] { BusyScope::KeepAnswering(); };
  return weather::CurrentTemperatureText(latitude, longitude, options);
}

// --- Window services ---------------------------------------------------------------------

std::string MainWindow::Text(Field f) const {
  return controls_.Field(f)->text().toStdString();
}

void MainWindow::SetText(Field f, std::string_view text) {
  QLineEdit* field = controls_.Field(f);
  if (field->text().toStdString() == text) return;
  {
    const QScopedValueRollback writing(writingField_, true);
    field->setText(FromUtf8(text));
  }
  if (RaisesChange(f)) events_.Raise(&WindowEvents::FieldChanged, f);
}

void MainWindow::SetSpinMin(Spin s, std::int16_t min) {
  controls_.Spin(s)->SetMin(min);
}

void MainWindow::SetSpinMax(Spin s, std::int16_t max) {
  controls_.Spin(s)->SetMax(max);
}

void MainWindow::SetSpinPosition(Spin s, std::int16_t position) {
  SetText(BoundField(s), std::to_string(controls_.Spin(s)->SetPosition(position)));
}

SpinSettings MainWindow::SpinState(Spin s) const {
  return controls_.Spin(s)->Settings();
}

int MainWindow::ItemIndex() const {
  return controls_.list->ItemIndex();
}

void MainWindow::SetItemIndex(int i) {
  controls_.list->SetItemIndex(i);
}

int MainWindow::ItemCount() const {
  return controls_.list->count();
}

void MainWindow::AppendItem(std::string_view text) {
  controls_.list->AppendItem(FromUtf8(text));
}

void MainWindow::SetItemText(int i, std::string_view text) {
  controls_.list->SetItemText(i, FromUtf8(text));
}

void MainWindow::DeleteItem(int i) {
  controls_.list->DeleteItem(i);
}

bool MainWindow::Checked() const {
  return controls_.checkBox->isChecked();
}

void MainWindow::ShowMessage(std::string_view text) {
  ShowMessageBox(this, FromUtf8(text));
}

void MainWindow::ComposeScene() {
  const gauge::SceneInput input = MakeSceneInput(model_.State(), ItemIndex());
  controls_.paintbox->Compose(input);
  // What the gauges show, in their accessible name; Qt announces each change of it.
  const QString name = FromUtf8(form::Row(form::Control::GaugeArea).accessibleName) +
                       QStringLiteral(": ") + FromUtf8(gauge::ValueText(input));
  if (controls_.paintbox->accessibleName() != name) controls_.paintbox->setAccessibleName(name);
}

void MainWindow::PresentScene() {
  controls_.paintbox->Present();
}

const QImage& MainWindow::Scene() const {
  return controls_.paintbox->Scene();
}

}  // namespace gw::app
