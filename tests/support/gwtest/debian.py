# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The Debian archive of this machine's apt sources, for the fresh Debian roots that the package
and newcomer checks make: never a host name of our own, always the one apt is set up with."""

import os
import subprocess

# scripts/lib of the checkout, where debian-mirror.sh reads the apt sources (scripts/windows-sdk
# reads them with it too).
LIB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "lib")


def mirrors(suite):
    """The archive of this machine's apt sources (debian-mirror.sh; GRADWANDLER_DEBIAN_MIRROR
    overrides it) for `suite`, and its security archive, or "" where there is none."""
    def ask(function, name):
        out = subprocess.run(["bash", "-c", f'source "$1/debian-mirror.sh"; {function} "$2"',
                              "bash", LIB, name], capture_output=True, text=True,
                             check=False).stdout
        return out.strip().split("\n")[0].strip()
    return ask("debian_mirror", suite), ask("uri_for_suite", f"{suite}-security")


def write_sources(root, suite, mirror, security):
    """A freshly installed Debian's sources in `root`: the release, its updates, security."""
    with open(f"{root}/etc/apt/sources.list", "w", encoding="utf-8") as f:
        f.write(f"deb {mirror} {suite} main\ndeb {mirror} {suite}-updates main\n")
        if security:
            f.write(f"deb {security} {suite}-security main\n")
