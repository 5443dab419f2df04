// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "in_memory_window.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "model/scales.h"

namespace gw::testing {
namespace {

// A spin step starts from the field's number when the field holds a plain whole number
// inside the range, else from the spin position.
std::optional<std::int32_t> PlainWholeNumber(std::string_view text) {
  std::int32_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, value);
  // from_chars stops at the first character that does not fit, so "12a" leaves end before last,
  // and a number beyond 32 bits returns an error. A leading space, "+" or "$" is refused as well.
  if (text.empty() || error != std::errc{} || end != last) return std::nullopt;
  return value;
}

}  // namespace

// Fills the members directly instead of through the setters, so building a window logs nothing and
// raises no event. The casts need both enums to count up from 0 in the order of the arrays.
InMemoryWindow::InMemoryWindow() {
  for (std::size_t i = 0; i < text_.size(); ++i) text_.at(i) = InitialText(static_cast<Field>(i));
  for (std::size_t i = 0; i < spin_.size(); ++i) spin_.at(i) = InitialSpin(static_cast<Spin>(i));
  for (const FixedScale& scale : kFixedScales) items_.emplace_back(scale.listText);
}

int InMemoryWindow::Count(std::string_view entry) const {
  return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

std::string InMemoryWindow::Text(Field f) const {
  return text_.at(ToIndex(f));
}

// The change event runs inside this call: the sink may write other fields before it returns. Text
// and log entry are therefore in place first, and the log shows nested writes in their true order.
void InMemoryWindow::SetText(Field f, std::string_view text) {
  std::string& current = text_.at(ToIndex(f));
  if (current == text) return;
  current = text;
  log.push_back(FieldName(f) + "=" + current);
  RaiseFieldChanged(f);
}

void InMemoryWindow::RaiseFieldChanged(Field f) {
  if (!RaisesChange(f)) return;
  log.push_back("change " + FieldName(f));
  if (events_ != nullptr) events_->FieldChanged(f);
}

// Leaves position and field alone, even if the position now lies outside; the next
// SetSpinPosition() holds it to the new range.
void InMemoryWindow::SetSpinMin(Spin s, std::int16_t min) {
  spin_.at(ToIndex(s)).min = min;
  log.push_back(SpinName(s) + ".min=" + std::to_string(min));
}

void InMemoryWindow::SetSpinMax(Spin s, std::int16_t max) {
  spin_.at(ToIndex(s)).max = max;
  log.push_back(SpinName(s) + ".max=" + std::to_string(max));
}

// Logs and writes the held position, not the requested one: 216 in the range -30..212 gives 212 in
// both spin and field.
void InMemoryWindow::SetSpinPosition(Spin s, std::int16_t position) {
  SpinSettings& spin = spin_.at(ToIndex(s));
  spin.position = static_cast<std::int16_t>(Hold(position, spin.Bounds()));
  log.push_back(SpinName(s) + ".position=" + std::to_string(spin.position));
  SetText(BoundField(s), std::to_string(spin.position));
}

// A selection by the program raises no list event, unlike UserSelectItem(). An index outside the
// list becomes -1 and leaves the list text as it was.
void InMemoryWindow::SetItemIndex(int i) {
  if (i == index_) return;
  index_ = (i >= 0 && i < ItemCount()) ? i : -1;
  if (index_ >= 0) listText_ = items_.at(static_cast<std::size_t>(index_));
  log.push_back("index=" + std::to_string(index_));
}

void InMemoryWindow::AppendItem(std::string_view text) {
  items_.emplace_back(text);
  log.push_back("append=" + std::string(text));
}

void InMemoryWindow::SetItemText(int i, std::string_view text) {
  items_.at(static_cast<std::size_t>(i)) = text;
  if (i == index_) listText_ = text;
  log.push_back("item" + std::to_string(i) + "=" + std::string(text));
}

// i must name an existing item. Deleting the selected one leaves no selection; deleting one before
// it moves the index down, so with index 3 and i 1 it becomes 2 and still names the same item.
void InMemoryWindow::DeleteItem(int i) {
  items_.erase(items_.begin() + i);
  if (i == index_) index_ = -1;
  if (i < index_) --index_;
  log.push_back("delete=" + std::to_string(i));
}

void InMemoryWindow::ShowMessage(std::string_view text) {
  messages_.emplace_back(text);
  log.push_back("message=" + std::string(text));
}

// Logs before the hook runs, so a redraw that throws is counted as well.
void InMemoryWindow::ComposeScene() {
  log.emplace_back("compose");
  if (onCompose) onCompose();
}

void InMemoryWindow::PresentScene() {
  log.emplace_back("present");
}

void InMemoryWindow::UserReplaceText(Field f, std::string_view text) {
  SetText(f, text);
}

void InMemoryWindow::UserSpinClick(Spin s, StepDirection d) {
  SpinSettings& spin = spin_.at(ToIndex(s));
  const Range bounds = spin.Bounds();
  std::int32_t start = spin.position;
  if (const auto typed = PlainWholeNumber(Text(BoundField(s)));
      typed && *typed >= bounds.low && *typed <= bounds.high) {
    start = *typed;
  }
  // Up means toward max, which lowers the value on a reversed range: with min 132 and max 0, 50
  // steps to 49.
  const int towardMax = spin.max >= spin.min ? 1 : -1;
  const std::int32_t step = d == StepDirection::Up ? towardMax : -towardMax;
  const auto next = static_cast<std::int16_t>(Hold(start + step, bounds));
  // The step starts where the field stands, so the position follows the field even at an end.
  spin.position = next;
  // At an end the held step equals the start, so no text is written and no event raised.
  if (next == start) return;
  SetText(BoundField(s), std::to_string(next));
}

// Raises the event even if the item is already selected.
void InMemoryWindow::UserSelectItem(int i) {
  index_ = i;
  listText_ = items_.at(static_cast<std::size_t>(i));
  log.push_back("index=" + std::to_string(i));
  if (events_ != nullptr) events_->ScaleListChanged();
}

void InMemoryWindow::UserTypeInList(std::string_view text) {
  index_ = -1;
  listText_ = text;
  if (events_ != nullptr) events_->ScaleListChanged();
}

// The new state is set before the event, so a handler that asks for it sees the box as it is after
// the click.
void InMemoryWindow::UserToggleCheckBox() {
  checked_ = !checked_;
  if (events_ != nullptr) events_->CheckBoxToggled();
}

SpinSettings InMemoryWindow::SpinState(Spin s) const {
  return spin_.at(ToIndex(s));
}

std::string InMemoryWindow::ItemText(int i) const {
  return items_.at(static_cast<std::size_t>(i));
}

}  // namespace gw::testing
