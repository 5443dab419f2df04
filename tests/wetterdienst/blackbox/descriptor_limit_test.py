#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Usage: descriptor_limit_test.py SERVICE_EXECUTABLE

--max-connections beyond what the limit of open files allows is lowered to what fits, with a
warning, so that idle connections never take the last descriptor and make accepting fail
("Too many open files"), which kept every further client waiting. Started with a limit of 128
open files (soft and hard), --max-fetches 4 and --max-connections 1000, the service must say
so at its start, then answer each of 150 clients that come one after the other and stay idle,
the oldest idle ones making room, and a normal client after them. Started with a limit too small
for its upstream calls, it must refuse to start with a clear message. Exits 0 or 1.
"""

import resource
import socket
import time

import blackbox

NAME = "descriptor_limit_test"


def limit_open_files(count):
    return lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (count, count))


def main():
    [executable] = blackbox.arguments(__doc__, 1)
    checks = blackbox.Checks(NAME)
    with blackbox.Service(executable, "--max-connections", "1000", "--max-fetches", "4",
                          "--max-connections-per-client", "1000", "--idle-timeout", "60",
                          "--rate", "0", preexec_fn=limit_open_files(128)) as service:
        warned = [line for line in service.lines() if "--max-connections 1000" in line]
        checks.check("warns that --max-connections is lowered", bool(warned), warned)
        idle = []
        answered = 0
        # One deadline for all 150: each answer comes at once, and 150 waits of their own would
        # outlast the test's ctest time-out.
        deadline = time.monotonic() + 20
        for _ in range(150):
            left = max(deadline - time.monotonic(), 0.01)
            connection = socket.create_connection(("127.0.0.1", service.port), timeout=left)
            idle.append(connection)
            connection.sendall(b"GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n")
            connection.settimeout(max(deadline - time.monotonic(), 0.01))
            try:
                answered += b"200 OK" in connection.recv(4096)
            except OSError:
                pass
        checks.check(f"{answered} of 150 idle clients answered", answered == 150)
        status = blackbox.exchange(service.port, blackbox.program_request("lat=100&lon=0"),
                                   timeout=10)
        checks.check("a normal client is answered after them", status == 400, status)
        failing = [line for line in service.lines() if "annehmen" in line]
        checks.check("accepting never failed", not failing, failing)
        for connection in idle:
            connection.close()
        if checks.failed:
            print(service.log())

    try:
        blackbox.Service(executable, preexec_fn=limit_open_files(64)).stop()
        checks.check("refuses to start when its upstream calls do not fit", False)
    except RuntimeError as ended:
        said = [line for line in str(ended).splitlines() if "Grenze offener Dateien" in line]
        checks.check("refuses to start when its upstream calls do not fit",
                     any("(64)" in line for line in said), said or str(ended))
    checks.done()


if __name__ == "__main__":
    main()
