#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Usage: platform_choice_test.py GRADWANDLER

Which platform the program's window takes, and the name it goes by there, with a real Wayland
compositor (weston, headless) beside a real X server (Xvfb), as on a Wayland desktop with
Xwayland:
  - in a Wayland session with X11 at hand, the window comes up on X11, with WM_CLASS
    de.gradwandler.Gradwandler (instance and class), which the desktop entry's StartupWMClass
    names;
  - QT_QPA_PLATFORM=wayland still takes Wayland, and there the window's app id is the desktop
    entry's name (read from the Wayland protocol, WAYLAND_DEBUG);
  - with an X display that nobody serves, the window falls back to Wayland.
Needs weston and Qt's Wayland platform (qt6-wayland), which scripts/install-deps installs for the
tests. Waits for conditions, never for fixed times. Exits 0 or 1, one line per check.
"""

import os
import subprocess
import sys
import tempfile

from gwtest.desktop import Desktop, require
from gwtest.report import Checks, Failed, main_guard, wait_for
from gwtest.weston import Weston, require_qt_wayland_platform

NAME = "de.gradwandler.Gradwandler"
SOCKET = "gw-wayland"
WAIT = 30  # seconds for a window, a compositor or a protocol message


class Program:
    """The program in `env`, its standard error collected in a file."""

    def __init__(self, program, env, log_path):
        self.log_path = log_path
        with open(log_path, "wb") as log:
            self.process = subprocess.Popen(  # pylint: disable=consider-using-with
                [program], env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)

    def said(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    program = sys.argv[1]
    require("weston", "xprop")
    require_qt_wayland_platform()
    checks = Checks("platform_choice")
    with tempfile.TemporaryDirectory(prefix="platform-choice-") as work, \
            Desktop(work=os.path.join(work, "desktop")) as desktop:
        weston = Weston(desktop.env, SOCKET, os.path.join(work, "weston.log"), ["--idle-time=0"])
        session = dict(desktop.env, XDG_SESSION_TYPE="wayland", WAYLAND_DISPLAY=SOCKET)
        try:
            def x11_in_a_wayland_session():
                started = Program(program, session, os.path.join(work, "x11.log"))
                try:
                    window = desktop.find_window(WAIT, process=started.process)
                    if window is None:
                        raise Failed("no window on X11: " + started.said()[-500:])
                    wm_class = desktop.run("xprop", "-id", str(window), "WM_CLASS")
                    want = f'"{NAME}", "{NAME}"'
                    if want not in wm_class:
                        raise Failed(f"on X11, but {wm_class.strip()}")
                    return f"on X11, {wm_class.strip()}"
                finally:
                    started.stop()

            def on_wayland(env, log_name):
                started = Program(program, dict(env, WAYLAND_DEBUG="client"),
                                  os.path.join(work, log_name))
                try:
                    app_id = f'set_app_id("{NAME}")'
                    if not wait_for(lambda: app_id in started.said() or
                                    started.process.poll() is not None, WAIT) or \
                            app_id not in started.said():
                        raise Failed("no app id on Wayland: " + started.said()[-500:])
                    if desktop.windows():
                        raise Failed("a window came up on X11 as well")
                    return f"on Wayland, {app_id}"
                finally:
                    started.stop()

            def wayland_when_asked_for():
                return on_wayland(dict(session, QT_QPA_PLATFORM="wayland"), "wayland.log")

            def wayland_when_x11_is_not_there():
                return on_wayland(dict(session, DISPLAY=":9999"), "fallback.log")

            checks.run(x11_in_a_wayland_session)
            checks.run(wayland_when_asked_for)
            checks.run(wayland_when_x11_is_not_there)
        finally:
            weston.stop()
    return checks.finish()


if __name__ == "__main__":
    main_guard("platform_choice", main)
