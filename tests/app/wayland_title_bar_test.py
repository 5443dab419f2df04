#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Usage: wayland_title_bar_test.py GRADWANDLER MESSAGE_BOX_PROBE TITLE_BAR_READER

The title bar of the program's windows on native Wayland, where the compositor leaves the frame
to the program and Qt's Wayland platform draws it: weston (headless, with its pixman renderer,
which draws into memory, and its screenshots) with no X display anywhere, as a Wayland desktop
without Xwayland. Read from weston's own screenshots (TITLE_BAR_READER names the button shapes
at the bar's right end):
  - the main window's bar holds its close button and no maximise button (nor minimise: the
    window asks for caption, system menu and close box alone), and the window tells the
    compositor that its size cannot change (equal minimum and maximum sizes, WAYLAND_DEBUG);
  - a message box (MESSAGE_BOX_PROBE, the program's own box through its start-up) the same;
  - for comparison, under Qt's own title bar (QT_WAYLAND_DECORATION=bradient) the same main
    window shows minimise, maximise and close: what the reader sees is what is drawn.
The last screenshot of each is left as wayland_title_bar_{main,box,bradient}.png in the folder
the test runs in.
Needs weston and Qt's Wayland platform (qt6-wayland), which scripts/install-deps installs for the
tests. Waits for conditions, never for fixed times. Exits 0 or 1, one line per check.
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

from gwtest.desktop import require
from gwtest.processes import end
from gwtest.report import Checks, Failed, main_guard, wait_for
from gwtest.weston import Weston, require_qt_wayland_platform

SOCKET = "gw-title-bar"
WAIT = 30  # seconds for the compositor, or for a window's stable picture
# A plain background, no panel: the one window is what differs from it.
WESTON_INI = """[core]
idle-time=0
[shell]
background-color=0xff336699
panel-position=none
"""
CLOSE_ONLY = ["cross"]
QT_OWN = ["line", "box", "cross"]


class TitleBarWeston(Weston):
    """weston drawing with pixman on a plain background, screenshots allowed (--debug)."""

    def __init__(self, work, env):
        self.work = work
        config = os.path.join(work, "weston.ini")
        with open(config, "w", encoding="utf-8") as f:
            f.write(WESTON_INI)
        super().__init__(env, SOCKET, os.path.join(work, "weston.log"),
                         ["--use-pixman", "--width=1400", "--height=1000", f"--config={config}",
                          "--debug"])
        self.shots = 0

    def screenshot(self):
        """A fresh screenshot of weston's output; its path, or None while weston cannot take
        one (weston-screenshooter names its file by the time, in its working folder)."""
        self.shots += 1
        folder = os.path.join(self.work, f"shot-{self.shots}")
        os.mkdir(folder)
        done = subprocess.run(["weston-screenshooter"], cwd=folder,
                              env=dict(self.env, WAYLAND_DISPLAY=SOCKET),
                              capture_output=True, timeout=WAIT, check=False)
        taken = glob.glob(os.path.join(folder, "*.png"))
        return taken[0] if done.returncode == 0 and taken else None


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    program, probe, reader = sys.argv[1:]
    require("weston", "weston-screenshooter", program, probe, reader)
    require_qt_wayland_platform()
    checks = Checks("wayland_title_bar")
    with tempfile.TemporaryDirectory(prefix="wayland-title-bar-") as work:
        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "QT_QPA_PLATFORM", "QT_WAYLAND_DECORATION",
                            "QT_WAYLAND_DISABLE_WINDOWDECORATION", "WAYLAND_DISPLAY")}
        env.update(XDG_RUNTIME_DIR=runtime)
        weston = TitleBarWeston(work, env)
        # A Wayland session without X11: the program takes Wayland by itself.
        session = dict(env, WAYLAND_DISPLAY=SOCKET, XDG_SESSION_TYPE="wayland")

        def buttons_of(command, name, extra=None):
            """Starts `command`, waits until two screenshots in a row read alike, and returns
            the bar's buttons and what the program said on standard error."""
            log_path = os.path.join(work, f"{name}.log")
            with open(log_path, "wb") as log:
                started = subprocess.Popen(  # pylint: disable=consider-using-with
                    [command], env=dict(session, **(extra or {})), stdin=subprocess.DEVNULL,
                    stdout=log, stderr=log)
            try:
                readings, shots = [], []

                def stable():
                    if started.poll() is not None:
                        return True
                    shot = weston.screenshot()
                    if shot is None:
                        return False
                    done = subprocess.run([reader, shot], capture_output=True, text=True,
                                          timeout=WAIT, check=False)
                    reading = done.stdout.splitlines()[1:] if done.returncode == 0 else None
                    readings.append(reading)
                    shots.append(shot)
                    return reading is not None and reading != [""] and \
                        readings[-2:] == [reading, reading]
                wait_for(stable, WAIT, interval=0.2)
                with open(log_path, encoding="utf-8", errors="replace") as f:
                    said = f.read()
                if started.poll() is not None:
                    raise Failed(f"ended with {started.returncode}: {said[-500:]}")
                if not readings or readings[-1] is None:
                    raise Failed(f"no window on weston's screenshots: {said[-500:]}")
                # The last shot, for a look, in the folder the test runs in (the build tree's).
                shutil.copyfile(shots[-1], f"wayland_title_bar_{name}.png")
                return readings[-1][0].split(), said
            finally:
                end(started)

        def main_window_has_no_maximise_button():
            shown, said = buttons_of(program, "main", {"WAYLAND_DEBUG": "client"})
            if shown != CLOSE_ONLY:
                raise Failed(f"the bar shows {shown}, expected {CLOSE_ONLY}")
            minimum = re.findall(r"xdg_toplevel@\d+\.set_min_size\((\d+), (\d+)\)", said)
            maximum = re.findall(r"xdg_toplevel@\d+\.set_max_size\((\d+), (\d+)\)", said)
            if not minimum or not maximum or minimum[-1] != maximum[-1]:
                raise Failed(f"sizes told to the compositor: min {minimum}, max {maximum}")
            return f"bar {shown}, minimum = maximum size {'x'.join(minimum[-1])}"

        def message_box_has_no_maximise_button():
            shown, _ = buttons_of(probe, "box")
            if shown != CLOSE_ONLY:
                raise Failed(f"the bar shows {shown}, expected {CLOSE_ONLY}")
            return f"bar {shown}"

        def qt_own_title_bar_shows_maximise():
            shown, _ = buttons_of(program, "bradient", {"QT_WAYLAND_DECORATION": "bradient"})
            if shown != QT_OWN:
                raise Failed(f"the bar shows {shown}, expected {QT_OWN}")
            return f"bar {shown}"

        try:
            checks.run(main_window_has_no_maximise_button)
            checks.run(message_box_has_no_maximise_button)
            checks.run(qt_own_title_bar_shows_maximise)
        finally:
            weston.stop()
    return checks.finish()


if __name__ == "__main__":
    main_guard("wayland_title_bar", main)
