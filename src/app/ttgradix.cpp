#include "ttgradix.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QScopedValueRollback>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "application.h"
#include "busy_scope.h"
#include "handler_guard.h"
#include "message_boxes.h"
#include "paint_box.h"

namespace gw::app {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Keypad keys count as plain keys: Up on the number pad steps like Up.
bool Unmodified(const QKeyEvent* event) {
  return (event->modifiers() | Qt::KeypadModifier) == Qt::KeypadModifier;
}

// Enter clicks the button while it has the focus, as on any push button; the window has no
// default button, so elsewhere Enter does nothing.
class PushButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && Unmodified(event)) {
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

QFont TableFont(FontSize size) {
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(size == FontSize::V16 ? 16 : 13);
  return font;
}

}  // namespace

// The program's wiring: each event runs its handler.
class Ttgradix::ProgramRouter final : public WindowEvents {
 public:
  explicit ProgramRouter(Ttgradix& window) : window_(window) {}

  void FieldChanged(Field f) override { window_.model_.taenderung(f); }
  void ScaleListChanged() override { window_.model_.Combobox1Change(); }
  void CheckBoxClicked() override { window_.model_.CheckBox1Click(); }
  void ButtonClicked() override { window_.Button1Click(); }
  void Activated() override { window_.model_.FormActivate(); }
  void PaintRequested() override { window_.model_.PaintboxPaint(); }

 private:
  Ttgradix& window_;
};

Ttgradix::Ttgradix(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint),
      model_(*this),
      router_(std::make_unique<ProgramRouter>(*this)),
      sink_(router_.get()) {
  setObjectName(QStringLiteral("tgradix"));
  setWindowTitle(FromUtf8(kTitle));
  setWindowIcon(ProgramIcon());
  setFixedSize(kClientWidth, kClientHeight);
  BuildControls();
  // The first tab stop has the focus when the window comes up.
  list_->setFocus(Qt::OtherFocusReason);
}

Ttgradix::~Ttgradix() {
  // The controls go first, while everything their signals reach still exists.
  sink_ = nullptr;
  delete clientPanel_;
}

WindowEvents& Ttgradix::ProgramEvents() {
  return *router_;
}

void Ttgradix::BuildControls() {
  std::map<std::string_view, QWidget*> built;
  for (const ControlRow& row : kControls) {
    QWidget* parent = row.parent.empty() ? this : built.at(row.parent);
    built[row.name] = CreateControl(row, parent);
  }
  for (const ControlRow& row : kControls) {
    QWidget* control = built.at(row.name);
    if (!row.partner.empty()) {
      if (auto* label = qobject_cast<QLabel*>(control)) label->setBuddy(built.at(row.partner));
    }
    WireControl(row, control);
  }
  SetTabOrder();
}

QWidget* Ttgradix::CreateControl(const ControlRow& row, QWidget* parent) {
  QWidget* control = nullptr;
  const QString text = FromUtf8(row.text);
  switch (row.kind) {
    case ControlKind::Panel:
      control = new QWidget(parent);
      control->setAutoFillBackground(true);
      if (row.parent.empty()) clientPanel_ = control;
      break;
    case ControlKind::PaintBox:
      paintbox_ = new PaintBox(parent);
      paintbox_->SetSceneSource([this]() -> const QImage& { return Scene(); });
      paintbox_->SetSceneCopied([this] { scene_ = QImage(); });
      control = paintbox_;
      break;
    case ControlKind::Label: {
      auto* label = new QLabel(parent);
      label->setTextFormat(Qt::PlainText);
      label->setText(text);
      control = label;
      break;
    }
    case ControlKind::Picture:
      // Holds the gauge picture for the drawing; it lies outside its panel and never shows.
      control = new QLabel(parent);
      control->hide();
      break;
    case ControlKind::ComboBox:
      list_ = new QComboBox(parent);
      BuildScaleList(list_);
      control = list_;
      break;
    case ControlKind::CheckBox:
      checkBox_ = new QCheckBox(text, parent);
      control = checkBox_;
      break;
    case ControlKind::Field: {
      auto* field = new QLineEdit(text, parent);
      if (const auto f = FieldNamed(row.name)) {
        fields_.at(static_cast<std::size_t>(ToIndex(*f))) = field;
        if (*f == Field::Edit4) field->setMaxLength(kSymbolMaxLength);
      }
      control = field;
      break;
    }
    case ControlKind::Spin:
      control = new SpinButtons(parent, FromUtf8(row.access));
      break;
    case ControlKind::Button:
      control = new PushButton(text, parent);
      break;
  }

  control->setObjectName(FromUtf8(row.name));
  if (row.kind == ControlKind::Label) {
    control->move(row.geometry.left, row.geometry.top);  // a label fits its text
  } else {
    control->setGeometry(row.geometry.left, row.geometry.top, row.geometry.width,
                         row.geometry.height);
  }
  if (row.font != FontSize::Inherited) control->setFont(TableFont(row.font));
  if (row.kind == ControlKind::Label) control->adjustSize();
  if (row.background != kNoColor || row.black) {
    QPalette palette = control->palette();
    if (row.background != kNoColor) palette.setColor(QPalette::Window, QColor(row.background));
    if (row.black) {
      for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, Qt::black);
      }
    }
    control->setPalette(palette);
  }
  if (row.kind != ControlKind::Spin && !row.access.empty()) {
    control->setAccessibleName(FromUtf8(row.access));
    // Screen readers on Linux take a combo box's text as its name; its text part carries the
    // name of what is chosen there.
    if (control == list_) list_->lineEdit()->setAccessibleName(FromUtf8(row.access));
  }
  if (row.tabOrder < 0) control->setFocusPolicy(Qt::NoFocus);
  return control;
}

void Ttgradix::BuildScaleList(QComboBox* list) {
  // Our own line edit, so that our reaction to the end of an edit is connected before the
  // combo box's own: Qt selects an entry whose text was typed exactly when the edit ends
  // (Enter, focus leaving), and that is no pick by the user.
  auto* edit = new QLineEdit(list);
  connect(edit, &QLineEdit::editingFinished, this, [this] { finishingListEdit_ = true; });
  list->setLineEdit(edit);
  connect(edit, &QLineEdit::editingFinished, this, [this] { finishingListEdit_ = false; });

  list->setCompleter(nullptr);
  list->setInsertPolicy(QComboBox::NoInsert);
  list->setMaxVisibleItems(8);
  for (const FixedScale& scale : kFixedScales) list->addItem(FromUtf8(scale.listText));
  // Qt selects the first entry added to an empty list; the window starts with none selected.
  list->setCurrentIndex(-1);
}

void Ttgradix::WireControl(const ControlRow& row, QWidget* control) {
  switch (row.wiring) {
    case Wiring::None:
      break;
    case Wiring::FieldChange: {
      const Field f = *FieldNamed(row.name);
      // textChanged covers every kind of user edit (typing, cut, paste, undo, drop); a program
      // write raises its event itself once the text is in place.
      connect(FieldWidget(f), &QLineEdit::textChanged, this, [this, f] {
        if (writingField_) return;
        Dispatch([f](WindowEvents& events) { events.FieldChanged(f); });
      });
      break;
    }
    case Wiring::ScaleListChange:
      connect(list_->lineEdit(), &QLineEdit::textEdited, this, [this] {
        itemIndex_ = -1;
        Dispatch([](WindowEvents& events) { events.ScaleListChanged(); });
      });
      connect(list_, &QComboBox::activated, this, [this](int index) {
        if (finishingListEdit_) return;
        itemIndex_ = index;
        Dispatch([](WindowEvents& events) { events.ScaleListChanged(); });
      });
      break;
    case Wiring::CheckBoxClick:
      connect(checkBox_, &QCheckBox::clicked, this,
              [this] { Dispatch([](WindowEvents& events) { events.CheckBoxClicked(); }); });
      break;
    case Wiring::ButtonClick:
      connect(static_cast<QPushButton*>(control), &QPushButton::clicked, this,
              [this] { Dispatch([](WindowEvents& events) { events.ButtonClicked(); }); });
      break;
    case Wiring::Paint:
      paintbox_->SetPaintHandler([this] {
        RunFormActivateOnce();
        Dispatch([](WindowEvents& events) { events.PaintRequested(); });
      });
      break;
  }

  if (row.kind == ControlKind::Spin) {
    const Spin s = *SpinNamed(row.name);
    // The table's associate and the model's idea of the bound field must be the same.
    Q_ASSERT(FieldNamed(row.partner) == BoundField(s));
    connect(static_cast<SpinButtons*>(control), &SpinButtons::stepRequested, this,
            [this, s](StepDirection direction) { UserStep(s, direction); });
    FieldWidget(BoundField(s))->installEventFilter(this);
  }
}

void Ttgradix::SetTabOrder() {
  std::vector<std::pair<int, QWidget*>> stops;
  for (const ControlRow& row : kControls) {
    if (row.tabOrder >= 0) {
      stops.emplace_back(row.tabOrder, findChild<QWidget*>(FromUtf8(row.name)));
    }
  }
  std::sort(stops.begin(), stops.end());
  for (std::size_t i = 1; i < stops.size(); ++i) {
    setTabOrder(stops[i - 1].second, stops[i].second);
  }
}

template <typename Call>
void Ttgradix::Dispatch(Call&& call) {
  if (sink_ == nullptr) return;
  WindowEvents& sink = *sink_;
  RunGuarded([&] { call(sink); }, [this](std::string_view message) { ReportError(message); });
}

void Ttgradix::ReportError(std::string_view message) {
  if (paintbox_->InPlatformPaint()) {
    // A modal box must not run its event loop inside a paint event: show it right after.
    QMetaObject::invokeMethod(
        this, [this, text = std::string(message)] { ShowErrorBox(this, text); },
        Qt::QueuedConnection);
    return;
  }
  ShowErrorBox(this, message);
}

void Ttgradix::RunFormActivateOnce() {
  if (activated_) return;
  activated_ = true;
  Dispatch([](WindowEvents& events) { events.Activated(); });
}

void Ttgradix::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  RunFormActivateOnce();
}

void Ttgradix::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) RunFormActivateOnce();
}

bool Ttgradix::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (Unmodified(key) && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
      for (int i = 0; i < kSpinCount; ++i) {
        const auto s = static_cast<Spin>(i);
        if (watched == FieldWidget(BoundField(s))) {
          UserStep(s, key->key() == Qt::Key_Up ? StepDirection::Up : StepDirection::Down);
          return true;
        }
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void Ttgradix::UserStep(Spin s, StepDirection direction) {
  const Field f = BoundField(s);
  const SpinStep step = StepFrom(SpinAt(s), Text(f), direction);
  SpinAt(s).position = step.position;
  if (step.write) SetText(f, std::to_string(*step.write));
}

QLineEdit* Ttgradix::FieldWidget(Field f) const {
  return fields_.at(static_cast<std::size_t>(ToIndex(f)));
}

SpinSettings& Ttgradix::SpinAt(Spin s) {
  return spins_.at(static_cast<std::size_t>(ToIndex(s)));
}

SpinSettings Ttgradix::SpinState(Spin s) const {
  return spins_.at(static_cast<std::size_t>(ToIndex(s)));
}

std::string Ttgradix::Text(Field f) const {
  return FieldWidget(f)->text().toStdString();
}

void Ttgradix::SetText(Field f, std::string_view text) {
  QLineEdit* field = FieldWidget(f);
  if (field->text().toStdString() == text) return;
  {
    const QScopedValueRollback writing(writingField_, true);
    field->setText(FromUtf8(text));
  }
  if (f == Field::Edit5 || f == Field::Edit6 || f == Field::Edit7) {
    Dispatch([f](WindowEvents& events) { events.FieldChanged(f); });
  }
}

void Ttgradix::SetSpinMin(Spin s, std::int16_t min) {
  SpinAt(s).min = min;
}

void Ttgradix::SetSpinMax(Spin s, std::int16_t max) {
  SpinAt(s).max = max;
}

void Ttgradix::SetSpinPosition(Spin s, std::int16_t position) {
  SpinSettings& spin = SpinAt(s);
  spin.position = ClampIntoRange(spin, position);
  SetText(BoundField(s), std::to_string(spin.position));
}

void Ttgradix::ShowListText(const QString& typed) {
  // QComboBox rewrites its text whenever the entry under its own current index changes; the
  // window shows the selected entry, or with none selected what the user typed.
  const QString shown = itemIndex_ >= 0 ? list_->itemText(itemIndex_) : typed;
  if (list_->lineEdit()->text() != shown) list_->lineEdit()->setText(shown);
}

void Ttgradix::SetItemIndex(int i) {
  if (i == itemIndex_) return;
  const QString typed = list_->lineEdit()->text();
  if (i >= 0 && i < list_->count()) {
    itemIndex_ = i;
    list_->setCurrentIndex(i);
  } else {
    itemIndex_ = -1;
  }
  ShowListText(typed);
}

int Ttgradix::ItemCount() const {
  return list_->count();
}

void Ttgradix::AppendItem(std::string_view text) {
  const QString typed = list_->lineEdit()->text();
  list_->addItem(FromUtf8(text));
  ShowListText(typed);
}

void Ttgradix::SetItemText(int i, std::string_view text) {
  const QString typed = list_->lineEdit()->text();
  list_->setItemText(i, FromUtf8(text));
  ShowListText(typed);
}

void Ttgradix::DeleteItem(int i) {
  if (i < 0 || i >= list_->count()) return;
  const QString typed = list_->lineEdit()->text();
  list_->removeItem(i);
  if (i == itemIndex_) {
    itemIndex_ = -1;
  } else if (i < itemIndex_) {
    --itemIndex_;
  }
  ShowListText(typed);
}

bool Ttgradix::Checked() const {
  return checkBox_->isChecked();
}

void Ttgradix::ShowMessage(std::string_view text) {
  ShowMessageBox(this, FromUtf8(text));
}

void Ttgradix::ComposeScene() {
  composedInput_ = gauge::MakeSceneInput(model_.State(), itemIndex_);
  composedSize_ = paintbox_->size();
  gauge::RenderScene(*composedInput_, composedSize_, scene_);
}

const QImage& Ttgradix::Scene() const {
  // The drawing is a function of its input and size alone, so drawing again gives the same
  // pixels as the composition did.
  if (scene_.isNull() && composedInput_) gauge::RenderScene(*composedInput_, composedSize_, scene_);
  return scene_;
}

void Ttgradix::PresentScene() {
  paintbox_->Present();
}

void Ttgradix::Button1Click() {
  const BusyScope busy;
  weather::Button1Click(*this, weatherOptions_);
}

}  // namespace gw::app
