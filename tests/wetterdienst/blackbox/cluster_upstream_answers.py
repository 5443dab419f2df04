# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The cluster test's checks of Open-Meteo's own refusals: its three 429 kinds (the minute's,
the hour's and the day's calls spent), each from a fake Open-Meteo of this module's own that
refuses while its control file says so.

For each kind, two instances share a database of the cluster's Redis of their own. A new
position through one instance meets the 429; from then on neither instance calls the fake for
a new position (its calls are counted), new positions get 503 with a Retry-After no later than
the window's end on the UTC clock, and a position with a value is answered with it. The instances
run with --cache-time 0, so that every request for a position is a lookup that would call
Open-Meteo, and the value answered during the window is its stale copy. No window is waited
out: what is checked is that no call is made within it, by counting. Only when the window would
end during the checks (less than WINDOW_LEFT seconds to its turn) is the turn waited for first.
"""

import concurrent.futures
import math
import os
import re
import select
import socket
import subprocess
import sys
import time

import blackbox

KINDS = (("minutely", 60), ("hourly", 3600), ("daily", 86400))
WINDOW_LEFT = 20  # seconds a window must have left for its checks
MARGIN = 2  # the service asks again this long after a window's turn (kWindowMargin)
WAIT = 20


def instance(executable, upstream_port, redis_port, database):
    """One instance of a kind's pair: the one place its command line is made."""
    return blackbox.Service(
        executable, "--upstream", f"http://127.0.0.1:{upstream_port}",
        "--shared-cache", f"redis://127.0.0.1:{redis_port}/{database}",
        "--shared-cache-unauthenticated",
        "--cache-time", "0", "--rate", "0")


class RefusingUpstream:
    """The fake Open-Meteo with a control file: it refuses every call with the kind written
    there, and answers while the file is empty. Its calls are counted from the file it notes
    them in."""

    def __init__(self, script, folder):
        self.calls_file = os.path.join(folder, "refused-calls")
        self.control = os.path.join(folder, "refusal")
        open(self.calls_file, "w", encoding="utf-8").close()
        self.refuse("")
        self.process = subprocess.Popen(
            [sys.executable, script, "7.5", self.calls_file, "--refusal-file", self.control],
            stdout=subprocess.PIPE, text=True)
        if not select.select([self.process.stdout], [], [], WAIT)[0]:
            self.process.kill()
            raise RuntimeError("the fake Open-Meteo named no port")
        self.port = int(self.process.stdout.readline())

    def refuse(self, kind):
        with open(self.control, "w", encoding="utf-8") as f:
            f.write(kind)

    def calls(self):
        with open(self.calls_file, encoding="utf-8") as f:
            return len(f.read().splitlines())

    def stop(self):
        self.process.kill()
        self.process.wait()


def redis_get(port, database, key):
    """The value of `key` in `database`, or None."""
    def bulk(word):
        return f"${len(word)}\r\n{word}\r\n"
    command = f"*2\r\n{bulk('SELECT')}{bulk(str(database))}*2\r\n{bulk('GET')}{bulk(key)}"
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=2) as s:
            s.sendall(command.encode())
            data = b""
            while True:
                match = re.match(rb"\+OK\r\n(?:\$-1\r\n|\$(\d+)\r\n)", data)
                if match and (match.group(1) is None
                              or len(data) >= match.end() + int(match.group(1)) + 2):
                    break
                piece = s.recv(4096)
                if not piece:
                    return None
                data += piece
    except OSError:
        return None
    if match.group(1) is None:
        return None
    return data[match.end():match.end() + int(match.group(1))].decode()


def answer(port, query):
    """The status and Retry-After of one request."""
    data = blackbox.fetch(port, blackbox.program_request(query))
    if not data.startswith(b"HTTP/1.1 "):
        return "no answer", None
    retry = re.search(rb"\r\nretry-after: (\d+)", data, re.I)
    return int(data.split(b" ", 2)[1]), int(retry.group(1)) if retry else None


def position(kind_number, i):
    return f"lat={60 + kind_number}.{i:02d}&lon=10.5"


def window_turn(period):
    """The wall clock's next turn of a window of `period` seconds (UTC, from the epoch)."""
    return (math.floor(time.time() / period) + 1) * period


def check_kind(checks, kind, period, number, pair, upstream, redis_port):
    first, second = pair
    database = number + 1
    known = position(number, 0)
    checks.check(f"{kind}: a position is fetched while Open-Meteo answers",
                 answer(first.port, known)[0] == 200)
    if window_turn(period) - time.time() < WINDOW_LEFT:
        turn = window_turn(period)
        blackbox.wait_until(lambda: time.time() > turn, WINDOW_LEFT + 5, step=0.1)

    upstream.refuse(kind)
    before = upstream.calls()
    asked = time.time()
    status, retry = answer(first.port, position(number, 1))
    end = window_turn(period) + MARGIN
    checks.check(f"{kind}: Open-Meteo's 429 is answered 503 with Retry-After to the window's end",
                 status == 503 and retry is not None and 1 <= retry <= math.ceil(end - asked),
                 (status, retry, math.ceil(end - asked)))
    upstream.refuse("")  # from now on a call would be answered, and counted
    key = f"gradwandler-wetterdienst:b:closed:{period * 1000}"
    checks.check(f"{kind}: the window's end is in Redis for every instance",
                 blackbox.wait_until(lambda: redis_get(redis_port, database, key), WAIT))

    jobs = [(pair[i % 2].port, position(number, 10 + i)) for i in range(6)]
    jobs += [(first.port, known), (second.port, known)]
    asked = time.time()
    with concurrent.futures.ThreadPoolExecutor(len(jobs)) as pool:
        answers = list(pool.map(lambda job: answer(*job), jobs))
    fresh, known_answers = answers[:6], answers[6:]
    bound = math.ceil(end - asked)
    checks.check(f"{kind}: no instance calls Open-Meteo within the window",
                 upstream.calls() == before + 1, upstream.calls() - before)
    checks.check(f"{kind}: new positions get 503 with Retry-After no later than its end",
                 all(s == 503 and r is not None and 1 <= r <= bound for s, r in fresh),
                 (fresh, bound))
    checks.check(f"{kind}: a position with a value is answered with it by both instances",
                 [s for s, _ in known_answers] == [200, 200], known_answers)
    counted = blackbox.metrics(first.port).get(
        f'wetterdienst_upstream_refusals_total{{status="429",kind="{kind}"}}')
    checks.check(f"{kind}: /metrics counts the refusal", counted == "1", counted)


def check(checks, executable, fake, redis_port, folder):
    """Open-Meteo's three 429 kinds through instances sharing the Redis at `redis_port`
    (databases 1 to 3, one for each kind), against a fake of this module's own."""
    upstream = RefusingUpstream(fake, folder)
    services = []
    try:
        # Started, and later stopped, all at once.
        with concurrent.futures.ThreadPoolExecutor(2 * len(KINDS)) as pool:
            started = [pool.submit(instance, executable, upstream.port, redis_port, number + 1)
                       for number in range(len(KINDS)) for _ in range(2)]
            failed = None
            for future in started:
                try:
                    services.append(future.result())
                except RuntimeError as error:
                    failed = error
        if failed:
            raise failed
        pairs = [services[i:i + 2] for i in range(0, len(services), 2)]
        checks.check("the refusals' instances share their Redis", blackbox.wait_until(
            lambda: all(blackbox.metrics(s.port).get("wetterdienst_shared_cache_up") == "1"
                        for s in services), WAIT))
        for number, (kind, period) in enumerate(KINDS):
            check_kind(checks, kind, period, number, pairs[number], upstream, redis_port)
    finally:
        with concurrent.futures.ThreadPoolExecutor(2 * len(KINDS)) as pool:
            list(pool.map(lambda service: service.stop(), services))
        upstream.stop()
