// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Which connection makes room for a new one: beyond a client's share its own that has waited
// longest, at the total whoever's has waited longest, never one busy with an answer; and the
// counts as connections end, including one closed to make room, which counts until it has ended.
#include <gtest/gtest.h>

#include <boost/asio/ip/address.hpp>
#include <list>
#include <string>

#include "wetterdienst/admission.h"

namespace gw::wetterdienst {
namespace {

using Kind = Admission::Verdict::Kind;

ClientKey Key(const std::string& address) {
  return ClientOf(boost::asio::ip::make_address(address)).key;
}

const ClientKey kA = Key("192.0.2.1");
const ClientKey kB = Key("192.0.2.2");
const ClientKey kC = Key("2001:db8::1");

// Open connections, as the server holds them (a slot never moves).
class Connections {
 public:
  explicit Connections(Admission::Limits limits) : admission(limits) {}

  AdmissionSlot& Open(const ClientKey& client) {
    AdmissionSlot& slot = slots_.emplace_back(client);
    admission.Opened(slot);
    return slot;
  }
  void Close(AdmissionSlot& slot) {
    admission.Closed(slot);
    slots_.remove_if([&slot](const AdmissionSlot& other) { return &other == &slot; });
  }

  Admission admission;

 private:
  std::list<AdmissionSlot> slots_;
};

TEST(Admission, BeyondItsShareAClientsOwnLongestWaitingMakesRoom) {
  Connections open({.total = 10, .perClient = 2});
  AdmissionSlot& other = open.Open(kB);
  open.Open(kA);  // busy with an answer
  AdmissionSlot& idle = open.Open(kA);
  open.admission.BeginWaiting(other);  // waited longest, but another client's
  open.admission.BeginWaiting(idle);
  const Admission::Verdict verdict = open.admission.Consider(kA);
  EXPECT_EQ(verdict.kind, Kind::kAdmit);
  EXPECT_EQ(verdict.evict, &idle);

  open.admission.EndWaiting(idle);  // busy with a request again: it stays
  EXPECT_EQ(open.admission.Consider(kA).kind, Kind::kRefuse);
  EXPECT_EQ(open.admission.Consider(kB).evict, nullptr);  // under its share and the total
  EXPECT_TRUE(open.admission.Room());
}

TEST(Admission, AtTheTotalTheLongestWaitingOfAnyClientMakesRoom) {
  Connections open({.total = 3, .perClient = 3});
  AdmissionSlot& first = open.Open(kA);
  AdmissionSlot& second = open.Open(kB);
  open.Open(kB);
  EXPECT_TRUE(open.admission.Full());
  EXPECT_FALSE(open.admission.Room());
  EXPECT_EQ(open.admission.Consider(kC).kind, Kind::kNoRoom);

  open.admission.BeginWaiting(second);
  open.admission.BeginWaiting(first);
  open.admission.BeginWaiting(second);  // waiting still: keeps its place before `first`
  EXPECT_TRUE(open.admission.Room());
  EXPECT_EQ(open.admission.Consider(kC).evict, &second);

  // Waiting anew after a request puts it behind the others.
  open.admission.EndWaiting(second);
  open.admission.BeginWaiting(second);
  EXPECT_EQ(open.admission.Consider(kC).evict, &first);
}

TEST(Admission, AConnectionCountsUntilItHasEnded) {
  Connections open({.total = 2, .perClient = 2});
  AdmissionSlot& evicted = open.Open(kA);
  open.admission.BeginWaiting(evicted);
  open.Open(kA);
  ASSERT_EQ(open.admission.Consider(kA).evict, &evicted);

  // Closed to make room but not ended yet: no longer a candidate, still counted.
  open.admission.EndWaiting(evicted);
  AdmissionSlot& fresh = open.Open(kA);
  EXPECT_EQ(open.admission.Open(), 3U);
  EXPECT_EQ(open.admission.OpenOf(kA), 3U);
  EXPECT_EQ(open.admission.Consider(kB).kind, Kind::kNoRoom);

  open.Close(evicted);
  EXPECT_EQ(open.admission.OpenOf(kA), 2U);
  EXPECT_EQ(open.admission.Consider(kB).kind, Kind::kNoRoom);

  // A connection that ends while it waits leaves the waiting list with it.
  open.admission.BeginWaiting(fresh);
  open.Close(fresh);
  EXPECT_EQ(open.admission.WaitingCount(), 0U);
  EXPECT_EQ(open.admission.Consider(kB).kind, Kind::kAdmit);
  EXPECT_EQ(open.admission.Consider(kB).evict, nullptr);
  EXPECT_EQ(open.admission.OpenOf(kB), 0U);
}

}  // namespace
}  // namespace gw::wetterdienst
