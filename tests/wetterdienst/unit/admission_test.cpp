// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Which connection makes room for a new one: beyond a client's share its own that has answered
// a request and waited longest, then its own that has waited longest; at the total whoever's has
// waited longest; one whose request has arrived only when no other waits; never one busy with an
// answer. And the counts as connections end, including one closed to make room, which counts
// until it has ended.
#include <gtest/gtest.h>

#include <boost/asio/ip/address.hpp>
#include <cstddef>
#include <list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "wetterdienst/admission/admission.h"

namespace gw::wetterdienst {
namespace {

using Kind = Admission::Verdict::Kind;

ClientKey Key(const std::string& address) {
  return ClientOf(boost::asio::ip::make_address(address)).key;
}

const ClientKey kA = Key("192.0.2.1");
const ClientKey kB = Key("192.0.2.2");
const ClientKey kC = Key("2001:db8::1");

// A connection that tells what a session would.
class Slot final : public AdmissionSlot {
 public:
  using AdmissionSlot::AdmissionSlot;
  [[nodiscard]] bool Answered() const override { return answered; }
  [[nodiscard]] bool RequestArrived() const override { return arrived; }

  bool answered = false;
  bool arrived = false;
};

// Open connections, as the server holds them (a slot never moves).
class Connections {
 public:
  explicit Connections(Admission::Limits limits) : admission(limits) {}

  Slot& Open(const ClientKey& client) {
    Slot& slot = slots_.emplace_back(client);
    admission.Opened(slot);
    return slot;
  }
  void Close(AdmissionSlot& slot) {
    admission.Closed(slot);
    slots_.remove_if([&slot](const Slot& other) { return &other == &slot; });
  }

  Admission admission;

 private:
  std::list<Slot> slots_;
};

// A connection of a case: its client and what it does; the waiting ones began waiting in the
// order given.
enum class State {
  kBusy,             // with an answer, or reading a request
  kNew,              // waiting for its first request
  kNewArrived,       // its first request has arrived, not read yet
  kAnswered,         // waiting after an answer: idle, lingering, or the client not taking it
  kAnsweredArrived,  // kept alive, its next request has arrived
};

// What becomes of a new connection: the index of the one closed to make room, or one of these.
constexpr int kTaken = -1;    // admitted, none closed
constexpr int kRefused = -2;  // closed at once
constexpr int kWaits = -3;    // no room now

struct Case {
  const char* name;
  std::vector<std::pair<ClientKey, State>> open;
  ClientKey client;  // of the new connection
  int outcome;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

std::string NameOf(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

void ExpectOutcome(const Admission::Limits& limits, const Case& c) {
  Connections connections(limits);
  std::vector<Slot*> slots;
  for (const auto& [client, state] : c.open) {
    Slot& slot = connections.Open(client);
    slot.answered = state == State::kAnswered || state == State::kAnsweredArrived;
    slot.arrived = state == State::kNewArrived || state == State::kAnsweredArrived;
    if (state != State::kBusy) connections.admission.BeginWaiting(slot);
    slots.push_back(&slot);
  }
  const Admission::Verdict verdict = connections.admission.Consider(c.client);
  const Kind kind = c.outcome == kRefused ? Kind::kRefuse
                    : c.outcome == kWaits ? Kind::kNoRoom
                                          : Kind::kAdmit;
  EXPECT_EQ(verdict.kind, kind);
  EXPECT_EQ(verdict.evict, c.outcome >= 0 ? slots.at(c.outcome) : nullptr);
}

using enum State;

// A browser's connections to the service come from the program's own address: a web page's
// flood makes room with its own used connections before the program's new one, which has not
// sent its request yet, and before one whose request is there.
class BeyondTheShare : public testing::TestWithParam<Case> {};

TEST_P(BeyondTheShare, ItsOwnConnectionMakesRoom) {
  ExpectOutcome({.total = 10, .perClient = 3}, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Admission, BeyondTheShare,
    testing::Values(
        Case{"UnderIt", {{kA, kNew}, {kA, kAnswered}}, kA, kTaken},
        Case{"LongestWaiting", {{kB, kNew}, {kA, kBusy}, {kA, kNew}, {kA, kNew}}, kA, 2},
        Case{"AnsweredFirst", {{kA, kNew}, {kA, kBusy}, {kA, kAnswered}}, kA, 2},
        Case{"LongestWaitingAnswered", {{kA, kNew}, {kA, kAnswered}, {kA, kAnswered}}, kA, 1},
        Case{"NotOneWhoseRequestArrived", {{kA, kNewArrived}, {kA, kBusy}, {kA, kNew}}, kA, 2},
        Case{"NorAKeptAliveOne", {{kA, kAnsweredArrived}, {kA, kNew}, {kA, kBusy}}, kA, 1},
        Case{"ArrivedWhenNoneElse", {{kA, kNewArrived}, {kA, kNewArrived}, {kA, kBusy}}, kA, 0},
        Case{"ArrivedAnsweredFirst",
             {{kA, kNewArrived}, {kA, kBusy}, {kA, kAnsweredArrived}},
             kA,
             2},
        Case{"RefusedWhenAllAreBusy", {{kA, kBusy}, {kA, kBusy}, {kA, kBusy}}, kA, kRefused},
        Case{"NeverAnotherClients",
             {{kB, kAnswered}, {kA, kBusy}, {kA, kBusy}, {kA, kBusy}},
             kA,
             kRefused}),
    NameOf);

// At the total, whoever's connection has waited longest, answered or not; one whose request has
// arrived only when none other waits.
class AtTheTotal : public testing::TestWithParam<Case> {};

TEST_P(AtTheTotal, AnyConnectionMakesRoom) {
  ExpectOutcome({.total = 3, .perClient = 3}, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Admission, AtTheTotal,
    testing::Values(
        Case{"LongestWaiting", {{kA, kBusy}, {kB, kNew}, {kA, kAnswered}}, kC, 1},
        Case{"NotOneWhoseRequestArrived",
             {{kB, kNewArrived}, {kA, kAnsweredArrived}, {kA, kNew}},
             kC,
             2},
        Case{
            "ArrivedWhenNoneElse", {{kB, kNewArrived}, {kA, kAnsweredArrived}, {kA, kBusy}}, kC, 0},
        Case{"WaitsWhenAllAreBusy", {{kA, kBusy}, {kB, kBusy}, {kB, kBusy}}, kC, kWaits}),
    NameOf);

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
