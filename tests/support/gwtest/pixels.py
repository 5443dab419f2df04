# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The screen's pixels: a screenshot, the colour at points, how many pixels two shots differ in.

On the build machine the Linux build's screenshot tool (gradwandler_screenshot) grabs the whole
screen and compares saved shots; inside package-test's Debian root, where there is no build,
python3-xlib reads the points of a window. Colours are "#rrggbb".
"""

import os
import subprocess

from .report import wait_for


class Shooter:
    """gradwandler_screenshot on the screen of `env`'s DISPLAY."""

    def __init__(self, tool, work, env):
        self.tool, self.work, self.env = tool, work, env
        self.count = 0

    def shot(self, name=None, points=()):
        """Saves the screen (under `name` in the work folder, or a fresh name) and returns its
        path and the colours at `points` (absolute (x, y) pairs)."""
        self.count += 1
        path = os.path.join(self.work, name or f"shot-{self.count}.png")
        argv = [self.tool, path] + [str(v) for p in points for v in p]
        # A shot takes a second at most; the bound turns a hung X server into the caller's error
        # well inside the ctest time-outs of the tests that take shots.
        done = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=30,
                              check=False)
        if done.returncode != 0:
            raise RuntimeError(f"the screenshot tool failed: {done.stderr.strip()}")
        return path, done.stdout.split()

    def colours(self, points):
        return self.shot("colours.png", points)[1]

    def compare(self, first, second, rect):
        """Pixels of `rect` (x, y, width, height) that differ between two saved shots."""
        return int(self._tool("--compare", first, second, *rect))

    def compare_enlarged(self, plain, origin, enlarged, rect, factor):
        """Pixels of `rect` in `enlarged` that differ from `plain` from `origin` enlarged."""
        return int(self._tool("--compare-enlarged", plain, *origin, enlarged, *rect, factor))

    def _tool(self, *args):
        done = subprocess.run([self.tool, *map(str, args)], capture_output=True, text=True,
                              timeout=30, check=True)
        return done.stdout.strip()


class XlibWindow:
    """The points of one window through python3-xlib, in the window's own coordinates."""

    def __init__(self, window, display_name):
        from Xlib import X, display  # pylint: disable=import-outside-toplevel
        self._z_pixmap = X.ZPixmap
        self._window = display.Display(display_name).create_resource_object("window", window)

    def colours(self, points):
        found = []
        for x, y in points:
            data = self._window.get_image(x, y, 1, 1, self._z_pixmap, 0xFFFFFFFF).data
            found.append("#%02x%02x%02x" % (data[2], data[1], data[0]))
        return found


def wait_for_colours(screen, points, expected, seconds):
    """Waits until the points show `expected` (the first paint, a change after input); returns
    the colours last seen."""
    seen = []

    def shown():
        seen[:] = screen.colours(points)
        return seen == list(expected)
    wait_for(shown, seconds, 0.1)
    return seen
