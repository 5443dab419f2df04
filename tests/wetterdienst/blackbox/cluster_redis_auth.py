# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The cluster test's checks of Redis' authentication, each with a real redis-server of its own
in the cluster's network namespace and two instances of the service beside it:
  - a Unix socket: the instances need no password there, and share the cache;
  - a password (requirepass): the instances share the cache, one upstream call for a position
    asked at both;
  - TLS with a CA made in the test, and the ACL user that docs/site-service.md ships: the
    instances share the cache over rediss:// as that user, and Redis denied them nothing (its
    ACL LOG stays empty), so the page's ACL holds every command the service uses;
  - a stranger holding the TLS port with a self-signed certificate while Redis is down: the
    instances refuse it, and it never gets AUTH nor the password.
"""

import os
import re
import socket
import subprocess

import blackbox
import redis_tls
import site_guide_test

WAIT = 20
PASSWORD = "Passwort-des-Clusters-0815"
ADMIN = "Verwalter-Passwort-1"
GUIDE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "docs",
                     "site-service.md")


def run(checks, executable, upstream, folder):
    folder = os.path.join(folder, "redis-auth")
    os.mkdir(folder)
    password_file = os.path.join(folder, "password")
    with open(password_file, "w", encoding="utf-8") as f:
        f.write(PASSWORD + "\n")
    running = []

    def instance(url, *flags, password=True):
        if password:
            flags = ("--shared-cache-password-file", password_file, *flags)
        # What is checked here is who may talk to Redis, not how fast: on a loaded machine a
        # call may take longer than the default 200 ms, and an instance then rightly answers on
        # its own, asking upstream a second time.
        service = blackbox.Service(executable, "--upstream", f"http://127.0.0.1:{upstream.port}",
                                   "--shared-cache", url, "--shared-cache-timeout", "5", *flags)
        running.append(service)
        return service

    try:
        on_a_socket(checks, folder, upstream, instance, running)
        with_password(checks, folder, upstream, instance, running)
        with_tls_and_acl(checks, folder, upstream, instance, running)
    finally:
        for part in reversed(running):
            part.stop()


def share(services, up="1"):
    return blackbox.wait_until(lambda: all(
        blackbox.metrics(s.port).get("wetterdienst_shared_cache_up") == up for s in services),
        WAIT)


def one_call_for_both(upstream, services, query):
    """A position asked at each instance in turn: the upstream calls it took."""
    before = upstream.calls()
    answers = [blackbox.exchange(s.port, blackbox.program_request(query)) for s in services]
    return answers, upstream.calls() - before


def on_a_socket(checks, folder, upstream, instance, running):
    """A Redis on a Unix socket of the test's own, without a password: the socket's mode is
    the control, and the instances start and share without one."""
    path = os.path.join(folder, "redis.sock")
    redis = subprocess.Popen(
        [blackbox.program("redis-server"), "--port", "0", "--unixsocket", path,
         "--unixsocketperm", "700", "--save", "", "--appendonly", "no", "--dir", folder],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    running.append(Process(redis))
    blackbox.wait_until(lambda: os.path.exists(path), WAIT)
    services = [instance(f"unix://{path}", password=False) for _ in range(2)]
    checks.check("instances on a Unix socket without a password share the cache",
                 share(services))
    answers, calls = one_call_for_both(upstream, services, "lat=48.85&lon=2.35")
    checks.check("on the socket, one upstream call for a position asked at both",
                 answers == [200, 200] and calls == 1, (answers, calls))


def with_password(checks, folder, upstream, instance, running):
    port = redis_tls.free_port()
    redis = subprocess.Popen(
        [blackbox.program("redis-server"), "--port", str(port), "--bind", "127.0.0.1",
         "--save", "", "--appendonly", "no", "--dir", folder, "--requirepass", PASSWORD],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    running.append(Process(redis))

    def without_password():
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1) as s:
                s.sendall(b"PING\r\n")
                return s.recv(64).decode(errors="replace")
        except OSError as error:
            return str(error)
    checks.check("Redis with requirepass refuses a client without the password",
                 blackbox.wait_until(lambda: without_password().startswith("-NOAUTH"), WAIT),
                 without_password())
    services = [instance(f"redis://127.0.0.1:{port}") for _ in range(2)]
    checks.check("instances with the password share the cache", share(services))
    answers, calls = one_call_for_both(upstream, services, "lat=-33.86&lon=151.20")
    checks.check("with the password, one upstream call for a position asked at both",
                 answers == [200, 200] and calls == 1, (answers, calls))


def acl_lines():
    """The page's ACL user, as redis.conf lines, with this test's password."""
    guide = site_guide_test.Guide(GUIDE)
    lines = [line.strip() for line in guide["redis-password"].splitlines()
             if re.match(r"\s*user\s", line)]
    return [re.sub(r">\S+", ">" + PASSWORD, line) for line in lines]


def with_tls_and_acl(checks, folder, upstream, instance, running):
    ca = redis_tls.Ca(folder)
    lines = acl_lines()
    user = next((re.match(r"user\s+(\S+)\s+on\b", line) for line in lines
                 if re.match(r"user\s+(\S+)\s+on\b", line)), None)
    checks.check("the page ships an ACL user for the instances", user, lines)
    if user is None:
        return
    port = redis_tls.free_port()
    redis = redis_tls.TlsRedis(ca, port, config=[*lines, f"user verwalter on >{ADMIN} ~* &* +@all"],
                               password=ADMIN, user="verwalter")
    running.append(redis)
    url = f"rediss://{user.group(1)}@127.0.0.1:{port}/1"
    services = [instance(url, "--shared-cache-ca-file", ca.certificate) for _ in range(2)]
    checks.check("instances over TLS, as the page's ACL user, share the cache", share(services),
                 [s.log() for s in services])
    answers, calls = one_call_for_both(upstream, services, "lat=35.68&lon=139.69")
    checks.check("over TLS, one upstream call for a position asked at both",
                 answers == [200, 200] and calls == 1, (answers, calls))
    denied = redis.ask("ACL", "LOG")
    checks.check("Redis denied the page's ACL user nothing (ACL LOG is empty)",
                 denied.endswith("*0\r\n"), denied[-300:])
    size = redis.ask("DBSIZE", database=1)
    checks.check("the instances keep their keys in the database the URL names",
                 re.search(r":([1-9]\d*)\r\n$", size), size[-100:])

    # Redis down, and a stranger on its port with a certificate of its own for the very
    # address: the instances try it (they try Redis again) and send it nothing.
    redis.stop()
    stranger_ca = redis_tls.Ca(folder, "stranger")
    cert, key = stranger_ca.server("stranger-server", ["IP:127.0.0.1"])
    stranger = redis_tls.Stranger("127.0.0.1", port, cert, key)
    running.append(stranger)
    tried = blackbox.wait_until(lambda: stranger.connections >= len(services), WAIT)
    checks.check("a stranger on the TLS port with a self-signed certificate is refused",
                 tried and stranger.handshakes == 0 and share(services, "0"),
                 (stranger.connections, stranger.handshakes))
    checks.check("the stranger never gets AUTH nor the password",
                 b"AUTH" not in stranger.received and PASSWORD.encode() not in stranger.received,
                 stranger.received[:40])


class Process:
    """A started process with the stop() of the others."""

    def __init__(self, process):
        self.process = process

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
