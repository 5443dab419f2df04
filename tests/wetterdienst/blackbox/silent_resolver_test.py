#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Usage: silent_resolver_test.py SERVICE_EXECUTABLE

--upstream-timeout holds while the upstream's name is being resolved. In a network and mount
namespace of its own, /etc/resolv.conf names one name server on loopback that takes every
query and never answers, with the resolver told to wait 30 s per try and to try 5 times: a
lookup would take 150 s. The service, asking an upstream by name with a time-out of 1 s, must
answer two positions asked one after the other with 504 within a few seconds each (a resolver
thread joined on the time-out would hold up the upstream thread, and the second position with
it, until the lookup gave up), answer /healthz meanwhile, and end cleanly on SIGTERM while the
lookups still hang. Prints how long each answer took. Exits 0, 1 (a check failed) or 77
(skipped: the kernel refuses the namespaces).
"""

import os
import socket
import tempfile
import threading
import time

import blackbox

NAME = "silent_resolver_test"
TIMEOUT = 1.0
# Far below the resolver's 150 s, far above the time-out: room for a loaded machine.
BOUND = 15.0


def silent_name_server(ready):
    """Takes every query on 127.0.0.1:53 and never answers."""
    server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server.bind(("127.0.0.1", 53))
    ready.set()
    while True:
        server.recvfrom(512)


def main():
    [executable] = blackbox.arguments(__doc__, 1)
    blackbox.enter_namespace(NAME, mount=True)

    work = tempfile.mkdtemp()
    resolv = os.path.join(work, "resolv.conf")
    with open(resolv, "w") as f:
        f.write("nameserver 127.0.0.1\noptions timeout:30 attempts:5\n")
    if os.system(f"mount --bind {resolv} /etc/resolv.conf") != 0:
        blackbox.skip(NAME, "cannot bind-mount /etc/resolv.conf")
    ready = threading.Event()
    threading.Thread(target=silent_name_server, args=(ready,), daemon=True).start()
    ready.wait()

    checks = blackbox.Checks(NAME)
    service = blackbox.Service(executable, "--upstream", "http://upstream.gradwandler.test:8080",
                               "--upstream-timeout", str(TIMEOUT), "--rate", "0")
    times = {}

    def ask(query):
        started = time.monotonic()
        # An answer later than BOUND fails the check anyway: waiting longer only keeps the test
        # from ending with its own message inside its ctest time-out.
        status = blackbox.exchange(service.port, blackbox.program_request(query),
                                   timeout=BOUND + 5)
        times[query] = (status, time.monotonic() - started)

    first = threading.Thread(target=ask, args=("lat=1&lon=2",))
    first.start()
    # The second position once the first one's lookup hangs.
    blackbox.wait_until(lambda: b"wetterdienst_upstream_in_flight 1\n" in blackbox.fetch(
        service.port, b"GET /metrics HTTP/1.1\r\nHost: localhost\r\n\r\n", timeout=5), 10)
    second = threading.Thread(target=ask, args=("lat=3&lon=4",))
    second.start()
    health = blackbox.exchange(service.port, b"GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n",
                               timeout=10)
    checks.check("/healthz answers while the names hang", health == 200, health)
    first.join()
    second.join()
    for query, (status, took) in times.items():
        checks.check(f"{query}: 504 after {took:.2f} s (time-out {TIMEOUT} s, resolver 150 s)",
                     status == 504 and took < BOUND, status)
    status = service.stop()
    checks.check("ends with status 0 on SIGTERM while the lookups hang", status == 0, status)
    if checks.failed:
        print(service.log())
    checks.done()


if __name__ == "__main__":
    main()
