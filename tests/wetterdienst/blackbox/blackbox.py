# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Helpers for the weather service's black-box tests: the real executable, started on a port
the system picks, asked over raw sockets, each check a line of its own.

A test calls `enter_namespace()` first when it needs a network (and mount) namespace of its own,
then `Service(...)` to start the executable, `get(...)` to ask it, and `Checks` (gwtest.report's)
to report. Exit codes are gwtest.report's: 0 passed, 1 a check failed, 77 skipped.
"""

import os
import re
import shutil
import socket
import subprocess
import sys
import threading

from gwtest import netns, report
from gwtest.processes import end
from gwtest.report import SKIPPED, wait_for

# The tests' report: the one of every driver, a PASS or FAIL line per check.
Checks = report.Checks


def skip(name, why):
    print(f"{name}: skipped, {why}")
    sys.exit(SKIPPED)


def arguments(usage, count):
    """The command line's `count` arguments, as absolute paths; without exactly that many, the
    usage (the driver's docstring) and exit status 2."""
    if len(sys.argv) != count + 1:
        print(usage, file=sys.stderr)
        sys.exit(2)
    return [os.path.abspath(argument) for argument in sys.argv[1:]]


def enter_namespace(name, mount=False):
    """Re-runs this script in a network namespace of its own with loopback up (and a mount
    namespace whose mounts stay private to it), as a user inside a user namespace of its own
    (gwtest.netns); returns in the child only. Skips when the kernel gives no such namespace."""
    if os.environ.get("GRADWANDLER_TEST_NETNS") == name:
        return
    refused = netns.refusal()
    if refused:
        skip(name, refused)
    env = dict(os.environ, GRADWANDLER_TEST_NETNS=name)
    result = subprocess.run(netns.unshare_argv([sys.executable, *sys.argv], mount=mount),
                            env=env, check=False)
    sys.exit(result.returncode)


def program(name):
    """The path of the program `name`, or None. Searched in /usr/sbin and /sbin as well: a
    user's PATH on Debian lacks them, and daemons such as haproxy live there."""
    path = os.pathsep.join([os.environ.get("PATH", os.defpath), "/usr/sbin", "/sbin"])
    return shutil.which(name, path=path)


def wait_until(condition, timeout, step=0.01):
    """Polls `condition` until it returns something true or `timeout` seconds have passed;
    returns its last result."""
    return wait_for(condition, timeout, step)


class Service:
    """The service executable with `flags`, listening on 127.0.0.1 at a port the system picks
    (unless the flags name one). Its standard error is collected in `log()`. `environment`
    adds variables; a site's service configured in the caller's own environment is left out,
    so that every instance asks whom its flags name."""

    def __init__(self, executable, *flags, listen=True, preexec_fn=None, environment=None):
        args = [executable]
        if listen:
            args += ["--listen", "127.0.0.1", "--port", "0"]
        args += list(flags)
        env = {k: v for k, v in os.environ.items() if k != "WETTERDIENST_SITE_SERVICE"}
        env.update(environment or {})
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        text=True, preexec_fn=preexec_fn, env=env)
        self._lines = []
        self._lock = threading.Lock()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        found = wait_until(lambda: self._port(), 30)
        if not found:
            self.stop()
            raise RuntimeError("the service did not listen:\n" + self.log())
        self.port = found

    def _read(self):
        for line in self.process.stderr:
            with self._lock:
                self._lines.append(line.rstrip("\n"))

    def _port(self):
        if self.process.poll() is not None and not self._reader.is_alive():
            raise RuntimeError("the service ended:\n" + self.log())
        for line in self.lines():
            match = re.search(r"lauscht auf [0-9.]+:(\d+)", line)
            if match:
                return int(match.group(1))
        return None

    def lines(self):
        with self._lock:
            return list(self._lines)

    def log(self):
        return "\n".join(self.lines())

    def stop(self):
        """SIGTERM, then the exit status."""
        status = end(self.process, 30)
        self._reader.join(5)
        return status

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def program_request(query="lat=50.833&lon=12.85", host="localhost", fields=""):
    """The request the program sends, with further fields if given."""
    return (f"GET /data/2.5/weather?{query}&mode=xml&units=metric&lang=de HTTP/1.1\r\n"
            f"Host: {host}\r\n{fields}\r\n").encode()


def status_line(connection):
    """The status (an int) of the answer arriving on a connected socket, or what came instead."""
    data = b""
    while b"\r\n" not in data:
        piece = connection.recv(4096)
        if not piece:
            return "closed without an answer"
        data += piece
    return int(data.split(b" ", 2)[1])


def exchange(port, request, timeout=30, source="127.0.0.1", address="127.0.0.1"):
    """One request on a fresh connection to address (IPv4 or IPv6) from source; the reply's
    status (an int), "refused", or an exception's text."""
    try:
        with socket.create_connection((address, port), timeout=timeout,
                                      source_address=(source, 0)) as connection:
            connection.sendall(request)
            return status_line(connection)
    except ConnectionRefusedError:
        return "refused"
    except OSError as error:
        return str(error)


def fetch(port, request, timeout=30, address="127.0.0.1", source=None):
    """Every byte of the answer to one request sent with "Connection: close" (added where the
    request has none) to address, from source if given; what arrived before a failure."""
    if b"\r\nconnection:" not in request.lower():
        request = request.replace(b"\r\n\r\n", b"\r\nConnection: close\r\n\r\n", 1)
    data = b""
    try:
        source_address = (source, 0) if source else None
        with socket.create_connection((address, port), timeout=timeout,
                                      source_address=source_address) as connection:
            connection.sendall(request)
            while True:
                piece = connection.recv(65536)
                if not piece:
                    return data
                data += piece
    except OSError:
        return data


def metrics(port, address="127.0.0.1", source=None, timeout=30):
    """The service's /metrics as {name with its labels: value}."""
    text = fetch(port, b"GET /metrics HTTP/1.1\r\nHost: localhost\r\n\r\n", timeout, address,
                 source).decode(errors="replace")
    return dict(re.findall(r"^(wetterdienst_[a-z_]+(?:\{[^}]*\})?) (\S+)$", text, re.M))
