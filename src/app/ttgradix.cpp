// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ttgradix.h"

#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>

#include "application.h"
#include "busy_scope.h"
#include "control_table.h"
#include "message_boxes.h"
#include "paint_box.h"
#include "qt_text.h"
#include "scale_list.h"

namespace gw::app {
namespace {

bool RaisesChange(Field f) {
  return f == Field::Edit5 || f == Field::Edit6 || f == Field::Edit7;
}

}  // namespace

Ttgradix::Ttgradix(QWidget* parent, Contents contents)
    // Caption, system menu and close box only; on Windows a thin frame without sizing border.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      model_(*this),
      routing_(model_, [this](std::string_view latitude, std::string_view longitude) {
        return QueryWeather(latitude, longitude);
      }) {
  setObjectName(QStringLiteral("tgradix"));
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
  resize(kClientWidth, kClientHeight);
#else
  setFixedSize(kClientWidth, kClientHeight);
#endif
  if (contents == Contents::Now) MakeContents();
}

void Ttgradix::MakeContents() {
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
  if (!isMinimized()) RunFormActivateOnce();
}

Ttgradix::~Ttgradix() {
  // The controls go first, while everything their signals reach still exists.
  events_.SetSink(nullptr);
  delete controls_.clientPanel;
}

void Ttgradix::NameTheMiddleFieldsScale() {
  // A screen reader says the field's name, "Wert in der gewählten Skala", and then this.
  const int i = controls_.list->ItemIndex();
  const QString scale = i >= 0 ? controls_.list->itemText(i) : tr("keine Skala gewählt");
  QLineEdit* field = controls_.Field(Field::Edit6);
  if (field->accessibleDescription() != scale) field->setAccessibleDescription(scale);
}

void Ttgradix::WireControls() {
  // Whatever the list shows selected, the middle field's unit.
  connect(controls_.list, &ScaleList::selectionShown, this, [this] { NameTheMiddleFieldsScale(); });
  NameTheMiddleFieldsScale();
  for (const ControlRow& row : kControls) {
    switch (row.wiring) {
      case Wiring::None:
        break;
      case Wiring::FieldChange: {
        const Field f = *FieldNamed(row.name);
        // textChanged covers every kind of user edit (typing, cut, paste, undo, drop); a
        // program write raises its event itself once the text is in place.
        connect(controls_.Field(f), &QLineEdit::textChanged, this, [this, f] {
          if (!writingField_) events_.Raise(&WindowEvents::FieldChanged, f);
        });
        break;
      }
      case Wiring::ScaleListChange:
        connect(controls_.list, &ScaleList::changedByUser, this,
                [this] { events_.Raise(&WindowEvents::ScaleListChanged); });
        break;
      case Wiring::CheckBoxClick:
        // Every change of the state, however it came: a click, the space key, or a screen
        // reader's toggle action, which changes the state without a click (QCheckBox::clicked
        // would leave the user scale out of the list then). The program never sets the state.
        connect(controls_.checkBox, &QCheckBox::toggled, this,
                [this] { events_.Raise(&WindowEvents::CheckBoxClicked); });
        break;
      case Wiring::ButtonClick:
        connect(controls_.button, &QPushButton::clicked, this,
                [this] { events_.Raise(&WindowEvents::ButtonClicked); });
        break;
      case Wiring::Paint:
        controls_.paintbox->SetPaintHandler([this] {
          RunFormActivateOnce();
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

void Ttgradix::RunFormActivateOnce() {
  // Before the controls exist (shown or activated before MakeContents), MakeContents runs it.
  if (activated_ || controls_.clientPanel == nullptr) return;
  activated_ = true;
  events_.Raise(&WindowEvents::Activated);
}

void Ttgradix::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Started minimised, the window is a taskbar entry only: it is activated, and FormActivate
  // runs, when it is first restored.
  if (!isMinimized()) RunFormActivateOnce();
}

void Ttgradix::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AlignControls(*this);
}

void Ttgradix::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) RunFormActivateOnce();
}

void Ttgradix::UserStep(Spin s, StepDirection direction) {
  const Field f = BoundField(s);
  if (const auto write = controls_.Spin(s)->Step(Text(f), direction)) {
    SetText(f, std::to_string(*write));
  }
}

std::optional<std::string> Ttgradix::QueryWeather(std::string_view latitude,
                                                  std::string_view longitude) {
  const BusyScope busy;
  return weather::CurrentTemperatureText(latitude, longitude, weatherOptions_);
}

// --- Window services ---------------------------------------------------------------------

std::string Ttgradix::Text(Field f) const {
  return controls_.Field(f)->text().toStdString();
}

void Ttgradix::SetText(Field f, std::string_view text) {
  QLineEdit* field = controls_.Field(f);
  if (field->text().toStdString() == text) return;
  {
    const QScopedValueRollback writing(writingField_, true);
    field->setText(FromUtf8(text));
  }
  if (RaisesChange(f)) events_.Raise(&WindowEvents::FieldChanged, f);
}

void Ttgradix::SetSpinMin(Spin s, std::int16_t min) {
  controls_.Spin(s)->SetMin(min);
}

void Ttgradix::SetSpinMax(Spin s, std::int16_t max) {
  controls_.Spin(s)->SetMax(max);
}

void Ttgradix::SetSpinPosition(Spin s, std::int16_t position) {
  SetText(BoundField(s), std::to_string(controls_.Spin(s)->SetPosition(position)));
}

SpinSettings Ttgradix::SpinState(Spin s) const {
  return controls_.Spin(s)->Settings();
}

int Ttgradix::ItemIndex() const {
  return controls_.list->ItemIndex();
}

void Ttgradix::SetItemIndex(int i) {
  controls_.list->SetItemIndex(i);
}

int Ttgradix::ItemCount() const {
  return controls_.list->count();
}

void Ttgradix::AppendItem(std::string_view text) {
  controls_.list->AppendItem(FromUtf8(text));
}

void Ttgradix::SetItemText(int i, std::string_view text) {
  controls_.list->SetItemText(i, FromUtf8(text));
}

void Ttgradix::DeleteItem(int i) {
  controls_.list->DeleteItem(i);
}

bool Ttgradix::Checked() const {
  return controls_.checkBox->isChecked();
}

void Ttgradix::ShowMessage(std::string_view text) {
  ShowMessageBox(this, FromUtf8(text));
}

void Ttgradix::ComposeScene() {
  controls_.paintbox->Compose(gauge::MakeSceneInput(model_.State(), ItemIndex()));
}

void Ttgradix::PresentScene() {
  controls_.paintbox->Present();
}

const QImage& Ttgradix::Scene() const {
  return controls_.paintbox->Scene();
}

}  // namespace gw::app
