# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Network namespaces: a driver whose servers need port 80, or must not meet this machine's,
runs in a network of its own with loopback up and nothing else.
"""

import os
import shutil
import socket
import subprocess
import sys

from .report import wait_for

MARK = "GWTEST_OWN_NETWORK"


def run_in_own_network():
    """Starts the calling script once more inside a network namespace of its own (port 80 needs
    no privilege of the machine's there), loopback up, and ends with its status. Returns at once
    in the copy that already runs there."""
    if os.environ.get(MARK):
        return
    refused = refusal()
    if refused:
        sys.exit(f"{os.path.basename(sys.argv[0])}: {refused}")
    os.environ[MARK] = "1"
    argv = [sys.executable, os.path.abspath(sys.argv[0]), *sys.argv[1:]]
    os.execvp("unshare", unshare_argv(argv))


def user_namespace_flags():
    """unshare's flags for a user namespace that owns the namespaces made with it: none as root;
    as a user, one in which the user keeps their own user id and holds every capability, handed
    on to what runs there (ambient), so that `ip`, `mount` and a listener on port 80 work in it.
    Not --map-root-user: a service started as root gives root up for an account such as nobody,
    which a namespace that maps only the user cannot offer, and so it would end at once."""
    if os.geteuid() == 0:
        return []
    return ["--user", "--map-current-user", "--keep-caps"]


def refusal():
    """None when this process can make the namespaces; otherwise why not, for a skip message.
    As a user that takes a user namespace, which Debian's kernel grants (a kernel built or set
    to refuse them to users is the one reason)."""
    if shutil.which("unshare") is None or shutil.which("ip") is None:
        return "needs unshare and ip (util-linux, iproute2)"
    if os.geteuid() == 0:
        return None
    tried = subprocess.run(["unshare", *user_namespace_flags(), "--net", "--mount", "true"],
                           capture_output=True, text=True, check=False)
    if tried.returncode == 0:
        return None
    return ("the kernel refuses user namespaces to users (sysctl user.max_user_namespaces, "
            f"kernel.unprivileged_userns_clone): {tried.stderr.strip()}")


def unshare_argv(argv, mount=False, pid=False, mount_proc=None):
    """The command line that runs argv in a fresh network namespace (as a user, inside a user
    namespace of its own: user_namespace_flags()), with loopback up first. `mount` adds a mount
    namespace whose mounts stay in it; `pid` a process namespace of its own whose processes all
    end with argv. `mount_proc` mounts the new namespace's /proc there (a root's /proc before a
    chroot)."""
    prefix = ["unshare", *user_namespace_flags(), "--net"]
    if mount or pid:
        prefix.append("--mount")
    if pid:
        prefix += ["--pid", "--fork", "--kill-child"]
        prefix.append(f"--mount-proc={mount_proc}" if mount_proc else "--mount-proc")
    return prefix + ["sh", "-c", 'ip link set lo up && exec "$@"', "sh", *argv]


class Peer:
    """A host on the network beside this namespace: a network namespace of its own, linked to
    this one by a veth pair, `address` there and `local` here (a /24 of both)."""

    def __init__(self, local, address, names=("gw-machine", "gw-client")):
        self.local, self.address = local, address
        here, there = names
        # unshare without --fork: the sleep itself is the namespace's first process.
        self.holder = subprocess.Popen(["unshare", "--net", "sleep", "infinity"])
        _run("ip", "link", "add", here, "type", "veth", "peer", "name", there)
        if not wait_for(lambda: subprocess.run(["ip", "link", "set", there, "netns",
                                                str(self.holder.pid)], check=False,
                                               capture_output=True).returncode == 0, 30):
            raise RuntimeError("the peer's network namespace did not come up")
        _run("ip", "addr", "add", f"{local}/24", "dev", here)
        _run("ip", "link", "set", here, "up")
        self.inside("ip", "addr", "add", f"{address}/24", "dev", there)
        self.inside("ip", "link", "set", there, "up")
        self.inside("ip", "link", "set", "lo", "up")

    def inside(self, *command):
        """Runs a command in the peer's network; returns its output."""
        return _run("nsenter", "-t", str(self.holder.pid), "-n", *command)

    def close(self):
        self.holder.kill()
        self.holder.wait()


def _run(*command):
    done = subprocess.run(command, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed ({done.returncode}):\n"
                           f"{done.stdout}{done.stderr}")
    return done.stdout + done.stderr


def connects(port, host="127.0.0.1"):
    try:
        with socket.create_connection((host, port), timeout=1):
            return True
    except OSError:
        return False


def wait_until_listening(port, seconds, host="127.0.0.1"):
    return wait_for(lambda: connects(port, host), seconds, 0.05)
