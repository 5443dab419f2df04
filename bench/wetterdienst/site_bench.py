#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Usage: site_bench.py SERVICE_EXECUTABLE FAKE_OPEN_METEO [SECONDS]
       (with PYTHONPATH=tests/support:tests/wetterdienst: the drivers' library and the black-box
       tests' helpers)

A site's weather service under load, not a test: wrk (scripts/install-deps bench) asks for 100
positions in turn over 64 keep-alive connections for SECONDS (default 5) against
  one instance without Redis, one with Redis, three behind haproxy without Redis, and three
  behind haproxy sharing one Redis,
each in front of the fake Open-Meteo FAKE_OPEN_METEO, which counts its calls. Prints a Markdown
table: requests per second, p99 latency (both after a first second that fetches every position),
upstream calls per 1,000 requests (that second included), and the first two as ratios to one
instance without Redis. In a network namespace of its own, as root.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

import blackbox
import cluster_test

NAME = "site_bench"
POSITIONS = 100
SCRIPT = """
local i = 0
wrk.headers["Host"] = "localhost"
request = function()
  i = (i + 1) % POSITIONS
  return wrk.format("GET", string.format("/data/2.5/weather?lat=%d.%02d&lon=12.85",
                                         10 + math.floor(i / 100), i % 100))
end
""".replace("POSITIONS", str(POSITIONS))


def wrk(port, seconds, folder):
    script = os.path.join(folder, "positions.lua")
    with open(script, "w", encoding="utf-8") as f:
        f.write(SCRIPT)
    out = subprocess.run(["wrk", "-t", "4", "-c", "64", "-d", f"{seconds}s", "--latency", "-s",
                          script, f"http://127.0.0.1:{port}/"],
                         capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError("wrk failed: " + out.stdout + out.stderr)
    out = out.stdout
    requests = int(re.search(r"(\d+) requests in", out).group(1))
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    value, unit = re.search(r"99%\s+([\d.]+)(us|ms|s)", out).groups()
    p99 = float(value) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]
    bad = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    return requests, rate, p99, int(bad.group(1)) if bad else 0


def measure(executable, fake, seconds, instances, shared, folder):
    upstream = cluster_test.Upstream(fake, folder)
    redis = cluster_test.Redis(cluster_test.free_port())
    flags = ["--upstream", f"http://127.0.0.1:{upstream.port}", "--rate", "0",
             "--max-connections-per-client", "256", "--upstream-limit", "1000000/s"]
    if shared:
        redis.start()
        flags += ["--shared-cache", f"redis://127.0.0.1:{redis.port}",
                  "--shared-cache-unauthenticated"]
    services = []
    haproxy = None
    try:
        if instances > 1:
            flags += ["--proxy-protocol-from", cluster_test.BALANCER]
        services = [blackbox.Service(executable, *flags) for _ in range(instances)]
        if shared:
            blackbox.wait_until(lambda: cluster_test.all_share(services), 20)
        port = services[0].port
        if instances > 1:
            haproxy = cluster_test.Haproxy(folder, cluster_test.free_port(),
                                           [s.port for s in services])
            blackbox.wait_until(lambda: list(haproxy.states().values()) == ["UP"] * instances,
                                20)
            port = haproxy.port
        # The first second fetches every position: counted for the upstream calls, not timed.
        warm, _, _, warmBad = wrk(port, 1, folder)
        requests, rate, p99, bad = wrk(port, seconds, folder)
        return requests + warm, rate, p99, bad + warmBad, upstream.calls()
    finally:
        if haproxy:
            haproxy.stop()
        for service in services:
            service.stop()
        if redis.process and redis.process.poll() is None:
            redis.kill()
        upstream.process.kill()


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    executable, fake = (os.path.abspath(a) for a in sys.argv[1:3])
    seconds = int(sys.argv[3]) if len(sys.argv) == 4 else 5
    if shutil.which("wrk") is None:
        blackbox.skip(NAME, "wrk is missing (scripts/install-deps bench)")
    blackbox.enter_namespace(NAME)
    folder = tempfile.mkdtemp(prefix="site-bench-")
    rows = []
    try:
        for label, instances, shared in [("one instance, no Redis", 1, False),
                                         ("one instance, Redis", 1, True),
                                         ("three behind haproxy, no Redis", 3, False),
                                         ("three behind haproxy, one Redis", 3, True)]:
            rows.append((label, *measure(executable, fake, seconds, instances, shared, folder)))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    base_rate, base_p99 = rows[0][2], rows[0][3]
    print(f"{POSITIONS} positions, 64 connections, {seconds} s each, {os.cpu_count()} cores\n")
    print("| set-up | requests/s | ratio | p99 ms | ratio | upstream calls per 1,000 requests "
          "| not 200 |")
    print("| --- | ---: | ---: | ---: | ---: | ---: | ---: |")
    for label, requests, rate, p99, bad, calls in rows:
        print(f"| {label} | {rate:,.0f} | {rate / base_rate:.2f} | {p99:.2f} | "
              f"{p99 / base_p99:.2f} | {calls * 1000 / requests:.3f} ({calls} calls) | {bad} |")


if __name__ == "__main__":
    main()
