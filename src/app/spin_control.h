// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The spin control: two small arrow buttons beside a text field. Unlike QSpinBox it never
// validates or rewrites the field: the field accepts any text, and only a step writes into
// it. Steps are always 1, stop at the range end without wrapping, and repeat at a steady
// rate while an arrow is held. There are no larger steps and the mouse wheel does not step,
// so scrolling over the window never changes a temperature by accident. Pressing an arrow moves
// the keyboard focus into the field, and releasing it selects the field's text.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/spin_settings.h"

class QLineEdit;
class QToolButton;

namespace gw::app {

// The two arrow buttons, with the spin control's range and position. The step itself is the
// window's business: it reads and writes the bound field through its window services, so the
// buttons only report the direction, for an arrow or for the Up and Down keys in the field.
class SpinButtons final : public QWidget {
  Q_OBJECT

 public:
  // `subject` names what the arrows change, for screen readers ("Celsius erhöhen").
  SpinButtons(QWidget* parent, const QString& subject, QLineEdit* field, SpinSettings initial);

  [[nodiscard]] QToolButton* Button(StepDirection direction) const;
  [[nodiscard]] QLineEdit* Field() const { return field_; }

  [[nodiscard]] SpinSettings Settings() const { return settings_; }
  // Only the range changes; the position and the field stay.
  void SetMin(std::int16_t min) { settings_.min = min; }
  void SetMax(std::int16_t max) { settings_.max = max; }
  // Clamps into the range and returns the new position.
  std::int16_t SetPosition(std::int16_t position);
  // One step from the field's number when `fieldText` is a plain whole number inside the
  // range, else from the spin position; returns what to write into the field, nothing at a
  // range end.
  std::optional<std::int16_t> Step(std::string_view fieldText, StepDirection direction);

 signals:
  void stepRequested(gw::StepDirection direction);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QToolButton* up_;
  QToolButton* down_;
  QLineEdit* field_;
  SpinSettings settings_;
};

}  // namespace gw::app
