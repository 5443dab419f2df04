# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Fair shares across a site, for cluster_test.py: three instances of their own behind a haproxy
of their own, in the cluster test's namespace, sharing its redis-server (in a database of their
own, so that their budget and clients are counted apart from the rest of the test) and its fake
Open-Meteo. Clients are told apart by the source address that haproxy names in its PROXY
header.
  - one client draining new positions while another is served: with --upstream-limit 100/h and
    the default --client-budget-share (10 %), a client gets 10 new positions, then 429; another
    client's new position is fetched, and the first one's fetched positions are still answered;
  - a client's rate across three instances: a burst of new positions through haproxy's round
    robin gets about one --burst of answers in all, not one at each instance.
"""

import os

import blackbox
import cluster_test

BURST = 10


def start_site(checks, name, executable, upstream, redis, folder, database, *flags):
    """Three instances and their haproxy; None when they do not come up (a failed check)."""
    instances = [blackbox.Service(
        executable, "--upstream", f"http://127.0.0.1:{upstream.port}",
        "--shared-cache", f"redis://127.0.0.1:{redis.port}/{database}", "--shared-cache-unauthenticated",
        "--proxy-protocol-from", cluster_test.BALANCER, *flags) for _ in range(3)]
    place = os.path.join(folder, name)
    os.makedirs(place, exist_ok=True)
    haproxy = cluster_test.Haproxy(place, cluster_test.free_port(), [s.port for s in instances])
    up = blackbox.wait_until(
        lambda: all(haproxy.states().get(f"w{i}") == "UP" for i in (1, 2, 3))
        and cluster_test.all_share(instances), cluster_test.WAIT)
    checks.check(f"{name}: the instances share and are healthy", up, haproxy.states())
    return instances, haproxy


def stop_site(instances, haproxy):
    haproxy.stop()
    for service in instances:
        service.stop()


def ask(haproxy, query, source):
    return cluster_test.answer(haproxy.port, query, source)


def drain(checks, executable, upstream, redis, folder):
    # The burst lifted beyond the budget, so that only the share refuses: without it, the one
    # client would spend all 100 calls, and the other's new position would get 503.
    instances, haproxy = start_site(checks, "share", executable, upstream, redis, folder, 1,
                                    "--upstream-limit", "100/h", "--burst", "200")
    try:
        greedy, other = "127.0.20.1", "127.0.20.2"
        fetched = []
        refused = None
        for i in range(120):
            query = cluster_test.position(i, 6000)
            status, retry = ask(haproxy, query, greedy)
            if status != 200:
                refused = (status, retry)
                break
            fetched.append(query)
        # The figure: how many new positions one client took of a budget of 100 an hour.
        print(f"cluster_test: one client got {len(fetched)} new positions of 100/h "
              f"before {refused}", flush=True)
        checks.check("one client draining new positions gets 429 past its share (10 of 100/h)",
                     len(fetched) == 10 and refused is not None and refused[0] == 429
                     and refused[1] is not None and 1 <= refused[1] <= 3600,
                     (len(fetched), refused))
        status, _ = ask(haproxy, cluster_test.position(500, 6000), other)
        checks.check("another client's new position is then answered", status == 200, status)
        again = [ask(haproxy, query, greedy)[0] for query in fetched]
        checks.check("the draining client's fetched positions are still answered",
                     all(status == 200 for status in again), again)
    finally:
        stop_site(instances, haproxy)


def rate(checks, executable, upstream, redis, folder):
    # A burst that refills once in 1000 s: what a client gets is one burst in all, whatever the
    # time the requests take.
    instances, haproxy = start_site(checks, "rate", executable, upstream, redis, folder, 2,
                                    "--burst", str(BURST), "--rate", "0.001",
                                    "--upstream-limit", "100000/h")
    try:
        jobs = [(cluster_test.position(i, 7000), "127.0.21.1") for i in range(3 * BURST)]
        answers = cluster_test.many(haproxy.port, jobs, workers=6)
        served = sum(1 for status, _ in answers if status == 200)
        refused = sum(1 for status, _ in answers if status == 429)
        print(f"cluster_test: a burst of {len(jobs)} new positions through 3 instances, "
              f"--burst {BURST}: {served} answered, {refused} refused", flush=True)
        checks.check("a client's rate across three instances: one burst in all, not three",
                     BURST <= served <= BURST + 1 and served + refused == len(jobs),
                     [status for status, _ in answers])
        status, _ = ask(haproxy, cluster_test.position(99, 7000), "127.0.21.2")
        checks.check("another client is answered while the first is refused", status == 200,
                     status)
    finally:
        stop_site(instances, haproxy)


def run(checks, executable, upstream, redis, folder):
    drain(checks, executable, upstream, redis, folder)
    rate(checks, executable, upstream, redis, folder)
