// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Connection admission: which connections the server takes, and which make room.
//
// Which connections the server takes and which make room for them: a limit in all and a share
// per client (client.h: an address, an IPv6 /64). A connection that waits for its client (idle
// between requests, a header still arriving, an answer the client does not take, a last answer
// being drained) may be closed to make room. One whose client's request has arrived and only
// waits to be read goes last: closing it loses a request that is there. At the total, the
// connection that has waited longest for its client, whoever it is, makes room; only when none
// waits is there no room, and a new connection must wait until one does.
//
// Beyond its share, a client's own connection makes room for its new one: first the one that
// has waited longest of those that have answered a request already, then of those that have
// not; where none of its own waits, the new one is refused. A client sends a request again that
// was lost on a connection it had used before, as HTTP lets it, but one lost on a new connection
// is lost: the program connects anew for each request, and a browser's connections to the
// service come from the same loopback address. So a web page opening connection after
// connection closes its own used ones before the program's new one; and refusing a new
// connection while one of the client's waits would as likely refuse the program's.
//
// Plain bookkeeping, no sockets: the client comes as a value (from the peer's address, or from
// whatever told the server who the client is), the connection tells what it has answered and
// received, and the caller closes what the policy names. A connection counts from Opened()
// until Closed(), so one closed to make room still counts until it has ended; the total may be
// passed by those for a moment. Not thread-safe: one thread drives it.
#pragma once

#include <cstddef>
#include <list>
#include <unordered_map>

#include "wetterdienst/admission/client.h"

namespace gw::wetterdienst {

// A connection as admission counts it: its client, its place among those waiting for their
// client, and what it tells of itself. It lives as long as its connection; admission keeps
// pointers to it from Opened() until Closed().
class AdmissionSlot {
 public:
  explicit AdmissionSlot(const ClientKey& key) : key_(key) { spare_.push_back(this); }
  AdmissionSlot(const AdmissionSlot&) = delete;
  AdmissionSlot& operator=(const AdmissionSlot&) = delete;
  AdmissionSlot(AdmissionSlot&&) = delete;
  AdmissionSlot& operator=(AdmissionSlot&&) = delete;

  [[nodiscard]] const ClientKey& Key() const { return key_; }
  [[nodiscard]] bool Waiting() const { return waiting_; }
  // The connection has answered a request (or begun to).
  [[nodiscard]] virtual bool Answered() const = 0;
  // While it waits for a request: the client has sent one, or the rest of its header, and it
  // waits to be read.
  [[nodiscard]] virtual bool RequestArrived() const = 0;

 protected:
  ~AdmissionSlot() = default;  // ends with its connection, never as a slot

 private:
  friend class Admission;

  ClientKey key_;
  // The slot's node in the list of those waiting: moved between that list and spare_, so that
  // beginning and ending a wait cost no memory of their own.
  std::list<AdmissionSlot*> spare_;
  std::list<AdmissionSlot*>::iterator waitingAt_;
  bool waiting_ = false;
};

class Admission {
 public:
  struct Limits {
    std::size_t total = 256;
    std::size_t perClient = 8;
  };

  explicit Admission(Limits limits) : limits_(limits) {}

  // Open connections at the total or beyond.
  [[nodiscard]] bool Full() const { return open_ >= limits_.total; }
  // Whether a new connection can be taken now, wherever it comes from: below the total, or a
  // connection waits that can make room.
  [[nodiscard]] bool Room() const { return !Full() || !waiting_.empty(); }

  struct Verdict {
    enum class Kind {
      kAdmit,   // take it; close `evict` first where it is set
      kRefuse,  // the client has its share, none of its connections waits: close the new one
      kNoRoom,  // every connection is busy (Room() is false): it has to wait
    } kind = Kind::kAdmit;
    AdmissionSlot* evict = nullptr;
  };
  // What taking a new connection of `client` takes. Changes nothing: the caller closes the
  // connection named (after EndWaiting() on it, or Closed() once it has ended) and calls
  // Opened() for the new one.
  [[nodiscard]] Verdict Consider(const ClientKey& client) const;

  // Counts a connection until Closed(). Not waiting at first.
  void Opened(const AdmissionSlot& slot);
  // Forgets a connection that has ended, waiting or not.
  void Closed(AdmissionSlot& slot);
  // The connection waits for its client: it may be closed to make room. Once is enough; a wait
  // begun again keeps its place.
  void BeginWaiting(AdmissionSlot& slot);
  // The connection is busy again (or is being closed): it no longer makes room. A slot that
  // does not wait is left as it is.
  void EndWaiting(AdmissionSlot& slot);

  [[nodiscard]] std::size_t Open() const { return open_; }
  [[nodiscard]] std::size_t OpenOf(const ClientKey& client) const;
  [[nodiscard]] std::size_t WaitingCount() const { return waiting_.size(); }

 private:
  // The waiting connection that makes room: of client `own`, or of any client.
  [[nodiscard]] AdmissionSlot* ToClose(const ClientKey* own) const;

  Limits limits_;
  std::size_t open_ = 0;
  std::unordered_map<ClientKey, std::size_t, ClientKeyHash> perClient_;
  std::list<AdmissionSlot*> waiting_;  // longest waiting first
};

}  // namespace gw::wetterdienst
