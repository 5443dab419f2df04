# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The root booted with systemd (drivers/boot.py), and the upgrade from the package's previous
layout."""

import os
import re
import shutil
import subprocess
import sys

from session import CHECKOUT, CLEAN_ENV, DRIVERS, LIBRARY, Stop


# The files that made the previous layout of the package, at the paths they had in git then (they
# have lived under packaging/ since), and where they go in the package.
PREVIOUS_LAYOUT = {
    "src/wetterdienst/systemd/gradwandler-wetterdienst-backend.socket":
        "usr/lib/systemd/system/gradwandler-wetterdienst-backend.socket",
    "src/wetterdienst/systemd/gradwandler-wetterdienst.service.in":
        "usr/lib/systemd/system/gradwandler-wetterdienst.service",
    "src/wetterdienst/webserver/nginx.conf": "etc/nginx/snippets/gradwandler-wetterdienst.conf",
    "src/wetterdienst/webserver/apache2.conf":
        "etc/apache2/conf-available/gradwandler-wetterdienst.conf",
    "src/wetterdienst/webserver/behind-a-web-server.txt":
        "usr/share/gradwandler-wetterdienst/behind-a-web-server.txt",
    "src/wetterdienst/systemd/postinst": "DEBIAN/postinst",
    "src/wetterdienst/systemd/prerm": "DEBIAN/prerm",
    "src/wetterdienst/systemd/postrm": "DEBIAN/postrm",
}


def previous_layout(run):
    """This service package with the units, snippets and maintainer scripts of the commit
    before the backend became a unix socket, at a lower version; None where git or its
    history is not at hand."""
    repo = CHECKOUT

    def git(*args):
        return subprocess.run(["git", "-C", repo, *args], capture_output=True, text=True,
                              check=False)
    found = git("log", "--reverse", "--format=%H", "-S", "http.sock", "--",
                "src/wetterdienst/systemd/gradwandler-wetterdienst-backend.socket")
    commits = found.stdout.split()
    if shutil.which("git") is None or found.returncode != 0 or not commits:
        run.say("no history of the backend socket in git: the upgrade was not tried")
        return None
    before = commits[0] + "^"
    work = os.path.join(run.cache, "previous")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    tree = os.path.join(work, "tree")
    subprocess.run(["dpkg-deb", "-R", run.service_deb, tree], check=True)
    for source, target in PREVIOUS_LAYOUT.items():
        shown = git("show", f"{before}:{source}")
        if shown.returncode != 0 or not os.path.exists(os.path.join(tree, target)):
            run.say(f"{source} is not in {before} or not in the package: the upgrade was "
                    "not tried")
            return None
        text = shown.stdout.replace("@WETTERDIENST_EXECUTABLE@",
                                    "/usr/sbin/gradwandler-wetterdienst")
        with open(os.path.join(tree, target), "w", encoding="utf-8") as f:
            f.write(text)
    control = os.path.join(tree, "DEBIAN/control")
    with open(control, encoding="utf-8") as f:
        text = f.read()
    with open(control, "w", encoding="utf-8") as f:
        f.write(re.sub(r"^Version: (\S+)$", r"Version: \1~previous", text, flags=re.M))
    files = subprocess.run(["find", ".", "-type", "f", "!", "-path", "./DEBIAN/*",
                            "-printf", "%P\\n"], cwd=tree, capture_output=True, text=True,
                           check=True).stdout.split()
    with open(os.path.join(tree, "DEBIAN/md5sums"), "w", encoding="utf-8") as f:
        f.write(subprocess.run(["md5sum", *sorted(files)], cwd=tree, capture_output=True,
                               text=True, check=True).stdout)
    deb = os.path.join(work, "gradwandler-wetterdienst_previous.deb")
    if not run.command(["dpkg-deb", "--root-owner-group", "-b", tree, deb],
                       "previous-layout.log"):
        raise Stop("the previous layout's package")
    run.say(f"the previous layout: the units, snippets and scripts of the parent of {commits[0][:12]}")
    return deb


def check(run):
    # What a root without systemd as PID 1 cannot show: the boot's order, and the trigger
    # with systemd starting and stopping units. systemd-nspawn boots the root in a network
    # of its own.
    if shutil.which("systemd-nspawn") is None:
        run.say("systemd-nspawn is missing (systemd-container): the boot was not tried")
        return
    run.say("booting the root with systemd-nspawn")
    for d in ("proc", "sys", "dev/pts", "var/cache/apt/archives"):
        subprocess.run(["umount", f"{run.root}/{d}"], check=False)
    previous = previous_layout(run)
    # On this machine, beside the root: the library from here.
    run.relay([sys.executable, os.path.join(DRIVERS, "boot.py"), run.root,
               os.path.join(run.cache, "archives"), run.logs]
              + ([previous, run.service_deb] if previous else []), "boot.log",
              env=dict(CLEAN_ENV, PYTHONPATH=LIBRARY))
