#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Usage: port_taken_test.py SERVICE_EXECUTABLE

A listening address whose port another program holds ends the service with status 3 and one
error line that names the address and port and says that another program holds it. Each row a
program holding a port (on the same address, or on every address), then the service asked to
listen there. Exits 0 or 1.
"""

import socket
import subprocess

import blackbox

NAME = "port_taken_test"


def ipv6_loopback():
    try:
        with socket.socket(socket.AF_INET6) as s:
            s.bind(("::1", 0))
        return True
    except OSError:
        return False


def main():
    [executable] = blackbox.arguments(__doc__, 1)
    checks = blackbox.Checks(NAME)
    cases = [
        # (the holder's family and address, the service's address, its endpoint as logged)
        (socket.AF_INET, "127.0.0.1", "127.0.0.1", "127.0.0.1:{}"),
        (socket.AF_INET, "0.0.0.0", "127.0.0.1", "127.0.0.1:{}"),
    ]
    if ipv6_loopback():
        cases.append((socket.AF_INET6, "::1", "::1", "[::1]:{}"))
    for family, held, address, endpoint in cases:
        with socket.socket(family) as holder:
            holder.bind((held, 0))
            holder.listen()
            port = holder.getsockname()[1]
            # The timeout only keeps a service that wrongly went on serving from hanging the test.
            ended = subprocess.run([executable, "--listen", address, "--port", str(port)],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                   timeout=60, check=False)
        lines = ended.stderr.splitlines()
        what = f"{address} with port {port} held on {held}"
        checks.check(f"{what}: status 3", ended.returncode == 3, ended.returncode)
        said = endpoint.format(port) + " ist belegt: ein anderes Programm lauscht dort schon"
        checks.check(f"{what}: one line that says so",
                     len(lines) == 1 and said in lines[0], lines)
    checks.done()


if __name__ == "__main__":
    main()
