#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Usage: redis_tls_test.py SERVICE_EXECUTABLE

The password for Redis goes only to the Redis it is meant for. A real redis-server speaks TLS
only, with a password and a certificate from a CA made here; instances of the service reach it
over rediss://:
  - with that CA, by address and by name, they share the cache (AUTH went through);
  - with another CA, or by an address the certificate is not for, they do not, and say why;
  - a stranger holding the port in plain text, or over TLS with a certificate of its own, gets
    the handshake's first message and never AUTH nor the password; one that answers nothing
    holds the handshake no longer than the call's deadline;
  - redis:// with a password to a host that is not loopback is refused at start.
And the password handed over in the environment is gone from it once read: /proc/PID/environ
of the running service, read with the right to trace it (as root, or as the user namespace's
owner), no longer holds it, and the process is not dumpable (its /proc files are not its own
user's). In a network namespace of its own (blackbox.enter_namespace). Waits for conditions,
never for fixed times. Exits 0, 1 (a check failed) or 77 (skipped: redis-server or openssl
missing, or no namespace).
"""

import os
import shutil
import subprocess
import tempfile

import blackbox
import redis_tls

NAME = "redis_tls_test"
WAIT = 20
PASSWORD = "Pw-fuer-Redis-4711"
VARIABLE = "WETTERDIENST_REDIS_PASSWORD"


def shares(service, up="1"):
    return blackbox.wait_until(
        lambda: blackbox.metrics(service.port).get("wetterdienst_shared_cache_up") == up, WAIT)


def said(service, part):
    return blackbox.wait_until(lambda: any(part in line for line in service.lines()), WAIT)


def status_uid(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("Uid:"))


def main():
    [executable] = blackbox.arguments(__doc__, 1)
    for tool in ("redis-server", "openssl"):
        if blackbox.program(tool) is None:
            blackbox.skip(NAME, f"{tool} is missing")
    # A loopback of its own: the ports the test picks stay its own until Redis and the
    # strangers listen on them.
    blackbox.enter_namespace(NAME)
    checks = blackbox.Checks(NAME)
    folder = tempfile.mkdtemp(prefix="redis-tls-test-")
    running = []
    try:
        run(checks, executable, folder, running)
    finally:
        for part in reversed(running):
            part.stop()
        shutil.rmtree(folder, ignore_errors=True)
    checks.done()


def run(checks, executable, folder, running):
    ca = redis_tls.Ca(folder)
    other = redis_tls.Ca(folder, "other")
    password_file = os.path.join(folder, "password")
    with open(password_file, "w", encoding="utf-8") as f:
        f.write(PASSWORD + "\n")
    redis = redis_tls.TlsRedis(ca, redis_tls.free_port(), bind="127.0.0.1 127.0.0.2",
                               alt_names=("IP:127.0.0.1", "DNS:localhost"),
                               config=[f"requirepass {PASSWORD}"], password=PASSWORD)
    running.append(redis)

    def instance(url, ca_file, environment_password=False):
        flags = ["--shared-cache", url, "--shared-cache-ca-file", ca_file]
        if environment_password:
            os.environ[VARIABLE] = PASSWORD
        else:
            flags += ["--shared-cache-password-file", password_file]
        try:
            service = blackbox.Service(executable, *flags)
        finally:
            os.environ.pop(VARIABLE, None)
        running.append(service)
        return service

    # The right CA, by address (the password from the environment) and by name (from a file).
    by_address = instance(f"rediss://127.0.0.1:{redis.port}", ca.certificate, True)
    checks.check("with the right CA, by address, the instance shares the cache", shares(by_address),
                 by_address.log())
    by_name = instance(f"rediss://localhost:{redis.port}", ca.certificate)
    checks.check("with the right CA, by name, the instance shares the cache", shares(by_name),
                 by_name.log())
    secrets_gone(checks, by_address)

    # The wrong CA, the wrong address: no connection, and the log says why.
    wrong_ca = instance(f"rediss://127.0.0.1:{redis.port}", other.certificate)
    checks.check("with another CA, the certificate is refused",
                 said(wrong_ca, "Zertifikat von Redis abgewiesen") and shares(wrong_ca, "0"),
                 wrong_ca.log())
    wrong_name = instance(f"rediss://127.0.0.2:{redis.port}", ca.certificate)
    checks.check("at an address the certificate is not for, it is refused",
                 said(wrong_name, "Zertifikat von Redis abgewiesen: IP address mismatch")
                 and shares(wrong_name, "0"), wrong_name.log())

    # Strangers on a port, as while Redis is down: one in plain text, one with a self-signed
    # certificate for the very address. Each is tried twice (the instance tries again).
    self_signed = redis_tls.Ca(folder, "stranger")
    cert, key = self_signed.server("stranger-server", ["IP:127.0.0.1"])
    strangers = [("plain text", redis_tls.Stranger("127.0.0.1", redis_tls.free_port())),
                 ("TLS with a certificate of its own",
                  redis_tls.Stranger("127.0.0.1", redis_tls.free_port(), cert, key))]
    for what, stranger in strangers:
        running.append(stranger)
        service = instance(f"rediss://127.0.0.1:{stranger.port}", ca.certificate)
        tried = blackbox.wait_until(lambda s=stranger: s.connections >= 2, WAIT)
        got = stranger.received
        checks.check(f"a stranger in {what} is tried and never gets AUTH nor the password",
                     tried and b"AUTH" not in got and PASSWORD.encode() not in got
                     and shares(service, "0"), (stranger.connections, got[:40]))
    plain, own = (stranger for _, stranger in strangers)
    # One that takes the connection and answers nothing: the handshake ends with the call's
    # deadline, and the instance goes on alone.
    silent = redis_tls.Stranger("127.0.0.1", redis_tls.free_port(), silent=True)
    running.append(silent)
    service = instance(f"rediss://127.0.0.1:{silent.port}", ca.certificate)
    checks.check("a stranger that answers nothing holds the handshake no longer than its deadline",
                 said(service, "Zeitgrenze überschritten (TLS-Handschlag)")
                 and shares(service, "0") and b"AUTH" not in silent.received, service.log())
    checks.check("the stranger in plain text got the TLS handshake's first message alone",
                 plain.received.startswith(b"\x16\x03"), plain.received[:8])
    checks.check("the stranger with a certificate of its own completed no handshake",
                 own.handshakes == 0 and not own.received, own.handshakes)

    # In clear beyond loopback: refused before anything is sent.
    ended = subprocess.run([executable, "--port", "0", "--shared-cache", "redis://192.0.2.20",
                            "--shared-cache-password-file", password_file],
                           capture_output=True, text=True, timeout=60, check=False)
    checks.check("redis:// with a password to 192.0.2.20 is refused, naming rediss://",
                 ended.returncode == 2 and "rediss://" in ended.stderr
                 and PASSWORD not in ended.stderr, (ended.returncode, ended.stderr))


def secrets_gone(checks, service):
    """The password read from the environment is no longer in it, and the process is not
    dumpable."""
    pid = service.process.pid
    uid = status_uid(pid)
    owner = os.stat(f"/proc/{pid}/environ").st_uid
    # Root's, or where root is not mapped in this namespace, the overflow user's.
    checks.check("the service is not dumpable: its /proc files are not its user's",
                 uid != 0 and owner != uid, (uid, owner))
    checks.check("the log never shows the password",
                 all(PASSWORD not in line for line in service.lines()))
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            environ = f.read()
    except PermissionError:
        # Without the right to trace it: a process that is not dumpable keeps its environment
        # from its own user.
        checks.check("its environment cannot be read by its own user", uid == os.geteuid())
        return
    # Only the variable's own bytes are shown: the rest is the caller's environment.
    at = environ.find(VARIABLE.encode())
    checks.check("its environment no longer holds the password",
                 PASSWORD.encode() not in environ, environ[at:at + len(VARIABLE) + 24])


if __name__ == "__main__":
    main()
