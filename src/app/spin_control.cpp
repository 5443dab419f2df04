// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "spin_control.h"

#include <QLineEdit>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <charconv>

#include "key_events.h"

namespace gw::app {
namespace {

// Only plain decimal digits with an optional minus count as the field's number here; "+87",
// " 86" or "$56" make the step start from the spin position instead.
std::optional<std::int32_t> PlainWholeNumber(std::string_view text) {
  std::int32_t value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, error] = std::from_chars(first, last, value);
  if (text.empty() || error != std::errc{} || end != last) return std::nullopt;
  return value;
}

struct SpinStep {
  std::int16_t position;              // the spin position after the step
  std::optional<std::int16_t> write;  // what to write into the field; none at a range end
};

SpinStep StepFrom(SpinSettings spin, std::string_view fieldText, StepDirection direction) {
  const Range bounds = spin.Bounds();
  std::int32_t start = spin.position;
  if (const auto typed = PlainWholeNumber(fieldText);
      typed && *typed >= bounds.low && *typed <= bounds.high) {
    start = *typed;
  }
  const int towardMax = spin.max >= spin.min ? 1 : -1;
  const int step = direction == StepDirection::Up ? towardMax : -towardMax;
  const auto next = static_cast<std::int16_t>(Hold(start + step, bounds));
  if (next == start) return {next, std::nullopt};
  return {next, next};
}

constexpr int kButtonHeight = 13;

}  // namespace

SpinButtons::SpinButtons(QWidget* parent, const QString& subject, QLineEdit* field,
                         SpinSettings initial)
    : QWidget(parent),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)),
      field_(field),
      settings_(initial) {
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName(tr("%1 schrittweise ändern").arg(subject));
  field_->installEventFilter(this);

  struct Arrow {
    QToolButton* button;
    Qt::ArrowType arrow;
    const char* name;
    QString accessible;
    StepDirection direction;
    int top;
  };
  const std::array<Arrow, 2> arrows{{
      {up_, Qt::UpArrow, "Up", tr("%1 erhöhen").arg(subject), StepDirection::Up, 0},
      {down_, Qt::DownArrow, "Down", tr("%1 verringern").arg(subject), StepDirection::Down,
       kButtonHeight},
  }};
  for (const Arrow& a : arrows) {
    a.button->setObjectName(QString::fromLatin1(a.name));
    a.button->setAccessibleName(a.accessible);
    a.button->setArrowType(a.arrow);
    a.button->setFocusPolicy(Qt::NoFocus);
    // A press steps at once; held, Qt repeats the press at a constant interval, one step each
    // time, with no acceleration; the release ends it, wherever the mouse is then.
    a.button->setAutoRepeat(true);
    a.button->setGeometry(0, a.top, 16, kButtonHeight);
    const StepDirection direction = a.direction;
    // As the up-down control does: the press moves the focus into the field before it steps,
    // so that the next Up or Down key steps the same field, and the release selects the
    // field's text, so that typing replaces the value.
    connect(a.button, &QToolButton::pressed, this, [this, direction] {
      field_->setFocus(Qt::MouseFocusReason);
      emit stepRequested(direction);
    });
    connect(a.button, &QToolButton::released, field_, &QLineEdit::selectAll);
  }
}

QToolButton* SpinButtons::Button(StepDirection direction) const {
  return direction == StepDirection::Up ? up_ : down_;
}

std::int16_t SpinButtons::SetPosition(std::int16_t position) {
  settings_.position = static_cast<std::int16_t>(Hold(position, settings_.Bounds()));
  return settings_.position;
}

std::optional<std::int16_t> SpinButtons::Step(std::string_view fieldText, StepDirection direction) {
  const SpinStep step = StepFrom(settings_, fieldText, direction);
  settings_.position = step.position;
  return step.write;
}

bool SpinButtons::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (Unmodified(*key) && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
      emit stepRequested(key->key() == Qt::Key_Up ? StepDirection::Up : StepDirection::Down);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace gw::app
