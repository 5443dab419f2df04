#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Usage: socket_unit_test.py SERVICE_EXECUTABLE SOCKET_UNIT BACKEND_SOCKET_UNIT

In a network namespace of its own, whose loopback device also carries the addresses 192.0.2.1
and 2001:db8::1 (standing in for the machine's network addresses), starts the service on port
80 the way systemd would with the socket unit's ListenStream= lines (systemd-socket-activate),
and checks:
  - it answers on 127.0.0.1:80 and [::1]:80, and nothing listens on the network addresses;
  - with the network opt-in of docs/wetterdienst.md (ListenStream=80), a client from a network
    address gets its weather query answered, but 404 for /healthz and /metrics, which loopback
    clients still get; with --metrics-from-anywhere, the network client gets them too; a name
    it was not told to serve is refused (DNS rebinding);
  - on the backend socket's unix socket (its ListenStream= path, moved into a folder of the
    test's), the web server's connections are the machine's own: /healthz and /metrics
    answered, the weather query too, and the screen of web pages and rebinding names still
    applies; the service names the path it listens on.
Each client connects from the address it asks, as a host on that network would. Exits 0, 1 (a
check failed) or 77 (skipped: no systemd-socket-activate, or the kernel refuses the namespace).
"""

import os
import re
import socket
import subprocess
import sys
import tempfile

import blackbox
from gwtest.processes import end

NAME = "socket_unit_test"
WEATHER = "/data/2.5/weather?lat=50.833&lon=12.85&mode=xml&units=metric&lang=de"
NETWORK = ["--allow-host", "192.0.2.1", "--allow-host", "[2001:db8::1]"]

# (ListenStream= values, None for the unit's own; the service's flags; the answers expected as
# (status or "refused", address, path)). Port 9 on loopback refuses: every weather query ends in
# 502 without leaving the namespace.
ROUNDS = [
    (None, [], [(200, "127.0.0.1", "/healthz"), (200, "::1", "/healthz"),
                ("refused", "192.0.2.1", "/healthz"), ("refused", "2001:db8::1", "/healthz")]),
    (["80"], [], [(421, "192.0.2.1", WEATHER), (200, "127.0.0.1", "/healthz")]),
    (["80"], NETWORK, [(502, "192.0.2.1", WEATHER), (502, "2001:db8::1", WEATHER),
                       (404, "192.0.2.1", "/healthz"), (404, "192.0.2.1", "/metrics"),
                       (404, "2001:db8::1", "/metrics"), (200, "127.0.0.1", "/metrics")]),
    (["80"], ["--metrics-from-anywhere", *NETWORK],
     [(200, "192.0.2.1", "/metrics"), (200, "2001:db8::1", "/healthz")]),
]


def status(address, path):
    """The status of GET path on address port 80, from that address; "refused", or what went
    wrong."""
    host = f"[{address}]" if ":" in address else address
    # Every answer comes from loopback at once (the first one's after the service's start); 14 of
    # them, one after the other, fit in the test's ctest time-out.
    return blackbox.exchange(80, f"GET {path} HTTP/1.1\r\nHost: {host}\r\n"
                             "Connection: close\r\n\r\n".encode(), timeout=10,
                             source=address, address=address)


# On the backend socket: (the request's header fields after the request line, status expected).
UNIX_ROUND = [("Host: localhost", 200, "/healthz"), ("Host: localhost", 200, "/metrics"),
              ("Host: localhost", 502, WEATHER), ("Host: rebound.example", 421, WEATHER),
              ("Host: localhost\r\nOrigin: http://rebound.example", 403, WEATHER)]


def unix_status(path, target, fields):
    """The status of GET target on the unix socket at path; "refused", or what went wrong."""
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
            connection.settimeout(10)
            connection.connect(path)
            connection.sendall(f"GET {target} HTTP/1.1\r\n{fields}\r\n"
                               "Connection: close\r\n\r\n".encode())
            return blackbox.status_line(connection)
    except (ConnectionRefusedError, FileNotFoundError):
        return "refused"
    except OSError as error:
        return str(error)


class Activated:
    """The service behind sockets that systemd-socket-activate binds, as systemd would from the
    unit's ListenStream= lines; its output and the activator's in one log."""

    def __init__(self, activator, executable, streams, flags, log):
        self.log = log
        with open(log, "w", encoding="utf-8") as out:
            self.process = subprocess.Popen(
                [activator, *(f"--listen={s}" for s in streams), executable,
                 "--upstream", "http://127.0.0.1:9", *flags],
                stdout=out, stderr=subprocess.STDOUT)
        blackbox.wait_until(lambda: self.listening() >= len(streams) or
                            self.process.poll() is not None, 15, 0.05)
        if self.process.poll() is not None or self.listening() < len(streams):
            self.stop()
            raise RuntimeError("systemd-socket-activate did not listen:\n" + self.text())

    def text(self):
        with open(self.log, encoding="utf-8", errors="replace") as f:
            return f.read()

    def listening(self):
        return len(re.findall(r"^Listening on ", self.text(), re.M))

    def stop(self):
        end(self.process)


def listen_streams(unit):
    with open(unit, encoding="utf-8") as f:
        streams = re.findall(r"^ListenStream=(.+)$", f.read(), re.M)
    if not streams:
        print(f"{NAME}: no ListenStream= in {unit}", file=sys.stderr)
        sys.exit(1)
    return streams


def backend_round(checks, activator, executable, streams, work):
    """The service on the backend unit's unix socket, moved into `work`."""
    if len(streams) != 1 or not streams[0].startswith("/"):
        checks.check("the backend socket listens on one unix socket", False, streams)
        return
    path = os.path.join(work, os.path.basename(streams[0]))
    service = Activated(activator, executable, [path], [], os.path.join(work, "log"))
    failed = checks.failed
    try:
        for fields, expected, target in UNIX_ROUND:
            got = unix_status(path, target, fields)
            checks.check(f"unix socket {streams[0]}: {fields!r} {target.split('?')[0]} gives "
                         f"{expected}", got == expected, got)
    finally:
        service.stop()
    checks.check("the service names the unix socket it listens on",
                 f"lauscht auf {path}," in service.text(), "")
    if checks.failed > failed:
        print("--- service log:\n" + service.text())


def main():
    executable, unit, backend = blackbox.arguments(__doc__, 3)
    activator = blackbox.program("systemd-socket-activate")
    if activator is None:
        blackbox.skip(NAME, "systemd-socket-activate is missing")
    streams = listen_streams(unit)
    backend_streams = listen_streams(backend)
    blackbox.enter_namespace(NAME)
    for command in (["ip", "addr", "add", "192.0.2.1/32", "dev", "lo"],
                    ["ip", "-6", "addr", "add", "2001:db8::1/128", "dev", "lo", "nodad"]):
        subprocess.run(command, check=True)

    checks = blackbox.Checks(NAME)
    with tempfile.TemporaryDirectory() as work:
        for listen, flags, answers in ROUNDS:
            listen = listen or streams
            setting = " ".join([f"ListenStream={' '.join(listen)}", *flags])
            service = Activated(activator, executable, listen, flags, os.path.join(work, "log"))
            failed = checks.failed
            try:
                for expected, address, path in answers:
                    got = status(address, path)
                    checks.check(f"{setting}: {address} {path.split('?')[0]} gives {expected}",
                                 got == expected, got)
            finally:
                service.stop()
            if checks.failed > failed:
                print("--- service log:\n" + service.text())
        backend_round(checks, activator, executable, backend_streams, work)
    checks.done()


if __name__ == "__main__":
    main()
