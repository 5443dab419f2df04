// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/admission/admission.h"

namespace gw::wetterdienst {

Admission::Verdict Admission::Consider(const ClientKey& client) const {
  using Kind = Verdict::Kind;
  if (OpenOf(client) >= limits_.perClient) {
    // The client's own connection makes room: its new one matters more to it, and its share
    // stays its share. So a web page's connections, refused and lingering, never keep the
    // program (the same loopback client) out.
    AdmissionSlot* own = ToClose(&client);
    if (own == nullptr) return {Kind::kRefuse, nullptr};
    return {Kind::kAdmit, own};
  }
  if (!Full()) return {Kind::kAdmit, nullptr};
  if (waiting_.empty()) return {Kind::kNoRoom, nullptr};
  return {Kind::kAdmit, ToClose(nullptr)};
}

void Admission::Opened(const AdmissionSlot& slot) {
  ++open_;
  ++perClient_[slot.key_];
}

void Admission::Closed(AdmissionSlot& slot) {
  EndWaiting(slot);
  if (open_ > 0) --open_;
  if (const auto found = perClient_.find(slot.key_);
      found != perClient_.end() && --found->second == 0) {
    perClient_.erase(found);
  }
}

void Admission::BeginWaiting(AdmissionSlot& slot) {
  if (slot.waiting_) return;
  slot.waitingAt_ = slot.spare_.begin();
  waiting_.splice(waiting_.end(), slot.spare_, slot.waitingAt_);
  slot.waiting_ = true;
}

void Admission::EndWaiting(AdmissionSlot& slot) {
  if (!slot.waiting_) return;
  slot.spare_.splice(slot.spare_.end(), waiting_, slot.waitingAt_);
  slot.waiting_ = false;
}

std::size_t Admission::OpenOf(const ClientKey& client) const {
  const auto found = perClient_.find(client);
  return found == perClient_.end() ? 0 : found->second;
}

AdmissionSlot* Admission::ToClose(const ClientKey* own) const {
  // Lower ranks make room first; of the same rank, the one that has waited longest.
  const auto rank = [own](const AdmissionSlot& slot) {
    const int arrived = slot.RequestArrived() ? 2 : 0;
    return own != nullptr && !slot.Answered() ? arrived + 1 : arrived;
  };
  AdmissionSlot* chosen = nullptr;
  int chosenRank = 0;
  for (AdmissionSlot* slot : waiting_) {
    if (own != nullptr && slot->key_ != *own) continue;
    const int slotRank = rank(*slot);
    if (chosen == nullptr || slotRank < chosenRank) {
      chosen = slot;
      chosenRank = slotRank;
      if (slotRank == 0) break;
    }
  }
  return chosen;
}

}  // namespace gw::wetterdienst
