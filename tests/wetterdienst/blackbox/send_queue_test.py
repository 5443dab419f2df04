#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Usage: send_queue_test.py SERVICE_EXECUTABLE

Clients that pipeline requests and never read pin a bounded amount of kernel memory, and do not
keep a normal client out. Eight such clients fill every place of a service started with
--max-connections 8, each sending /healthz requests as fast as the connection takes them until
it takes no more. Then `ss` must show no server-side send queue above 128 KiB (the kernel's
buffer is about 64 KiB; left to itself it grows to 4 MiB), and a normal request must get its
answer, one of the non-readers making room (on loopback it is the same client as they are: all
of loopback is one). Prints the largest send queue seen. Exits 0, 1 (a check failed) or 77 (skipped: no ss).
"""

import re
import select
import shutil
import socket
import subprocess
import time

import blackbox

NAME = "send_queue_test"
CLIENTS = 8
BOUND = 128 * 1024
REQUEST = b"GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n"


def push_until_stalled(connection, deadline):
    """Sends pipelined requests until the connection has taken none for a second: the service
    has stopped reading them (or the kernel's buffers are full). Returns the bytes sent. A service
    that never stops reading is pushed to until the deadline (time.monotonic()), and the queues'
    check tells what it did."""
    chunk = REQUEST * 1000
    sent = 0
    connection.setblocking(False)
    while time.monotonic() < deadline:
        try:
            sent += connection.send(chunk)
        except BlockingIOError:
            _, writable, _ = select.select([], [connection], [], 1.0)
            if not writable:
                return sent
    return sent


def queues(port):
    """(Recv-Q, Send-Q) of each established connection on the service's side of `port`."""
    out = subprocess.run(["ss", "-Htn", "state", "established", f"( sport = :{port} )"],
                         capture_output=True, text=True, check=True).stdout
    result = []
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 2 and re.fullmatch(r"\d+", fields[0]):
            result.append((int(fields[0]), int(fields[1])))
    return result


def main():
    [executable] = blackbox.arguments(__doc__, 1)
    if shutil.which("ss") is None:
        blackbox.skip(NAME, "ss is missing")
    checks = blackbox.Checks(NAME)
    with blackbox.Service(executable, "--max-connections", str(CLIENTS),
                          "--max-connections-per-client", str(CLIENTS), "--write-timeout", "60",
                          "--idle-timeout", "60", "--rate", "0") as service:
        clients = []
        pushed = []
        # Each client stalls within a second or two; one deadline for all keeps a service that
        # reads without end inside the test's ctest time-out.
        deadline = time.monotonic() + 40
        for _ in range(CLIENTS):
            connection = socket.create_connection(("127.0.0.1", service.port), timeout=10)
            clients.append(connection)
            pushed.append(push_until_stalled(connection, deadline))
        seen = queues(service.port)
        largest = max((send for _, send in seen), default=0)
        checks.check(f"{len(seen)} non-reading clients pushed {min(pushed)} to {max(pushed)} "
                     f"bytes of requests each", len(seen) == CLIENTS)
        checks.check(f"largest send queue {largest} bytes, bound {BOUND}",
                     0 < largest <= BOUND, seen)
        status = blackbox.exchange(service.port, blackbox.program_request(
            "lat=100&lon=0"), timeout=10)
        checks.check("a normal request is answered while all places are taken", status == 400,
                     status)
        for connection in clients:
            connection.close()
        if checks.failed:
            print(service.log())
    checks.done()


if __name__ == "__main__":
    main()
