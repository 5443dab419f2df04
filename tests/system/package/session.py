# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""What the package test's steps share: the run's state and its helpers in and around the root."""

import os
import shutil
import subprocess
import sys
import time

import gwtest
from gwtest import netns
from gwtest.report import Checks


NAME = "package-test"
HERE = os.path.dirname(os.path.abspath(__file__))
# What runs in the root (or, for the boot, beside it), copied there with the drivers' library.
DRIVERS = os.path.join(HERE, "drivers")
LIBRARY = os.path.dirname(os.path.dirname(os.path.abspath(gwtest.__file__)))
CHECKOUT = os.path.realpath(os.path.join(HERE, "..", "..", ".."))
SUITE, ARCH = "bookworm", "amd64"
WINDOW_SECONDS = 30
APP_ID = "de.gradwandler.Gradwandler"
SERVICE_FILES = ["/usr/sbin/gradwandler-wetterdienst",
                 "/lib/systemd/system/gradwandler-wetterdienst.service",
                 "/lib/systemd/system/gradwandler-wetterdienst.socket"]
INSTALLED_FILES = ["/usr/bin/gradwandler", f"/usr/share/applications/{APP_ID}.desktop",
                   f"/usr/share/metainfo/{APP_ID}.metainfo.xml",
                   f"/usr/share/icons/hicolor/64x64/apps/{APP_ID}.png",
                   f"/usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg"]
# Only for driving the program; installed after the packages so they cannot stand in for a
# dependency a package forgot (see the library checks). systemd brings systemd-socket-activate,
# x11-utils the window queries, python3-xlib the pixels.
TEST_TOOLS = ["xvfb", "xauth", "xdotool", "x11-utils", "python3", "python3-xlib", "systemd"]
# The units' settings, and a site's service an administrator puts there.
DEFAULTS = "/etc/default/gradwandler-wetterdienst"
SITE = "http://wetter.schule.example:8080"
CLEAN_ENV = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": "/root", "LANG": "C.UTF-8",
             "DEBIAN_FRONTEND": "noninteractive"}


class Stop(Exception):
    """A step the later ones need failed: the run ends here."""


class Run:
    """What the steps share: the build, the checks' report, the cached base root and this
    run's root, the packages once found, and the commands, mounts and logs in and around
    the root."""

    def __init__(self, build_dir):
        self.build = os.path.realpath(build_dir)
        self.checks = Checks(NAME)
        self.cache = os.path.realpath(os.path.join(self.build, "package-root"))
        self.base = os.path.join(self.cache, "base")
        self.run_dir = os.path.join(self.cache, "run")
        self.root = os.path.join(self.run_dir, "root")
        self.logs = os.path.join(self.cache, "logs")
        self.deb = self.service_deb = None

    def say(self, text):
        self.checks.say(text)

    def must(self, check, *args, name=None):
        """A check the rest of the run stands on."""
        if not self.checks.run(check, *args, name=name):
            raise Stop(name or check.__name__)

    def log(self, name):
        return os.path.join(self.logs, name)

    def command(self, argv, log, env=None):
        """Runs argv with its output to the log; returns whether it succeeded."""
        with open(self.log(log), "ab") as out:
            return subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=subprocess.STDOUT, env=env or CLEAN_ENV,
                                  check=False).returncode == 0

    def in_root(self, *argv, log, root=None):
        return self.command(["chroot", root or self.root, *argv], log)

    def root_output(self, *argv):
        return subprocess.run(["chroot", self.root, *argv], env=CLEAN_ENV, capture_output=True,
                              text=True, check=False)

    def tail(self, log, lines=40):
        with open(self.log(log), encoding="utf-8", errors="replace") as f:
            return "\n".join(f.read().splitlines()[-lines:])

    def apt_install_isolated(self, log, *packages):
        """Downloaded first, then installed without a network, so that the maintainer scripts
        see a port 80 of the root's own."""
        return (self.in_root("apt-get", "install", "-y", "--download-only", *packages, log=log)
                and self.command(["unshare", "--net", "chroot", self.root, "apt-get", "install",
                                  "-y", *packages], log))

    @staticmethod
    def mounts_below(directory):
        targets = subprocess.run(["findmnt", "-rn", "-o", "TARGET"], capture_output=True,
                                 text=True, check=False).stdout.splitlines()
        return sorted((t for t in targets if t == directory or t.startswith(directory + "/")),
                      reverse=True)

    def unmount_below(self, directory):
        for target in self.mounts_below(directory):
            if subprocess.run(["umount", target], capture_output=True, check=False).returncode:
                subprocess.run(["umount", "-l", target], capture_output=True, check=False)

    @staticmethod
    def kill_processes_in(directory):
        """Ends every process whose root directory lies in `directory`, by process id."""
        for _ in range(10):
            found = False
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    root = os.readlink(f"/proc/{pid}/root")
                except OSError:
                    continue
                if root == directory or root.startswith(directory + "/"):
                    found = True
                    try:
                        os.kill(int(pid), 9)
                    except OSError:
                        pass
            if not found:
                return
            time.sleep(0.2)

    def remove_tree(self, directory):
        """Removes a tree once nothing is mounted in it any more; never crosses into a mount."""
        if not os.path.lexists(directory):
            return True
        self.kill_processes_in(directory)
        self.unmount_below(directory)
        if self.mounts_below(directory):
            print(f"{NAME}: {directory} still has mounts; not removing it", file=sys.stderr)
            return False
        subprocess.run(["rm", "-rf", "--one-file-system", directory], check=False)
        return True

    @staticmethod
    def mount_system_dirs(directory):
        """apt and dpkg want /proc, /sys and a pty; /dev itself comes from debootstrap."""
        subprocess.run(["mount", "-t", "proc", "proc", f"{directory}/proc"], check=True)
        subprocess.run(["mount", "-t", "sysfs", "sysfs", f"{directory}/sys"], check=True)
        os.makedirs(f"{directory}/dev/pts", exist_ok=True)
        subprocess.run(["mount", "--bind", "/dev/pts", f"{directory}/dev/pts"], check=True)

    @staticmethod
    def copy_resolv_conf(directory):
        """apt in the root resolves the mirror's name like this machine does."""
        if os.path.exists("/etc/resolv.conf"):
            target = f"{directory}/etc/resolv.conf"
            if os.path.lexists(target):
                os.unlink(target)
            shutil.copyfile("/etc/resolv.conf", target)

    def copy_drivers(self):
        """The drivers that run inside the root, the shared library and the window's layout
        (the layout tool of this build, which the packaged program is)."""
        target = f"{self.root}/root/drivers"
        skipped = shutil.ignore_patterns("__pycache__")
        shutil.copytree(DRIVERS, target, ignore=skipped)
        shutil.copytree(os.path.join(LIBRARY, "gwtest"), os.path.join(target, "gwtest"),
                        ignore=skipped)
        layout = subprocess.run([os.path.join(self.build, "gradwandler_layout")],
                                capture_output=True, text=True, check=False,
                                env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        if layout.returncode != 0:
            raise Stop(f"gradwandler_layout failed: {layout.stderr.strip()} (make build)")
        with open(f"{self.root}/root/layout.json", "w", encoding="utf-8") as f:
            f.write(layout.stdout)

    def in_namespaces(self, argv, log):
        """argv in the root, in network and process namespaces of its own: port 80 and the fake
        Open-Meteo are the test's alone, the program and the service reach nothing beyond
        loopback, the X server's abstract socket cannot meet one of this machine's, and every
        process left behind ends with argv. Its lines are shown as they come; returns how many
        of its checks failed, or None when it could not run."""
        command = netns.unshare_argv(["chroot", self.root, *argv], pid=True,
                                     mount_proc=f"{self.root}/proc")
        return self.relay(command, log)

    def relay(self, argv, log, env=None):
        failures = 0
        with open(self.log(log), "w", encoding="utf-8") as out:
            process = subprocess.Popen(argv, env=env or CLEAN_ENV, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                       text=True, errors="replace")
            for line in process.stdout:
                out.write(line)
                print(line if line.startswith(("PASS ", "FAIL ")) else "  " + line, end="",
                      flush=True)
                failures += line.startswith("FAIL ")
            status = process.wait()
        self.checks.failed_elsewhere("(in the root)", failures)
        if status != 0 and not failures:
            self.checks.fail(log.removesuffix(".log").replace("-", "_"),
                             f"exit {status}:\n" + self.tail(log))
            return None
        return failures


def non_empty(path):
    return os.path.isfile(path) and os.path.getsize(path) > 0


def not_found(run, files):
    """The libraries ldd finds missing for each of the root's files."""
    missing = []
    for f in files:
        if not os.path.exists(run.root + f):
            missing.append(f"{f}: missing")
            continue
        out = run.root_output("ldd", f).stdout
        missing += [f"{f}: {line.strip()}" for line in out.splitlines() if "not found" in line]
    return missing
