# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The cluster test's checks against a hostile Redis.

Whoever reaches the site's Redis can write the service's keys, and whoever holds its port while
it is down answers in its place. So, in turn:
  - values written into the real Redis by a stranger (far out of range, a number of 309 digits,
    markup in the time, a value without expiry fetched a day ago, one of 4 MiB) and a forged
    budget counter are never served or obeyed: the instances answer with what Open-Meteo says;
  - a stand-in on a port of its own, which one more instance takes for its Redis, answers with
    poisoned values, trickles its replies a byte at a time, or sends a reply without end: every
    request is still answered with Open-Meteo's value, and the instance's memory stays where it
    was.
How long the slowest answer took and how far the memory grew are printed, not checked: they are
the benchmarks' to judge; that the answers come, right, is the point here.
"""

import os
import re
import socket
import threading
import time

import blackbox

WAIT = 20
PREFIX = "gradwandler-wetterdienst:"
FAKE_VALUE = b'<temperature value="7.5" unit="celsius"/>'  # what the fake Open-Meteo says
# More memory than any bounded reading of Redis needs, far less than a reply that is kept whole.
MOST_GROWTH_KIB = 32 * 1024


def position(i):
    """Positions of these checks' own, apart from the other checks' (latitude 80 and above)."""
    return f"lat={80 + i // 100}.{i % 100:02d}&lon=12.85", f"{80 + i // 100}.{i % 100:02d}:12.85"


def resp(*words):
    data = f"*{len(words)}\r\n".encode()
    for word in words:
        word = word if isinstance(word, bytes) else str(word).encode()
        data += f"${len(word)}\r\n".encode() + word + b"\r\n"
    return data


def read_reply(connection, buffered=b""):
    """One RESP reply (as bytes, without its framing for bulk strings), and what followed it."""
    while b"\r\n" not in buffered:
        buffered += connection.recv(65536)
    line, rest = buffered.split(b"\r\n", 1)
    if line[:1] == b"$" and int(line[1:]) >= 0:
        size = int(line[1:])
        while len(rest) < size + 2:
            rest += connection.recv(65536)
        return rest[:size], rest[size + 2:]
    if line[:1] == b"*":
        items = []
        for _ in range(max(int(line[1:]), 0)):
            item, rest = read_reply(connection, rest)
            items.append(item)
        return items, rest
    return line, rest


def redis_call(redis, *words):
    """One command to the real Redis (after its AUTH, where it has a password); its reply."""
    with socket.create_connection(("127.0.0.1", redis.port), timeout=WAIT) as connection:
        password = getattr(redis, "password", None)
        if password:
            connection.sendall(resp("AUTH", password))
            read_reply(connection)
        connection.sendall(resp(*words))
        return read_reply(connection)[0]


def ask(port, query, source="127.0.0.1"):
    """The whole answer to the program's request for `query`, and how long it took."""
    started = time.monotonic()
    data = blackbox.fetch(port, blackbox.program_request(query), source=source)
    return data, time.monotonic() - started


def served_upstream(data):
    return data.startswith(b"HTTP/1.1 200 ") and FAKE_VALUE in data


def memory_kib(pid, field):
    with open(f"/proc/{pid}/status", encoding="utf-8") as f:
        return int(re.search(rf"^{field}:\s+(\d+) kB", f.read(), re.M).group(1))


def now_ms():
    return int(time.time() * 1000)


class StandIn:
    """A stranger's Redis on a port of its own: PING, AUTH and SELECT are answered as Redis
    would, and so is the instances' beat (one instance, nothing spent), so that the link stays
    up; every lookup gets the reply of the current `mode`."""

    def __init__(self):
        self.mode = "poison"
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.stopping = False
        self.lookups = 0
        threading.Thread(target=self._accept, daemon=True).start()

    def stop(self):
        self.stopping = True
        self.listener.close()

    def _accept(self):
        while not self.stopping:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(connection,), daemon=True).start()

    def _serve(self, connection):
        buffered = b""
        try:
            with connection:
                while not self.stopping:
                    words, buffered = read_reply(connection, buffered)
                    self._answer(connection, words)
        except (OSError, ValueError):
            pass

    def _answer(self, connection, words):
        command = words[0].upper() if words else b""
        if command == b"PING":
            connection.sendall(b"+PONG\r\n")
        elif command != b"EVAL":
            connection.sendall(b"+OK\r\n")
        elif b"ZADD" in words[1]:
            # The beat: this instance alone, nothing of any limit spent, and the key of the
            # clients' names that it proposes taken (ARGV: this one, its life, that key, the
            # budget's prefix, then each limit's calls and period).
            argv = words[3 + int(words[2]):]
            limits = (len(argv) - 4) // 2
            reply = f"*{limits + 1 + (1 if argv[2] else 0)}\r\n:1\r\n".encode() + \
                b":0\r\n" * limits
            if argv[2]:
                reply += f"${len(argv[2])}\r\n".encode() + argv[2] + b"\r\n"
            connection.sendall(reply)
        elif b"'fresh'" in words[1]:
            self.lookups += 1
            self._lookup(connection)
        else:
            connection.sendall(b":1\r\n")  # a value published, a right given back

    def _lookup(self, connection):
        if self.mode == "poison":
            value = f"2 99999 {now_ms()} 2027-01-03T12:00".encode()
            connection.sendall(b"*3\r\n$5\r\nfresh\r\n" + f"${len(value)}\r\n".encode() + value +
                               b"\r\n:60000\r\n")
        elif self.mode == "trickle":
            # A right to fetch and no stale copy, a byte every 150 ms.
            for byte in b"*3\r\n$5\r\nfetch\r\n$0\r\n\r\n:-2\r\n":
                connection.sendall(bytes([byte]))
                time.sleep(0.15)
        elif self.mode == "endless":
            connection.sendall(b"$1073741824\r\n")
            chunk = b"x" * 65536
            while not self.stopping:
                connection.sendall(chunk)


def poisoned_values():
    """Values a stranger may write, each as it would stand in Redis, and whether with a TTL."""
    fetched = now_ms()
    return [
        ("99999 degrees", f"2 99999 {fetched} 2027-01-03T12:00", True),
        ("5000 degrees", f"2 5000 {fetched} 2027-01-03T12:00", True),
        ("absolute zero", f"2 -273.15 {fetched} 2027-01-03T12:00", True),
        ("a number of 309 digits", f"2 1{'0' * 308} {fetched} 2027-01-03T12:00", True),
        ("markup in the time", f'2 7 {fetched} 2027-01-03T12:00"/><injected/><x a="', True),
        ("no expiry, fetched a day ago",
         f"2 21 {fetched - 86_400_000} 2027-01-02T12:00", False),
        ("a value of 4 MiB", "2 7 " + "1" * (4 << 20), True),
    ]


def run(checks, executable, upstream, redis, instances, haproxy, limits):
    """`instances`: those behind `haproxy` that are alive; `upstream`: the fake Open-Meteo;
    `limits`: the periods of their --upstream-limit in seconds."""
    periods = [period * 1000 for period in limits]
    peaks = {s.process.pid: memory_kib(s.process.pid, "VmHWM") for s in instances}
    for i, (name, value, expires) in enumerate(poisoned_values()):
        query, key = position(i)
        for kind in ("t", "s"):
            words = ["SET", PREFIX + f"{kind}:{key}", value] + (["PX", "600000"] if expires else [])
            redis_call(redis, *words)
        answers = [ask(haproxy.port, query, f"127.0.20.{i + 1}")[0] for _ in range(3)]
        for kind in ("t", "s"):
            redis_call(redis, "DEL", PREFIX + f"{kind}:{key}")
        checks.check(f"a poisoned value in the real Redis is never served: {name}",
                     all(served_upstream(a) for a in answers) and
                     not any(b"injected" in a for a in answers),
                     [a[:12] for a in answers if not served_upstream(a)])
    grown = {pid: memory_kib(pid, "VmHWM") - peak for pid, peak in peaks.items()}
    print(f"cluster_test: peak memory growth with a 4 MiB value in Redis: "
          f"{max(grown.values())} KiB, to at most "
          f"{max(memory_kib(pid, 'VmHWM') for pid in peaks)} KiB", flush=True)
    checks.check("a 4 MiB value in the real Redis is not kept whole",
                 max(grown.values()) < MOST_GROWTH_KIB, grown)

    # Budget counters no instance can have written: the instances go on alone with their share,
    # instead of obeying them. Written for this window of each limit and the next (the
    # instances count in windows of Redis' clock), whether counted already or not.
    seconds, micros = redis_call(redis, "TIME")
    now = int(seconds) * 1000 + int(micros) // 1000
    forged = [f"{PREFIX}b:{period}:{now // period + step}"
              for period in periods for step in (0, 1)]
    for key in forged:
        redis_call(redis, "SET", key, "999999999", "PX", str(2 * max(periods)))
    before = upstream.calls()
    answers = [ask(haproxy.port, position(50 + i)[0], f"127.0.21.{i + 1}")[0] for i in range(3)]
    checks.check("a forged budget counter spends nothing: new positions are fetched",
                 all(served_upstream(a) for a in answers) and upstream.calls() - before == 3,
                 ([a[:12] for a in answers], upstream.calls() - before))
    for key in forged:
        redis_call(redis, "DEL", key)

    standin = StandIn()
    service = blackbox.Service(executable, "--upstream", f"http://127.0.0.1:{upstream.port}",
                               "--shared-cache", f"redis://127.0.0.1:{standin.port}",
                               "--shared-cache-unauthenticated",
                               "--rate", "0")
    try:
        run_against_standin(checks, service, standin)
    finally:
        service.stop()
        standin.stop()


def run_against_standin(checks, service, standin):
    pid = service.process.pid
    checks.check("an instance takes the stand-in on its port for its Redis",
                 blackbox.wait_until(lambda: blackbox.metrics(service.port).get(
                     "wetterdienst_shared_cache_up") == "1", WAIT))
    base = 100
    for mode, what in (("poison", "poisoned values"), ("trickle", "replies a byte at a time"),
                       ("endless", "a reply without end")):
        # Each mode is met on a link that is up: the last one's fault dropped it for a while.
        blackbox.wait_until(lambda: blackbox.metrics(service.port).get(
            "wetterdienst_shared_cache_up") == "1", WAIT)
        standin.mode = mode
        peak = memory_kib(pid, "VmHWM")
        lookups = standin.lookups
        answers = [ask(service.port, position(base + i)[0]) for i in range(8)]
        base += 8
        slowest = max(took for _, took in answers)
        grown = memory_kib(pid, "VmHWM") - peak
        print(f"cluster_test: stand-in Redis, {mode}: slowest answer {slowest * 1000:.0f} ms, "
              f"peak memory growth {grown} KiB to {peak + grown} KiB, "
              f"{standin.lookups - lookups} lookups reached it",
              flush=True)
        checks.check(f"a stand-in Redis with {what} costs no answer its value",
                     standin.lookups > lookups and all(served_upstream(d) for d, _ in answers),
                     (standin.lookups - lookups,
                      [data[:12] for data, _ in answers if not served_upstream(data)]))
        checks.check(f"a stand-in Redis with {what} does not make the instance grow",
                     grown < MOST_GROWTH_KIB, f"{grown} KiB")
        checks.check(f"the instance still answers /healthz after {what}",
                     blackbox.exchange(service.port,
                                       b"GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n") == 200)
