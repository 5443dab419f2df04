# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Wine for the Windows drivers: a prefix, its server, Windows programs run to their end or left
running, and what gradwandler_window_probe.exe tells of the program's window."""

import os
import re
import subprocess
import tempfile

from .report import Missing, wait_for


class Wine:
    def __init__(self, prefix, env, **variables):
        self.env = dict(env, WINEPREFIX=prefix, WINEARCH="win64", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", **variables)

    @property
    def prefix(self):
        return self.env["WINEPREFIX"]

    def run(self, *argv, cwd=None, timeout=600):
        """Runs a Windows program to its end: (exit status, output). The output goes through a
        file: a process it starts (a desktop, a service) may keep a pipe open for good."""
        with tempfile.TemporaryFile() as out:
            status = subprocess.run(("wine",) + argv, env=self.env, cwd=cwd, stdout=out,
                                    stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                    check=False, timeout=timeout).returncode
            out.seek(0)
            return status, out.read().decode("utf-8", "replace").replace("\r", "")

    def start(self, *argv, log):
        """Starts a Windows program that keeps running, its output to the file `log`."""
        with open(log, "ab") as out:
            return subprocess.Popen(("wine",) + argv, env=self.env, stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=subprocess.STDOUT)

    def server(self, *flags):
        subprocess.run(["wineserver", *flags], env=self.env, check=False,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)

    def kill(self):
        self.server("-k")

    def keep_server(self):
        """One wineserver for every start that follows (it stays 60 s after the last ends)."""
        self.server("-p", "60")

    def boot(self, init=False, log=None):
        """Starts Windows; with `init` a fresh prefix. On no pipe of ours: the session's own
        processes would keep it open."""
        out = open(log, "ab") if log else subprocess.DEVNULL  # pylint: disable=consider-using-with
        try:
            status = subprocess.run(["wineboot"] + (["-i"] if init else []), env=self.env,
                                    stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                    check=False, timeout=600).returncode
        finally:
            if log:
                out.close()
        return status

    def make_prefix(self, log):
        """A prefix made once and kept (later runs start faster)."""
        if os.path.isfile(os.path.join(self.prefix, "system.reg")):
            return False
        if self.boot(init=True, log=log) != 0:
            with open(log, encoding="utf-8", errors="replace") as f:
                raise Missing(f"wineboot -i failed for {self.prefix}:\n{f.read()[-3000:]}")
        return True

    def registry_value(self, key, name):
        """The value's text as reg.exe shows it, or "" when there is none."""
        status, out = self.run("reg.exe", "query", key, "/v", name)
        if status != 0:
            return ""
        for line in out.splitlines():
            match = re.match(r"^\s+(\S+)\s+REG_\w+\s*(.*)$", line)
            if match and match.group(1).lower() == name.lower():
                return match.group(2)
        return ""

    def key_exists(self, key):
        return self.run("reg.exe", "query", key)[0] == 0


class WindowFacts:
    """What Windows knows about the program's window (gradwandler_window_probe.exe's lines)."""

    def __init__(self, text):
        self.facts = {}
        for line in text.splitlines():
            name, *values = line.split()
            self.facts[name] = values

    def numbers(self, name):
        return tuple(int(v) for v in self.facts.get(name, ()))

    @property
    def window(self):  # left, top, width, height, frame and caption included
        return self.numbers("window")

    @property
    def client(self):  # left, top, width, height on the screen
        return self.numbers("client")

    @property
    def desktop(self):
        return self.numbers("desktop")

    @property
    def state(self):
        return (self.facts.get("state") or [""])[0]

    @property
    def foreground(self):
        return (self.facts.get("foreground") or [""])[0]


def probe(wine, probe_exe, *args):
    """The window's facts, or None while Windows knows no such window."""
    status, out = wine.run(probe_exe, *args, timeout=120)
    if status != 0:
        return None
    facts = WindowFacts(out)
    return facts if facts.state else None


def wait_for_probe(wine, probe_exe, seconds):
    return wait_for(lambda: probe(wine, probe_exe), seconds, 0.2)


def centred(facts):
    """Where the frame's top-left corner must be: the window centred on the desktop by its outer
    size, never above or left of the desktop."""
    _, _, width, height = facts.window
    desktop_w, desktop_h = facts.desktop
    return (max(0, (desktop_w - width) // 2), max(0, (desktop_h - height) // 2))
