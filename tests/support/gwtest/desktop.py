# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""A virtual desktop of the driver's own: Xvfb, optionally the openbox window manager, and the
pointer, keyboard and window queries a driver needs on it (xdotool, xwininfo, xprop).

The desktop is ready when the X server accepts connections and, with a window manager, when the
manager has announced itself on the root window (_NET_SUPPORTING_WM_CHECK): before that a window
may come up unmanaged, unframed or unfocused. Both wait within one deadline for the attempt; if
it passes, the whole set-up is made once more from scratch before the driver gives up.

Xvfb runs with -noreset. Without it the server resets when its last client leaves and drops every
connection still being set up at that moment: a readiness poll (xprop) leaving just as openbox or
the program connected made that one fail to open the display, and openbox never announced itself.
"""

import os
import re
import selectors
import shutil
import subprocess
import tempfile
import time

from .processes import end
from .report import Missing, wait_for

# The deadline of one attempt, from starting Xvfb to the window manager's announcement: beside a
# parallel build with the sanitizer suite running, an attempt took at most a few seconds. Two
# attempts fit in the ctest time-outs of the tests that use a desktop (tests/app/CMakeLists.txt).
ATTEMPT_SECONDS = 15
# The longest one query of the X server may take before it counts as unanswered.
QUERY_SECONDS = 30
# Where the program's window manager leaves no trace of the user's own desktop set-up.
CLEAN_VARIABLES = ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM")
# The X tools read and write text in the locale's character set: xdotool turns the text it
# types into key symbols with mbstowcs, which fails on every character beyond ASCII under the C
# locale ("Invalid multi-byte sequence"), and xprop escapes them. So whatever the caller's locale
# (none, C, one of another character set), they get UTF-8: C.UTF-8, which every Debian has.
TOOL_LOCALE = "C.UTF-8"


def tool_env(env):
    """`env` for an X tool: the same, in the UTF-8 locale (LC_ALL outweighs LANG and every other
    LC_ variable). The program under test keeps `env` as the caller means it."""
    return dict(env, LC_ALL=TOOL_LOCALE)


def require(*tools):
    """Raises Missing for the first tool that is neither on PATH nor an existing file."""
    for tool in tools:
        if shutil.which(tool) is None and not os.access(tool, os.X_OK):
            raise Missing(f"{tool} is missing (build the program, run scripts/install-deps)")


class DesktopFailed(Exception):
    pass


class Desktop:
    """Xvfb on a display number it picks itself, with openbox when `wm` is set.

    `env` is the environment for programs on it (DISPLAY set, a private runtime folder, the
    calling desktop's Wayland and Qt platform choice removed); the desktop's own tools and window
    manager run in `tool_env(env)`."""

    def __init__(self, screen="1280x1024", wm=False, xvfb_args=(), env=None, work=None):
        self.screen, self.wm, self.xvfb_args = screen, wm, list(xvfb_args)
        self.base_env = dict(os.environ if env is None else env)
        # A work folder of its own goes with the desktop; a given one stays the caller's.
        self.own_work = work is None
        self.work = work or tempfile.mkdtemp(prefix="gwtest-desktop-")
        self.xvfb = self.manager = None
        self.env = None

    # --- Set-up ----------------------------------------------------------------------------------

    def start(self):
        require("Xvfb", "xprop", *(["openbox"] if self.wm else []))
        failures = []
        for attempt in (1, 2):
            try:
                self._start_once(attempt, time.monotonic() + ATTEMPT_SECONDS)
                return self
            except DesktopFailed as failure:
                self.stop()
                failures.append(f"attempt {attempt}: {failure}")
        raise Missing("the desktop did not come up twice:\n" + "\n".join(failures))

    def _start_once(self, attempt, deadline):
        log_dir = os.path.join(self.work, f"desktop-{attempt}")
        os.makedirs(log_dir, exist_ok=True)
        ready, told = os.pipe()
        with open(os.path.join(log_dir, "xvfb.log"), "wb") as log:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(told), "-screen", "0", f"{self.screen}x24",
                 "-nolisten", "tcp", "-noreset", *self.xvfb_args],
                pass_fds=(told,), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        os.close(told)
        # Xvfb writes its display number once it accepts connections; the pipe closes without
        # one when it ends early.
        number = _read_line(ready, deadline - time.monotonic())
        os.close(ready)
        if not number:
            raise DesktopFailed(f"Xvfb named no display {_ended_or_late(self.xvfb)}:\n"
                                + _tail(log_dir, "xvfb.log"))
        runtime = os.path.join(self.work, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = dict(self.base_env, DISPLAY=":" + number, XDG_RUNTIME_DIR=runtime)
        for name in CLEAN_VARIABLES:
            env.pop(name, None)
        self.env = env
        if not _wait_while_running(self.xvfb, deadline, lambda: self._query(
                ["xprop", "-root", "-len", "0", "_NET_WM_NAME"], _left(deadline)) is not None):
            raise DesktopFailed(f"the X server on :{number} did not accept connections "
                                f"{_ended_or_late(self.xvfb)}:\n" + _tail(log_dir, "xvfb.log"))
        if self.wm:
            config = os.path.join(self.work, "config")
            os.makedirs(config, exist_ok=True)
            with open(os.path.join(log_dir, "wm.log"), "wb") as log:
                self.manager = subprocess.Popen(["openbox"],
                                                env=dict(tool_env(env), XDG_CONFIG_HOME=config),
                                                stdin=subprocess.DEVNULL, stdout=log, stderr=log)
            if not _wait_while_running(self.manager, deadline,
                                       lambda: self.wm_announced(_left(deadline))):
                raise DesktopFailed(f"openbox did not announce itself "
                                    f"{_ended_or_late(self.manager)}:\n"
                                    + _tail(log_dir, "wm.log"))

    def wm_announced(self, seconds=QUERY_SECONDS):
        out = self._query(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], seconds)
        return out is not None and "window id" in out

    def stop(self):
        for process in (self.manager, self.xvfb):
            if process is not None:
                end(process)
        self.manager = self.xvfb = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        if self.own_work:
            shutil.rmtree(self.work, ignore_errors=True)

    # --- Queries and input ---------------------------------------------------------------------

    def _query(self, argv, seconds=QUERY_SECONDS):
        try:
            done = subprocess.run(argv, env=tool_env(self.env), capture_output=True, text=True,
                                  timeout=max(seconds, 0.1), check=False)
        except (OSError, subprocess.TimeoutExpired):
            return None
        return done.stdout if done.returncode == 0 else None

    def run(self, *argv, check=True):
        done = subprocess.run(argv, env=tool_env(self.env), capture_output=True, text=True,
                              timeout=60, check=False)
        if check and done.returncode != 0:
            raise RuntimeError(f"{' '.join(argv)}: {done.stderr.strip() or done.returncode}")
        return done.stdout

    def windows(self, name="^Gradwandler$"):
        """The visible windows whose name matches, in xdotool's order."""
        out = self._query(["xdotool", "search", "--onlyvisible", "--name", name])
        return [int(w) for w in out.split()] if out else []

    def find_window(self, seconds=30, name="^Gradwandler$", process=None, exclude=()):
        """Waits for a visible window of that name (other than `exclude`); None when none came,
        or when `process` ended first."""
        def found():
            if process is not None and process.poll() is not None:
                return -1
            shown = [w for w in self.windows(name) if w not in exclude]
            return shown[0] if shown else None
        window = wait_for(found, seconds, 0.1)
        return None if window in (None, -1) else window

    def geometry(self, window):
        """The window's inside (without a frame): absolute x, y, width, height."""
        return inside_geometry(self.run("xwininfo", "-id", str(window)))

    def screen_size(self):
        info = self.run("xwininfo", "-root")
        return (xwininfo_number(info, "Width"), xwininfo_number(info, "Height"))

    def click(self, point, button=1):
        self.run("xdotool", "mousemove", "--sync", str(point[0]), str(point[1]), "click",
                 str(button))

    def key(self, *keys):
        self.run("xdotool", "key", *keys)

    def type(self, text, delay_ms=50):
        self.run("xdotool", "type", "--delay", str(delay_ms), text)

    def merge_resources(self, text):
        """X resources on the root window, as a desktop sets them (xrdb)."""
        subprocess.run(["xrdb", "-nocpp", "-merge"], input=text, env=tool_env(self.env),
                       text=True, check=True, timeout=30)

    def remove_resources(self):
        subprocess.run(["xrdb", "-nocpp", "-remove"], env=tool_env(self.env), check=True,
                       timeout=30, stdin=subprocess.DEVNULL)


def xwininfo_number(info, label):
    """A number of xwininfo's report ("Width", "Absolute upper-left X", ...)."""
    found = re.search(rf"^\s*{re.escape(label)}:\s*(-?\d+)$", info, re.M)
    if not found:
        raise ValueError(f"xwininfo gives no {label}")
    return int(found.group(1))


def inside_geometry(info):
    """From xwininfo's report of a window: its inside's absolute x, y, width and height."""
    return tuple(xwininfo_number(info, label) for label in
                 ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def _read_line(fd, seconds):
    """A line from a pipe within the deadline, without the newline; "" when none came."""
    deadline = time.monotonic() + seconds
    data = b""
    with selectors.DefaultSelector() as selector:
        selector.register(fd, selectors.EVENT_READ)
        while b"\n" not in data:
            left = deadline - time.monotonic()
            if left <= 0 or not selector.select(left):
                break
            chunk = os.read(fd, 64)
            if not chunk:
                break
            data += chunk
    return data.split(b"\n")[0].decode().strip() if b"\n" in data else ""


def _left(deadline):
    return max(deadline - time.monotonic(), 0)


def _wait_while_running(process, deadline, condition):
    """Polls condition() until it holds (True), the deadline passes or the process ends (False:
    once Xvfb or openbox has ended, waiting for it is no use)."""
    def over():
        if condition():
            return "held"
        return "ended" if process.poll() is not None else None
    return wait_for(over, _left(deadline)) == "held"


def _ended_or_late(process):
    code = process.poll()
    return "within the deadline" if code is None else f"(it ended with status {code})"


def _tail(log_dir, name, lines=20):
    try:
        with open(os.path.join(log_dir, name), encoding="utf-8", errors="replace") as f:
            return "".join(f.readlines()[-lines:])
    except OSError:
        return ""


def wait_for_program_window(desktop, process, seconds, log_path=None):
    """The program's window once mapped; raises Missing (with the program's log) when it ends
    first or the window does not come within the deadline."""
    window = desktop.find_window(seconds, process=process)
    if window is None:
        said = ""
        if log_path and os.path.exists(log_path):
            with open(log_path, encoding="utf-8", errors="replace") as f:
                said = f.read()[-4000:]
        ended = process is not None and process.poll() is not None
        raise Missing(("the program ended before its window appeared" if ended else
                       f"the window \"Gradwandler\" did not appear within {seconds} s")
                      + (f"; it printed:\n{said}" if said else ""))
    return window
