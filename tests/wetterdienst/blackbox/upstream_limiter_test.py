#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Usage: upstream_limiter_test.py SERVICE_EXECUTABLE

The service against a fake Open-Meteo that limits calls at once per address as the free API
does (one running, four waiting, a sixth refused with 429; gwtest.open_meteo's Limiter), on
loopback: ten new positions asked at once are all answered, since the service runs one call at
a time and the rest wait their turn. Told to run ten at once (--upstream-concurrency 10), the
same ten meet the fake's refusals: the fake is shown to refuse what Open-Meteo refuses. Prints
how many of the ten got 200 each time. Exits 0 or 1.
"""

import concurrent.futures

import blackbox
from gwtest.open_meteo import FakeOpenMeteo, Limiter

NAME = "upstream_limiter_test"
POSITIONS = 10
# Ten connections at once from one client, and time for the calls that wait their turn.
FLAGS = ["--rate", "0", "--max-connections-per-client", "32", "--upstream-timeout", "20"]


def ask_at_once(port, base):
    """The statuses of POSITIONS new positions asked at once, one connection each."""
    requests = [blackbox.program_request(f"lat={base + i}.5&lon=12.85",
                                         fields="Connection: close\r\n")
                for i in range(POSITIONS)]
    with concurrent.futures.ThreadPoolExecutor(POSITIONS) as pool:
        return list(pool.map(lambda request: blackbox.exchange(port, request), requests))


def main():
    (executable,) = blackbox.arguments(__doc__, 1)
    checks = blackbox.Checks(NAME)
    with FakeOpenMeteo("7.5", limiter=Limiter(0.05)) as upstream:
        with blackbox.Service(executable, *FLAGS, "--upstream", upstream.url) as service:
            statuses = ask_at_once(service.port, 10)
            print(f"{NAME}: one call at a time: {statuses.count(200)} x 200 of {POSITIONS}")
            checks.check("ten new positions at once are all answered",
                         statuses == [200] * POSITIONS, statuses)
            checks.check("the fake never held more than one call of the service",
                         upstream.limiter.most == 1 and upstream.limiter.refused == 0,
                         (upstream.limiter.most, upstream.limiter.refused))
        # Each call held half a second: the ten are surely there at once.
        upstream.limiter.hold = 0.5
        with blackbox.Service(executable, *FLAGS, "--upstream", upstream.url,
                              "--upstream-concurrency", str(POSITIONS)) as service:
            statuses = ask_at_once(service.port, 30)
            print(f"{NAME}: ten calls at once: {statuses.count(200)} x 200 of {POSITIONS}")
            counted = blackbox.metrics(service.port).get(
                'wetterdienst_upstream_refusals_total{status="429",kind="concurrent"}')
            checks.check("ten calls at once meet the fake's refusal, as Open-Meteo's",
                         upstream.limiter.refused > 0 and statuses.count(200) < POSITIONS,
                         (upstream.limiter.refused, statuses))
            checks.check("the refused are answered 503 and counted",
                         all(status in (200, 503) for status in statuses)
                         and counted == str(upstream.limiter.refused), (statuses, counted))
    checks.done()


if __name__ == "__main__":
    main()
