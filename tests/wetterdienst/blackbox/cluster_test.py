#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Usage: cluster_test.py SERVICE_EXECUTABLE FAKE_OPEN_METEO

A site's weather service: three instances sharing one real redis-server, behind a real haproxy
that checks /healthz and sends PROXY headers (version 2), in front of the fake Open-Meteo
FAKE_OPEN_METEO, which notes every call. In a network namespace of its own, where clients take
any loopback address. In turn:
  - concurrent load through haproxy for 100 positions costs one upstream call per position
    across the cluster;
  - clients are told apart behind haproxy: one that floods gets 429, another is answered;
  - an instance killed under load costs no answer, and haproxy takes it out;
  - Redis stopped (slow) and then killed costs no answer, /healthz stays quick, and the
    instances share again once Redis is back, without a restart;
  - the upstream budget (--upstream-limit) holds across the instances: past it, 503 with
    Retry-After;
  - the PROXY intake (cluster_proxy_intake.py): a headerless flood from the balancer's address;
  - a hostile Redis (cluster_hostile_redis.py): values a stranger wrote into it, and a stand-in
    on its port, cost no answer its value and no instance its memory;
  - Open-Meteo's three 429 kinds hold every instance back until their windows end
    (cluster_upstream_answers).
Waits for conditions (ports, haproxy's health state read from its stats socket, /metrics), never
for fixed times. Exits 0, 1 (a check failed) or 77 (skipped: redis-server or haproxy missing, or
the kernel refuses the namespace).
"""

import concurrent.futures
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile

import blackbox
import cluster_fair_shares
import cluster_hostile_redis
import cluster_proxy_intake
import cluster_redis_auth
import cluster_site_service
import cluster_upstream_answers

NAME = "cluster_test"
BALANCER = "127.0.0.10"  # haproxy's source address towards the instances
# The budget: enough for the first rounds, spent in the last one (counted anew from Redis'
# restart, which keeps nothing).
BUDGET = 120
WAIT = 20  # seconds any one condition may take


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def request(query):
    return blackbox.program_request(query, fields="Connection: close\r\n")


def position(i, base=0):
    """A position of its own for each number."""
    return f"lat={(base + i) // 100 + 10}.{(base + i) % 100:02d}&lon=12.85"


def answer(port, query, source):
    """The status and Retry-After of one request from `source`."""
    data = b""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=30,
                                      source_address=(source, 0)) as connection:
            connection.sendall(request(query))
            while b"\r\n\r\n" not in data:
                piece = connection.recv(4096)
                if not piece:
                    break
                data += piece
    except OSError as error:
        return str(error), None
    if not data.startswith(b"HTTP/1.1 "):
        return "no answer", None
    # haproxy writes field names in lower case.
    retry = re.search(rb"\r\nretry-after: (\d+)", data, re.I)
    return int(data.split(b" ", 2)[1]), int(retry.group(1)) if retry else None


def many(port, jobs, workers=48):
    """Each (query, source) job at once, as far as `workers` go; their answers in order."""
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        return list(pool.map(lambda job: answer(port, *job), jobs))


class Upstream:
    """The fake Open-Meteo, its calls counted from the file it notes them in."""

    def __init__(self, script, folder):
        self.file = os.path.join(folder, "calls")
        open(self.file, "w").close()
        self.process = subprocess.Popen([sys.executable, script, "7.5", self.file],
                                        stdout=subprocess.PIPE, text=True)
        # It names its port as soon as it listens.
        if not select.select([self.process.stdout], [], [], WAIT)[0]:
            self.process.kill()
            raise RuntimeError("the fake Open-Meteo named no port")
        self.port = int(self.process.stdout.readline())

    def calls(self):
        with open(self.file, encoding="utf-8") as f:
            return len(f.read().splitlines())


class Redis:
    def __init__(self, port):
        self.port = port
        self.process = None

    def start(self):
        # No persistence: what it holds is a cache, built again by the next calls.
        self.process = subprocess.Popen(
            [blackbox.program("redis-server"), "--port", str(self.port), "--bind", "127.0.0.1",
             "--save", "", "--appendonly", "no", "--maxmemory", "16mb",
             "--maxmemory-policy", "allkeys-lru"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not blackbox.wait_until(lambda: self.answers(), WAIT):
            raise RuntimeError("redis-server did not start")

    def answers(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=1) as s:
                s.sendall(b"PING\r\n")
                return s.recv(16).startswith(b"+PONG")
        except OSError:
            return False

    def kill(self):
        self.process.kill()
        self.process.wait()


class Haproxy:
    def __init__(self, folder, port, instances):
        self.socket = os.path.join(folder, "haproxy.sock")
        servers = "\n".join(f"  server w{i} 127.0.0.1:{p}" for i, p in enumerate(instances, 1))
        config = os.path.join(folder, "haproxy.cfg")
        with open(config, "w", encoding="utf-8") as f:
            f.write(f"""global
  stats socket {self.socket} mode 600 level admin
  maxconn 4096
defaults
  mode http
  timeout connect 2s
  timeout client 30s
  timeout server 30s
  timeout check 2s
  retries 3
  option redispatch 1
  retry-on conn-failure empty-response response-timeout
frontend site
  bind 127.0.0.1:{port}
  default_backend wetterdienst
backend wetterdienst
  balance roundrobin
  option httpchk
  http-check send meth GET uri /healthz ver HTTP/1.1 hdr Host localhost
  default-server send-proxy-v2 check inter 100ms fall 1 rise 1 source {BALANCER}
{servers}
""")
        self.port = port
        self.process = subprocess.Popen([blackbox.program("haproxy"), "-db", "-f", config],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        text=True)

    def states(self):
        """Each server's state as haproxy's stats socket tells it."""
        try:
            with socket.socket(socket.AF_UNIX) as s:
                s.settimeout(2)
                s.connect(self.socket)
                s.sendall(b"show stat\n")
                data = b""
                while True:
                    piece = s.recv(65536)
                    if not piece:
                        break
                    data += piece
        except OSError:
            return {}
        states = {}
        for line in data.decode().splitlines():
            fields = line.split(",")
            if len(fields) > 17 and fields[0] == "wetterdienst" and fields[1].startswith("w"):
                states[fields[1]] = fields[17]
        return states

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


def main():
    executable, fake = blackbox.arguments(__doc__, 2)
    for tool in ("redis-server", "haproxy"):
        if blackbox.program(tool) is None:
            blackbox.skip(NAME, f"{tool} is missing")
    blackbox.enter_namespace(NAME)
    checks = blackbox.Checks(NAME)
    folder = tempfile.mkdtemp(prefix="cluster-test-")
    upstream = Upstream(fake, folder)
    redis = Redis(free_port())
    redis.start()
    instances = [blackbox.Service(
        executable, "--upstream", f"http://127.0.0.1:{upstream.port}",
        # Without a password, as a Redis that anyone on the host can write: the password and
        # TLS have their checks in cluster_redis_auth.
        "--shared-cache", f"redis://127.0.0.1:{redis.port}", "--shared-cache-unauthenticated",
        "--proxy-protocol-from", BALANCER, "--upstream-limit", f"{BUDGET}/h") for _ in range(3)]
    haproxy = Haproxy(folder, free_port(), [s.port for s in instances])
    try:
        alive = run(checks, upstream, redis, instances, haproxy)
        cluster_hostile_redis.run(checks, executable, upstream, redis, alive, haproxy, [3600])
        cluster_redis_auth.run(checks, executable, upstream, folder)
        cluster_fair_shares.run(checks, executable, upstream, redis, folder)
        cluster_upstream_answers.check(checks, executable, fake, redis.port, folder)
    finally:
        haproxy.stop()
        for service in instances:
            service.stop()
        if redis.process.poll() is None:
            redis.kill()
        upstream.process.kill()
        shutil.rmtree(folder, ignore_errors=True)
    checks.done()


def all_share(instances, up="1"):
    return all(blackbox.metrics(s.port).get("wetterdienst_shared_cache_up") == up
               for s in instances)


def run(checks, upstream, redis, instances, haproxy):
    everyone = ["w1", "w2", "w3"]
    checks.check("haproxy finds every instance healthy",
                 blackbox.wait_until(lambda: all(haproxy.states().get(w) == "UP"
                                                 for w in everyone), WAIT), haproxy.states())
    checks.check("every instance shares the cache",
                 blackbox.wait_until(lambda: all_share(instances), WAIT))

    # One upstream call per position across the cluster: six clients at once for each of 100
    # positions, from 100 client addresses, through haproxy's round robin.
    jobs = [(position(i), f"127.0.1.{i + 1}") for i in range(100) for _ in range(6)]
    answers = many(haproxy.port, jobs)
    checks.check("600 concurrent requests for 100 positions are all answered",
                 all(status == 200 for status, _ in answers),
                 [a for a in answers if a[0] != 200][:5])
    checks.check("one upstream call per position across the cluster", upstream.calls() == 100,
                 upstream.calls())

    # Clients told apart behind haproxy: one floods past its burst (20 at each instance: the
    # rate is counted per instance), another is still served.
    flood = many(haproxy.port, [(position(0), "127.0.2.1")] * 90, workers=8)
    other = many(haproxy.port, [(position(1), "127.0.2.2")] * 10, workers=4)
    checks.check("a client flooding past its burst gets 429",
                 any(status == 429 for status, _ in flood), [s for s, _ in flood])
    checks.check("another client behind the same balancer is answered",
                 all(status == 200 for status, _ in other), [s for s, _ in other])
    cluster_site_service.run(checks, upstream, haproxy, instances)

    # An instance killed under load: haproxy tries another, no answer is lost.
    def load(rounds, base_source):
        jobs = [(position(i % 100), f"127.0.{base_source + i // 250}.{i % 250 + 1}")
                for i in range(rounds)]
        return many(haproxy.port, jobs, workers=16)

    with concurrent.futures.ThreadPoolExecutor(1) as background:
        running = background.submit(load, 1500, 10)
        blackbox.wait_until(lambda: blackbox.metrics(instances[1].port).get(
            "wetterdienst_http_replies_total{code=\"200\"}", "0") != "0", WAIT)
        instances[1].process.kill()
        answers = running.result()
    checks.check("no failed answer while an instance is killed",
                 all(status == 200 for status, _ in answers),
                 [a for a in answers if a[0] != 200][:5])
    checks.check("haproxy takes the killed instance out",
                 blackbox.wait_until(lambda: haproxy.states().get("w2") == "DOWN", WAIT),
                 haproxy.states())
    alive = [instances[0], instances[2]]

    # A slow Redis (stopped): answers and /healthz go on without it.
    os.kill(redis.process.pid, signal.SIGSTOP)
    try:
        # Not timed: how fast is the benchmarks' to show; that the answer comes at all while
        # every Redis call stalls is the point here.
        health = [blackbox.exchange(s.port, b"GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n")
                  for s in alive]
        checks.check("/healthz is answered while Redis hangs", health == [200, 200], health)
        answers = many(haproxy.port, [(position(i, 1000), f"127.0.3.{i + 1}")
                                      for i in range(10)])
        checks.check("every request is answered while Redis hangs",
                     all(status == 200 for status, _ in answers), answers)
    finally:
        os.kill(redis.process.pid, signal.SIGCONT)
    checks.check("the instances share again once Redis answers",
                 blackbox.wait_until(lambda: all_share(alive), WAIT))

    # Redis killed: each instance goes on alone; restarted: they share again, unrestarted.
    redis.kill()
    answers = many(haproxy.port, [(position(i, 2000), f"127.0.4.{i + 1}") for i in range(20)])
    checks.check("every request is answered without Redis",
                 all(status == 200 for status, _ in answers), answers)
    checks.check("/metrics says the instances work alone",
                 blackbox.wait_until(lambda: all_share(alive, "0"), WAIT))
    redis.start()
    checks.check("the instances share again once Redis is back",
                 blackbox.wait_until(lambda: all_share(alive), WAIT))
    before = upstream.calls()
    answers = many(haproxy.port, [(position(i, 3000), f"127.0.5.{i + 1}")
                                  for i in range(10) for _ in range(4)])
    checks.check("after Redis' return, concurrent requests are answered",
                 all(status == 200 for status, _ in answers), answers[:5])
    checks.check("after Redis' return, one upstream call per position again",
                 upstream.calls() - before == 10, upstream.calls() - before)

    # The shared budget: counted in the new Redis from its start (10 calls so far). Past it,
    # positions without a value get 503 with Retry-After, whichever instance is asked.
    before = upstream.calls()
    answers = many(haproxy.port, [(position(i, 4000), f"127.0.{6 + i // 250}.{i % 250 + 1}")
                                  for i in range(BUDGET + 30)])
    spent = [retry for status, retry in answers if status == 503]
    checks.check("the budget holds across the instances",
                 upstream.calls() - before == BUDGET - 10, upstream.calls() - before)
    checks.check("past it, 503 with a Retry-After",
                 len(spent) == 40 and all(retry is not None and retry >= 1 for retry in spent),
                 (len(spent), spent[:3]))
    left = [blackbox.metrics(s.port).get('wetterdienst_upstream_budget_left{period="3600"}')
            for s in alive]
    checks.check("/metrics shows the budget spent", blackbox.wait_until(
        lambda: all(blackbox.metrics(s.port).get('wetterdienst_upstream_budget_left{period="3600"}')
                    == "0" for s in alive), WAIT), left)
    cluster_proxy_intake.run(checks, haproxy.port, [s.port for s in alive], BALANCER,
                             [position(i, 4000) for i in range(40)])
    return alive


if __name__ == "__main__":
    main()
