// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window_builder.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "alt_keys.h"
#include "field_accessible.h"
#include "form/window_table.h"
#include "key_events.h"
#include "model/scales.h"
#include "model/spin_settings.h"
#include "paint_box.h"
#include "qt_text.h"
#include "scale_list.h"
#include "spin_control.h"
#include "weather/windows1252.h"

namespace gw::app {
namespace {

using form::Align;
using form::Control;
using form::ControlKind;
using form::ControlRow;
using form::Font;
using form::Geometry;
using form::kControls;
using form::kNoColour;
using form::kNoTabStop;
using form::TextColour;

// What a field with a length limit (the symbol field) takes: characters of the Windows code page
// 1252 only, the program's texts being in that code page, so that its limit of two counts
// characters as the user sees them. A character outside the code page (an emoji, "ł") is refused as
// it is typed or pasted, as no such character could stand in the field; the euro sign and every
// Latin-1 letter go in.
class CodePageValidator final : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& input, int& /*pos*/) const override {
    const auto inCodePage = [](QChar c) {
      return !c.isSurrogate() && weather::IsWindows1252Character(c.unicode());
    };
    return std::all_of(input.begin(), input.end(), inCodePage) ? Acceptable : Invalid;
  }
};

// Enter clicks the button while it has the focus, as on any push button; the window has no
// default button, so elsewhere Enter does nothing.
class PushButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && Unmodified(*event)) {
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

QFont TableFont(Font font) {
  QFont verdana(QStringLiteral("Verdana"));
  verdana.setPixelSize(font == Font::Verdana16px ? 16 : 13);
  return verdana;
}

class Builder {
 public:
  explicit Builder(QWidget& window) : window_(window) {}

  Controls Build() {
    for (const ControlRow& row : kControls) {
      QWidget* parent = row.parent ? Built(*row.parent) : &window_;
      QWidget* control = Create(row, parent);
      Dress(row, control);
      built_.at(static_cast<std::size_t>(row.id)) = control;
    }
    for (const ControlRow& row : kControls) {
      if (auto* label = qobject_cast<QLabel*>(Built(row.id)); label && row.partner) {
        label->setBuddy(Built(*row.partner));
      }
    }
    for (const ControlRow& row : kControls) {
      if (!row.field) continue;
      SpinButtons* arrows = nullptr;
      for (const ControlRow& spin : kControls) {
        if (spin.spin && spin.partner == row.id) arrows = controls_.Spin(*spin.spin);
      }
      MakeAccessible(*controls_.Field(*row.field), arrows);
    }
    SetTabOrder();
    return controls_;
  }

 private:
  QWidget* Create(const ControlRow& row, QWidget* parent) {
    const QString text = FromUtf8(row.text);
    switch (row.kind) {
      case ControlKind::Panel: {
        auto* panel = new QWidget(parent);
        panel->setAutoFillBackground(true);
        if (!row.parent) controls_.clientPanel = panel;
        return panel;
      }
      case ControlKind::PaintBox:
        controls_.paintbox = new PaintBox(parent);
        return controls_.paintbox;
      case ControlKind::Label: {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        return label;
      }
      case ControlKind::NameLabel: {
        auto* name = new QLabel(text, parent);
        name->hide();
        return name;
      }
      case ControlKind::Notice:
        controls_.notice = new QLabel(parent);
        MakeNotice(*controls_.notice);
        controls_.notice->hide();
        return controls_.notice;
      case ControlKind::Picture: {
        // Holds the gauge picture for the drawing; it lies outside its panel and never shows.
        auto* picture = new QLabel(parent);
        picture->hide();
        return picture;
      }
      case ControlKind::ComboBox:
        controls_.list = new ScaleList(parent);
        for (const FixedScale& scale : kFixedScales)
          controls_.list->addItem(FromUtf8(scale.listText));
        // Qt selects the first entry added to an empty list; the window starts with none.
        controls_.list->setCurrentIndex(-1);
        return controls_.list;
      case ControlKind::CheckBox:
        controls_.checkBox = new QCheckBox(text, parent);
        return controls_.checkBox;
      case ControlKind::Field: {
        auto* field = new QLineEdit(text, parent);
        KeepAltFromTyping(*field);
        controls_.fields.at(ToIndex(*row.field)) = field;
        if (row.maxLength > 0) {
          field->setMaxLength(row.maxLength);
          field->setValidator(new CodePageValidator(field));
        }
        return field;
      }
      case ControlKind::Spin: {
        const gw::Spin s = *row.spin;
        auto* spin = new SpinButtons(parent, FromUtf8(row.accessibleName),
                                     controls_.Field(BoundField(s)), InitialSpin(s));
        controls_.spins.at(ToIndex(s)) = spin;
        return spin;
      }
      case ControlKind::Button:
        controls_.button = new PushButton(text, parent);
        return controls_.button;
    }
    return nullptr;
  }

  void Dress(const ControlRow& row, QWidget* control) const {
    control->setObjectName(FromUtf8(row.objectName));
    const Geometry& g = row.geometry;
    if (row.kind == ControlKind::Label) {
      control->move(g.left, g.top);  // a label fits its text
    } else {
      control->setGeometry(g.left, g.top, g.width, g.height);
    }
    if (row.font != Font::Inherited) control->setFont(TableFont(row.font));
    if (row.kind == ControlKind::Label) control->adjustSize();
    if (row.background != kNoColour || row.textColour == TextColour::Black) {
      QPalette palette = control->palette();
      if (row.background != kNoColour) palette.setColor(QPalette::Window, QColor(row.background));
      if (row.textColour == TextColour::Black) {
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
          palette.setColor(role, Qt::black);
        }
      }
      control->setPalette(palette);
    }
    if (row.kind != ControlKind::Spin && !row.accessibleName.empty()) {
      control->setAccessibleName(FromUtf8(row.accessibleName));
      // Screen readers on Linux take a combo box's text as its name; its text part carries
      // the name of what is chosen there.
      if (control == controls_.list) {
        controls_.list->lineEdit()->setAccessibleName(FromUtf8(row.accessibleName));
      }
    }
    if (row.tabOrder == kNoTabStop) control->setFocusPolicy(Qt::NoFocus);
  }

  void SetTabOrder() {
    std::vector<std::pair<int, QWidget*>> stops;
    for (const ControlRow& row : kControls) {
      if (row.tabOrder != kNoTabStop) stops.emplace_back(row.tabOrder, Built(row.id));
    }
    std::sort(stops.begin(), stops.end());
    for (std::size_t i = 1; i < stops.size(); ++i) {
      QWidget::setTabOrder(stops[i - 1].second, stops[i].second);
    }
  }

  [[nodiscard]] QWidget* Built(Control c) const { return built_.at(static_cast<std::size_t>(c)); }

  QWidget& window_;
  Controls controls_;
  std::array<QWidget*, kControls.size()> built_{};
};

}  // namespace

Controls BuildControls(QWidget& window) {
  return Builder(window).Build();
}

void AlignControls(QWidget& window) {
  // The table lists every parent before its children, so each parent has its new size here.
  for (const ControlRow& row : kControls) {
    if (row.align == Align::None) continue;
    auto* control = window.findChild<QWidget*>(FromUtf8(row.objectName));
    if (control == nullptr || control->parentWidget() == nullptr) continue;
    const QSize area = control->parentWidget()->size();
    if (row.align == Align::Bottom) {
      control->setGeometry(0, area.height() - row.geometry.height, area.width(),
                           row.geometry.height);
      continue;
    }
    int bottom = 0;  // what the parent's Bottom controls take
    for (const ControlRow& sibling : kControls) {
      if (sibling.parent == row.parent && sibling.align == Align::Bottom) {
        bottom += sibling.geometry.height;
      }
    }
    control->setGeometry(0, 0, area.width(), std::max(0, area.height() - bottom));
  }
}

}  // namespace gw::app
