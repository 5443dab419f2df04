#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Proves the Debian packages on a fresh Debian 12 root.

Usage: tests/system/package/run.py BUILD_DIR
       (as root; `make package-test` passes build and PYTHONPATH=tests/support)

Checks the Debian packages in BUILD_DIR (exactly one gradwandler_*.deb and one
gradwandler-wetterdienst_*.deb) with lintian (no error, no warning), then proves on a fresh
Debian 12 root, with both packages in a local apt repository as a user's archive would hold
them:
- installing the program brings the service by default (its Recommends);
- the program's Depends alone are enough to run it, and the service installs beside it;
- the settings file /etc/default/gradwandler-wetterdienst is a conffile, shipped with an empty
  WETTERDIENST_SITE_SERVICE, and an administrator's edit of it stays when the package is
  installed over itself;
- inside a network namespace of its own, the service started the way its socket unit starts it
  (systemd-socket-activate on the unit's loopback addresses, the flags from
  /etc/default/gradwandler-wetterdienst) in front of a fake Open-Meteo, the installed program
  under Xvfb (start.py, drivers/start.py): its window appears at the client size of the
  layout tool, a click on Button1 brings the fetched temperature into all three gauges, and
  without the service the click gives the error box and the program goes on;
- beside web servers (web_servers.py, drivers/web_servers.py): installing nginx-light and then
  apache2 fires the package's trigger, which leaves port 80 to them (the port-80 socket's link
  gone, the backend socket's made); `nginx -t` and `apache2ctl configtest` pass with the
  package's snippets enabled; and in a network namespace of its own, nginx and then Apache in
  front of the service as its backend socket starts it answer the program's request with the
  fake Open-Meteo's value, pass Host, Origin and Sec-Fetch-* on unchanged (a stand-in backend
  echoes them), keep other paths and refuse a client from the network;
- booted with systemd (systemd-nspawn, boot.py, drivers/boot.py): Apache installed while
  the port-80 socket listens gets port 80 from the trigger; the backend socket is the unix
  socket /run/gradwandler-wetterdienst/http.sock (root:www-data, 0660), through which Apache
  (installed after the package) and nginx pass the program's request; the service that the
  backend socket starts asks the site's service named in /etc/default/gradwandler-wetterdienst; `systemd-analyze
  security` rates the service at most 1.5, and inside its namespaces /run/lock, /dev/shm and
  /dev/mqueue take no file; Apache and the port-80 socket both enabled, Apache holds port 80
  after the boot; a package of the previous layout (backend on 127.0.0.1:8480: this package
  with the units, snippets and maintainer scripts of the commit before the unix socket, taken
  from git) installed in its place and upgraded to this one moves to the unix socket.
Each step is a module of this folder (packages, lintian, root, install, settings_file, start,
web_servers, boot), and steps() below lists them in their order; session.py holds what they
share, drivers/ what runs inside the root (and the boot beside it).
The package's maintainer scripts run in a network namespace of their own, so that what listens
on this machine's port 80 does not count as the root's. Prints one line per check, PASS or FAIL,
and a last PASS or FAIL line; exits 0 or 1 (2: usage).

The fresh root is a debootstrap minbase of bookworm from the mirror this machine's apt uses
(GRADWANDLER_DEBIAN_MIRROR overrides it). It is made once and kept pristine under
BUILD_DIR/package-root/base; every run installs into a throw-away overlay on top of it, so each
run starts from the same untouched root and later runs skip the debootstrap. Logs of the last
run are in BUILD_DIR/package-root/logs.
"""

import os
import shutil
import sys
import time

from gwtest.debian import mirrors

import boot
import install
import lintian
import packages
import root
import settings_file
import start
import web_servers
from session import NAME, SUITE, Run, Stop


def steps(run):
    """The steps, in their order; each later one stands on the root the earlier ones left."""
    if os.geteuid() != 0:
        print(f"{NAME}: must run as root (debootstrap, chroot and mount need it)",
              file=sys.stderr)
        return 1
    missing = [t for t in ("debootstrap", "chroot", "unshare", "mount", "umount", "findmnt",
                           "lintian", "dpkg-scanpackages") if shutil.which(t) is None]
    if missing:
        print(f"{NAME}: missing {' '.join(missing)} (run scripts/install-deps package)",
              file=sys.stderr)
        return 1
    os.makedirs(run.cache, exist_ok=True)
    shutil.rmtree(run.logs, ignore_errors=True)
    os.makedirs(run.logs)
    ok = False
    try:
        packages.check(run)
        lintian.check(run)
        mirror, security = mirrors(SUITE)
        if not mirror:
            run.checks.fail("the_mirror", f"no apt source for {SUITE} found in "
                            "/etc/apt/sources.list{,.d}; set GRADWANDLER_DEBIAN_MIRROR")
            raise Stop("the_mirror")
        root.base(run, mirror, security)
        root.for_this_run(run)
        install.check(run)
        settings_file.check(run)
        run.copy_drivers()
        start.check(run)
        web_servers.check(run)
        boot.check(run)
        ok = True
    except Stop as stop:
        run.say(f"stopped after {stop}")
    finally:
        cleaned = run.remove_tree(run.run_dir) and run.remove_tree(run.base + ".new")
    status = run.checks.finish()
    deb = os.path.basename(run.deb) if run.deb else "the packages"
    if status == 0 and ok and cleaned:
        print(f"{NAME}: PASS ({deb} with its weather service installs, starts and fetches on "
              "a fresh Debian 12, alone and behind nginx and Apache, "
              f"{time.monotonic() - run.checks.started:.0f}s)")
        return 0
    print(f"{NAME}: FAIL ({deb}; logs in {run.logs})")
    return 1


def main():
    if len(sys.argv) != 2:
        print(f"usage: {sys.argv[0]} BUILD_DIR", file=sys.stderr)
        return 2
    if not os.path.isdir(sys.argv[1]):
        print(f"{NAME}: {sys.argv[1]} is not a directory\n{NAME}: FAIL", file=sys.stderr)
        return 1
    try:
        return steps(Run(sys.argv[1]))
    except KeyboardInterrupt:
        return 130


if __name__ == "__main__":
    sys.exit(main())
