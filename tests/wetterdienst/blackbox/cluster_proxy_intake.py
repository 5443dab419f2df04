# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The cluster test's checks of the PROXY intake, against the running cluster.

A flood of connections that never send a PROXY header, straight at the instances from the
balancer's own address (the one they trust), kept up while haproxy's clients ask: every client
is still answered, and every headerless connection is closed once the flood stops (after the
header's time-out of a second, or earlier to make room). And whom a header names, asked of an
instance directly from the balancer's address: a client named 127.0.0.1 or ::1, an UNKNOWN or
AF_UNSPEC one get 404 for /metrics; only LOCAL and the balancer's own address read it.
"""

import concurrent.futures
import select
import socket
import threading

import blackbox

FLOOD = 300  # headerless connections held open at each instance, more than all its places
WAIT = 20  # seconds any one condition may take

V2_SIGNATURE = b"\r\n\r\n\0\r\nQUIT\n"
LOCAL = V2_SIGNATURE + b"\x20\x00\x00\x00"
UNSPECIFIED = V2_SIGNATURE + b"\x21\x00\x00\x00"
METRICS = b"GET /metrics HTTP/1.1\r\nHost: localhost\r\n\r\n"


def line(client, family="TCP4"):
    to = "::1" if family == "TCP6" else "127.0.0.1"
    return f"PROXY {family} {client} {to} 40000 80\r\n".encode()


class Flood:
    """FLOOD connections at each port from `source`, sending nothing; each one the instance
    closes is opened anew until stop(). Counts the connections opened."""

    def __init__(self, ports, source):
        self.ports = ports
        self.source = source
        self.opened = 0
        self.failures = []
        self.sockets = {}  # fd -> (socket, port)
        self.poll = select.poll()
        self.stopping = threading.Event()
        for port in ports:
            for _ in range(FLOOD):
                self.open(port)
        self.thread = threading.Thread(target=self.keep_up, daemon=True)
        self.thread.start()

    def open(self, port):
        try:
            connection = socket.create_connection(("127.0.0.1", port), timeout=5,
                                                  source_address=(self.source, 0))
        except OSError as error:
            self.failures.append(str(error))
            return
        self.opened += 1
        self.sockets[connection.fileno()] = (connection, port)
        self.poll.register(connection, select.POLLIN)

    def closed_by_instance(self, timeout_ms):
        """The sockets the instances have closed meanwhile, forgotten and closed here."""
        gone = []
        for fd, _ in self.poll.poll(timeout_ms):
            connection, port = self.sockets.pop(fd)
            self.poll.unregister(fd)
            connection.close()
            gone.append(port)
        return gone

    def keep_up(self):
        while not self.stopping.is_set():
            for port in self.closed_by_instance(100):
                if not self.stopping.is_set():
                    self.open(port)

    def stop(self):
        self.stopping.set()
        self.thread.join(WAIT)

    def all_closed(self):
        """Whether the instances close every one within WAIT seconds."""
        def none_open():
            self.closed_by_instance(100)
            return not self.sockets
        return blackbox.wait_until(none_open, WAIT)

    def close(self):
        for connection, _ in self.sockets.values():
            connection.close()
        self.sockets.clear()


def ask(port, query, source):
    """The status of one request for `query` through haproxy from `source`."""
    return blackbox.exchange(port, blackbox.program_request(query, fields="Connection: close\r\n"),
                             source=source)


def asked(port, queries, base):
    """Each query at once, each from an address of its own (127.0.BASE.n): no client's rate
    counts."""
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        return list(pool.map(lambda job: ask(port, job[1], f"127.0.{base}.{job[0] + 1}"),
                             enumerate(queries)))


def run(checks, haproxy_port, instance_ports, balancer, queries):
    """The checks, against haproxy at `haproxy_port` and the instances it sends to at
    `instance_ports`, which trust `balancer`; `queries` are positions they have answered
    before (cached), so that the answers depend on nothing but the connections."""
    before = asked(haproxy_port, queries, 40)
    cached = [query for query, status in zip(queries, before) if status == 200]
    checks.check(f"{len(cached)} positions answered before the flood", len(cached) >= 5, before)

    # Asked in rounds until the flood has been opened anew twice over, the instances closing
    # its connections to make room or after their time-out: the clients meet it at its height.
    flood = Flood(instance_ports, balancer)
    try:
        rounds = []

        def flooded_while_asked():
            rounds.append(asked(haproxy_port, cached, 41 + len(rounds) % 200))
            return len(rounds) >= 3 and flood.opened >= 3 * FLOOD * len(instance_ports)

        kept_up = blackbox.wait_until(flooded_while_asked, WAIT)
        flood.stop()
        answered = sum(status == 200 for statuses in rounds for status in statuses)
        checks.check(f"{answered} of {len(rounds) * len(cached)} clients answered through haproxy "
                     f"while {flood.opened} connections without a PROXY header came from the "
                     f"balancer's address", kept_up and not flood.failures and
                     answered == len(rounds) * len(cached),
                     ([s for statuses in rounds for s in statuses if s != 200][:5],
                      flood.failures[:3]))
        checks.check("every headerless connection is closed once the flood stops",
                     flood.all_closed(), f"{len(flood.sockets)} open")
    finally:
        flood.stop()
        flood.close()

    port = instance_ports[0]
    rows = [("a client named 127.0.0.1", line("127.0.0.1"), 404),
            ("a client named ::1", line("::1", "TCP6"), 404),
            ("UNKNOWN", b"PROXY UNKNOWN\r\n", 404),
            ("AF_UNSPEC", UNSPECIFIED, 404),
            ("LOCAL", LOCAL, 200),
            ("the balancer's own address", line(balancer), 200)]
    got = {what: blackbox.exchange(port, header + METRICS, source=balancer)
           for what, header, _ in rows}
    checks.check("/metrics through a PROXY header only for LOCAL and the balancer's own address",
                 all(got[what] == status for what, _, status in rows), got)
