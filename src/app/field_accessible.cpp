// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "field_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "spin_control.h"

namespace gw::app {
namespace {

// The selection a field had when the focus last left it, with its text then.
struct Kept {
  int start = 0;
  int end = 0;
  QString text;
};

struct Registered {
  QPointer<SpinButtons> spin;
  Kept kept;
};

// The fields that take our interface, with their facts; each leaves when it is destroyed.
std::unordered_map<const QObject*, Registered>& Fields() {
  static std::unordered_map<const QObject*, Registered> fields;
  return fields;
}

// The field's number when its text is a plain whole number ("-5", "31"), else the arrows'
// position, which the next step starts from.
int CurrentNumber(const QLineEdit& field, const SpinButtons& spin) {
  bool ok = false;
  const int typed = field.text().toInt(&ok);
  return ok ? typed : spin.Settings().position;
}

class FieldAccessible final : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface,
                              public QAccessibleValueInterface {
 public:
  FieldAccessible(QLineEdit* field, const Registered& facts)
      : QAccessibleWidget(field, facts.spin ? QAccessible::SpinBox : QAccessible::EditableText),
        facts_(facts) {}

  // --- QAccessibleInterface -------------------------------------------------------------------

  [[nodiscard]] QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Normal() ? Field()->text() : QString();
    return QAccessibleWidget::text(t);
  }

  void setText(QAccessible::Text t, const QString& text) override {
    if (t != QAccessible::Value) {
      QAccessibleWidget::setText(t, text);
      return;
    }
    if (!Field()->isReadOnly()) Field()->setText(text);
  }

  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    const QLineEdit* field = Field();
    state.readOnly = field->isReadOnly();
    state.editable = !field->isReadOnly();
    state.passwordEdit = !Normal();
    state.selectableText = true;
    if (field->contextMenuPolicy() != Qt::NoContextMenu &&
        field->contextMenuPolicy() != Qt::PreventContextMenu) {
      state.hasPopup = true;
    }
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    switch (t) {
      case QAccessible::TextInterface:
        return static_cast<QAccessibleTextInterface*>(this);
      case QAccessible::EditableTextInterface:
        return static_cast<QAccessibleEditableTextInterface*>(this);
      case QAccessible::ValueInterface:
        if (facts_.spin) return static_cast<QAccessibleValueInterface*>(this);
        break;
      default:
        break;
    }
    return QAccessibleWidget::interface_cast(t);
  }

  // --- QAccessibleTextInterface ---------------------------------------------------------------

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0) return;
    const auto [start, end] = Selected();
    *startOffset = start;
    *endOffset = end;
  }
  [[nodiscard]] int selectionCount() const override {
    const auto [start, end] = Selected();
    return end > start ? 1 : 0;
  }
  void addSelection(int startOffset, int endOffset) override {
    setSelection(0, startOffset, endOffset);
  }
  void removeSelection(int selectionIndex) override {
    if (selectionIndex == 0) Field()->deselect();
  }
  void setSelection(int selectionIndex, int startOffset, int endOffset) override {
    if (selectionIndex == 0) Field()->setSelection(startOffset, endOffset - startOffset);
  }

  [[nodiscard]] int cursorPosition() const override { return Field()->cursorPosition(); }
  void setCursorPosition(int position) override { Field()->setCursorPosition(position); }

  [[nodiscard]] QString text(int startOffset, int endOffset) const override {
    if (startOffset > endOffset || !Normal()) return {};
    return Field()->text().mid(startOffset, endOffset - startOffset);
  }
  [[nodiscard]] int characterCount() const override {
    return static_cast<int>(Field()->text().size());
  }

  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                           int* endOffset) const override {
    if (!Normal()) return Hidden(startOffset, endOffset);
    return QAccessibleTextInterface::textBeforeOffset(AtCursor(offset), boundaryType, startOffset,
                                                      endOffset);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                          int* endOffset) const override {
    if (!Normal()) return Hidden(startOffset, endOffset);
    return QAccessibleTextInterface::textAfterOffset(AtCursor(offset), boundaryType, startOffset,
                                                     endOffset);
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override {
    if (!Normal()) return Hidden(startOffset, endOffset);
    return QAccessibleTextInterface::textAtOffset(AtCursor(offset), boundaryType, startOffset,
                                                  endOffset);
  }

  // The field has no formatting of its own: its whole text is one run, whatever the offset.
  // Qt's line edit answers with the empty run (offset, offset), from which a screen reader that
  // joins the runs of a line loses the text between them.
  QString attributes(int /*offset*/, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
  }

  // From the cursor's rectangle, which the input method query gives, and the advance of the
  // text before each offset: both lie on the field's one line under the same scrolling.
  [[nodiscard]] QRect characterRect(int offset) const override {
    const QLineEdit* field = Field();
    const QString character = text(offset, offset + 1);
    if (character.isEmpty()) return {};
    const QFontMetrics metrics(field->font());
    const QString all = field->text();
    const QRect cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int x = cursor.x() + metrics.horizontalAdvance(all.left(offset)) -
                  metrics.horizontalAdvance(all.left(field->cursorPosition()));
    const QRect local(x, cursor.y(), metrics.horizontalAdvance(character), metrics.height());
    return {field->mapToGlobal(local.topLeft()), local.size()};
  }
  [[nodiscard]] int offsetAtPoint(const QPoint& point) const override {
    return Field()->cursorPositionAt(Field()->mapFromGlobal(point));
  }
  void scrollToSubstring(int startIndex, int endIndex) override {
    Field()->setCursorPosition(endIndex);
    Field()->setCursorPosition(startIndex);
  }

  // --- QAccessibleEditableTextInterface -------------------------------------------------------

  void deleteText(int startOffset, int endOffset) override {
    Field()->setText(Field()->text().remove(startOffset, endOffset - startOffset));
  }
  void insertText(int offset, const QString& text) override {
    Field()->setText(Field()->text().insert(offset, text));
  }
  void replaceText(int startOffset, int endOffset, const QString& text) override {
    Field()->setText(Field()->text().replace(startOffset, endOffset - startOffset, text));
  }

  // --- QAccessibleValueInterface --------------------------------------------------------------

  [[nodiscard]] QVariant currentValue() const override {
    return facts_.spin ? CurrentNumber(*Field(), *facts_.spin) : 0;
  }
  void setCurrentValue(const QVariant& value) override {
    if (!Field()->isReadOnly()) Field()->setText(QString::number(value.toInt()));
  }
  [[nodiscard]] QVariant maximumValue() const override {
    return facts_.spin ? facts_.spin->Settings().Bounds().high : 0;
  }
  [[nodiscard]] QVariant minimumValue() const override {
    return facts_.spin ? facts_.spin->Settings().Bounds().low : 0;
  }
  [[nodiscard]] QVariant minimumStepSize() const override { return 1; }

 private:
  [[nodiscard]] QLineEdit* Field() const { return static_cast<QLineEdit*>(widget()); }
  // Qt's line edit drops its selection when the focus leaves; a Windows edit control keeps it,
  // unseen, and so does the field for a screen reader, until its text changes. Orca asks the
  // field it leaves for its selection when a click moves into another text, and said "Text ist
  // nicht mehr ausgewählt." instead of that text.
  [[nodiscard]] std::pair<int, int> Selected() const {
    const QLineEdit* field = Field();
    if (field->hasSelectedText()) return {field->selectionStart(), field->selectionEnd()};
    if (field->hasFocus()) return {0, 0};
    const auto found = Fields().find(field);
    if (found == Fields().end() || found->second.kept.text != field->text()) return {0, 0};
    return {found->second.kept.start, found->second.kept.end};
  }
  [[nodiscard]] bool Normal() const { return Field()->echoMode() == QLineEdit::Normal; }
  // -2 stands for the cursor's offset.
  [[nodiscard]] int AtCursor(int offset) const { return offset == -2 ? cursorPosition() : offset; }
  static QString Hidden(int* startOffset, int* endOffset) {
    *startOffset = *endOffset = -1;
    return {};
  }

  Registered facts_;
};

// The field whose selection changes go unreported while a SelectionUnreported lives.
const QObject* unreportedSelection = nullptr;
QAccessible::UpdateHandler handlerBefore = nullptr;

void ReportAllButTheSelection(QAccessibleEvent* event) {
  if (event->type() == QAccessible::TextSelectionChanged &&
      event->object() == unreportedSelection) {
    return;
  }
  if (handlerBefore != nullptr) {
    handlerBefore(event);
    return;
  }
  // On to the platform's bridge, Qt's own way. Nothing done under the filter (a selection, a
  // focus leaving) changes an item model, whose report Qt would apply to its table twice.
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(ReportAllButTheSelection);
}

std::unordered_set<const QObject*>& Notices() {
  static std::unordered_set<const QObject*> notices;
  return notices;
}

// A notification whose name is its text.
class NoticeAccessible final : public QAccessibleWidget {
 public:
  explicit NoticeAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Notification) {}

  [[nodiscard]] QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
    return QAccessibleWidget::text(t);
  }
};

// The notice's wait for the keys to rest, a child of the notice.
constexpr const char* kNoticeWait = "gw_notice_wait";

QAccessibleInterface* FieldFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("QLabel") && Notices().contains(object)) {
    return new NoticeAccessible(static_cast<QLabel*>(object));
  }
  if (className != QLatin1String("QLineEdit")) return nullptr;
  const auto found = Fields().find(object);
  if (found == Fields().end()) return nullptr;
  return new FieldAccessible(static_cast<QLineEdit*>(object), found->second);
}

// Qt's line edit selects its text when Tab, Backtab or a shortcut brings the focus, before Qt
// reports the focus; with a screen reader listening the field takes that focus as an ordinary
// one, and selects right after the report, so that the reader meets the field first. The
// selection it drops as the focus leaves goes unreported.
class SelectAfterFocusReport final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool focus = event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut;
    // A field being destroyed is a mere QWidget by the time Qt takes its focus away: none here.
    auto* field = focus && QAccessible::isActive() ? qobject_cast<QLineEdit*>(watched) : nullptr;
    if (field == nullptr) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
      if (leaving_) return QObject::eventFilter(watched, event);
      // Qt's line edit drops its selection as the focus leaves.
      const SelectionUnreported unreported(*field);
      leaving_ = true;
      QCoreApplication::sendEvent(field, event);
      leaving_ = false;
      return true;
    }
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
        reason != Qt::ShortcutFocusReason) {
      return QObject::eventFilter(watched, event);
    }
    QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(field, &plain);
    if (!field->hasSelectedText()) SelectAllOnFocus(*field);
    return true;
  }

 private:
  bool leaving_ = false;  // the focus-out handed on to the field
};

void ReportValue(QLineEdit& field, const SpinButtons& spin) {
  if (!QAccessible::isActive()) return;
  QAccessibleValueChangeEvent event(&field, CurrentNumber(field, spin));
  QAccessible::updateAccessibility(&event);
}

void InstallFactory() {
  static const bool installed = [] {
    QAccessible::installFactory(FieldFactory);
    return true;
  }();
  (void)installed;
}

// Qt may have made its own interface for the widget already (a line edit announces its first
// text while accessibility is on); the next query makes ours.
template <typename Ours>
void DropQtsInterface(QWidget& widget) {
  QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&widget);
  if (made != nullptr && dynamic_cast<Ours*>(made) == nullptr) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  }
}

}  // namespace

SelectionUnreported::SelectionUnreported(const QLineEdit& field) : before_(unreportedSelection) {
  unreportedSelection = &field;
  if (before_ == nullptr)
    handlerBefore = QAccessible::installUpdateHandler(ReportAllButTheSelection);
}

SelectionUnreported::~SelectionUnreported() {
  unreportedSelection = before_;
  if (before_ == nullptr) QAccessible::installUpdateHandler(handlerBefore);
}

void MakeNotice(QLabel& label) {
  InstallFactory();
  Notices().insert(&label);
  QObject::connect(&label, &QObject::destroyed,
                   [object = static_cast<const QObject*>(&label)] { Notices().erase(object); });
  DropQtsInterface<NoticeAccessible>(label);
  auto* wait = new QTimer(&label);
  wait->setObjectName(QLatin1String(kNoticeWait));
  wait->setSingleShot(true);
  QObject::connect(wait, &QTimer::timeout, &label, [&label] {
    // Shown and hidden before the event loop paints: Qt reports the showing, which Orca speaks.
    label.show();
    label.hide();
  });
}

void Announce(QLabel& notice, const QString& text) {
  if (!QAccessible::isActive()) return;
  // Orca reads a notification's text when it comes to the report of its showing, which waits
  // there behind the reports of the values typed or stepped: a notice shown for each key was
  // read with the latest text each time, twice then, the first time before the value it
  // follows. So the notice shows once the keys rest (as long as Qt tells two key presses from
  // one), with the latest text, after the reports of every value it follows.
  notice.setText(text);
  auto* wait = notice.findChild<QTimer*>(QLatin1String(kNoticeWait), Qt::FindDirectChildrenOnly);
  if (wait == nullptr) return;
  wait->start(QGuiApplication::styleHints()->keyboardInputInterval());
}

void MakeAccessible(QLineEdit& field, SpinButtons* spin) {
  InstallFactory();
  Fields()[&field] = Registered{spin, {}};
  QObject::connect(&field, &QObject::destroyed,
                   [object = static_cast<const QObject*>(&field)] { Fields().erase(object); });
  DropQtsInterface<FieldAccessible>(field);
  field.installEventFilter(new SelectAfterFocusReport(&field));
  QObject::connect(&field, &QLineEdit::selectionChanged, &field, [&field] {
    if (!field.hasFocus()) return;  // dropped as the focus leaves
    const bool any = field.hasSelectedText();
    Fields()[&field].kept = {any ? field.selectionStart() : 0, any ? field.selectionEnd() : 0,
                             field.text()};
  });
  if (spin != nullptr) {
    QObject::connect(&field, &QLineEdit::textChanged, spin,
                     [&field, spin] { ReportValue(field, *spin); });
  }
}

void SelectAllOnFocus(QLineEdit& field) {
  if (!QAccessible::isActive()) {
    field.selectAll();
    return;
  }
  // The selection is not reported: Orca reads it with the field, whose report it comes to after
  // this selection; the scale list it takes as a box without text, whose text's selection it
  // never asked for, and it read the list's text once more as selected by the user.
  QMetaObject::invokeMethod(
      &field,
      [&field] {
        if (!field.hasFocus()) return;
        const SelectionUnreported unreported(field);
        field.selectAll();
      },
      Qt::QueuedConnection);
}

}  // namespace gw::app
