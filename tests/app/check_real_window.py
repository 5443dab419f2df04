#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Usage: check_real_window.py LAYOUT_TOOL [--text-at-left]

Run by scripts/xvfb-screenshot --check while the program shows its window on a bare Xvfb screen
(no window manager; GRADWANDLER_WINDOW holds the window, GRADWANDLER_SCREENSHOT the screenshot
tool): the window's title, client size, place (centred on the screen), size hints and icon, and
what its pixels show, every place from the layout tool. With --text-at-left, also that the
Celsius field's text stands at its left: the layout is not mirrored (the program run with Qt's
own options on its command line, which it must ignore).
"""

import os
import subprocess
import sys
import tempfile

from gwtest.desktop import inside_geometry, tool_env, xwininfo_number
from gwtest.layout import Layout, at
from gwtest.pixels import Shooter
from gwtest.report import Checks, Failed, main_guard


def x_tool(*argv):
    return subprocess.run(argv, env=tool_env(os.environ), capture_output=True, text=True,
                          check=True, timeout=20).stdout


def colours_at(points):
    """The screen's colours at absolute points, from one screenshot."""
    with tempfile.TemporaryDirectory() as work:
        return Shooter(os.environ["GRADWANDLER_SCREENSHOT"], work, os.environ).colours(points)


def main():
    layout = Layout.load(sys.argv[1])
    window = os.environ["GRADWANDLER_WINDOW"]
    info = x_tool("xwininfo", "-id", window)
    root = x_tool("xwininfo", "-root")
    x, y, width, height = inside_geometry(info)
    origin = (x, y)
    screen = (xwininfo_number(root, "Width"), xwininfo_number(root, "Height"))
    checks = Checks("check_real_window")

    def title():
        if '"Gradwandler"' not in info:
            raise Failed(f"the title is not Gradwandler: {info.strip()}")
        return "Gradwandler"

    def client_size():
        size = (width, height)
        if size != layout.client:
            raise Failed(f"{size[0]}x{size[1]}, not {layout.client[0]}x{layout.client[1]}")
        return f"{size[0]}x{size[1]}"

    def centred_without_frame():
        want = tuple((s - c) // 2 for s, c in zip(screen, layout.client))
        if origin != want:
            raise Failed(f"at {origin} on {screen[0]}x{screen[1]}, not {want}")
        return f"at {origin[0]},{origin[1]}"

    def fixed_size_and_icon():
        props = x_tool("xprop", "-id", window, "WM_NORMAL_HINTS", "_NET_WM_ICON")
        width, height = layout.client
        for want in (f"minimum size: {width} by {height}", f"maximum size: {width} by {height}",
                     "Icon (64 x 64)"):
            if want not in props:
                raise Failed(f"no {want!r}")
        return "fixed size, 64 x 64 icon"

    def colours():
        box, panel, celsius = layout.paint_box(), layout.rect("input_panel"), layout.rect("celsius_field")
        # Near the corners, clear of any control's border, and inside the field left of its text.
        points = {
            "the bare root left of the window": (origin[0] // 2, origin[1] // 2),
            "the paint box": at(origin, (box.x + 5, box.y + 5)),
            "the paint box's far corner": at(origin, (box.right - 8, box.bottom - 4)),
            "the control panel": at(origin, (panel.x + 5, panel.bottom - 3)),
            "the control panel's far corner": at(origin, (panel.right - 8, panel.bottom - 3)),
            "the Celsius field": at(origin, (celsius.x + 2, celsius.y + 4)),
        }
        seen = dict(zip(points, colours_at(list(points.values()))))
        want = {"the paint box": "#ffffff", "the paint box's far corner": "#ffffff",
                "the control panel": "#f0f0f0", "the control panel's far corner": "#f0f0f0",
                "the Celsius field": "#ffffff"}
        wrong = [f"{name} is {seen[name]}, not {colour}" for name, colour in want.items()
                 if seen[name] != colour]
        if seen["the bare root left of the window"] == "#ffffff":
            wrong.append("the window covers the whole screen")
        if wrong:
            raise Failed("; ".join(wrong))
        return ", ".join(f"{name} {colour}" for name, colour in want.items())

    def celsius_text_at_left():
        # The field's left half holds the dark digits "30", its right half none.
        field = layout.rect("celsius_field")
        rows = range(field.y + 7, field.y + 20, 3)
        left = [at(origin, (x, y)) for x in range(field.x + 4, field.x + 33, 2) for y in rows]
        right = [at(origin, (x, y)) for x in range(field.x + 47, field.x + 70, 2) for y in rows]
        seen = colours_at(left + right)

        def dark(colour):
            return all(int(colour[i:i + 2], 16) < 128 for i in (1, 3, 5))

        on_left = sum(map(dark, seen[:len(left)]))
        on_right = sum(map(dark, seen[len(left):]))
        if on_left == 0 or on_right > 0:
            raise Failed(f"{on_left} dark points left, {on_right} right: mirrored")
        return f"{on_left} dark points in the left half, none in the right"

    wanted = [title, client_size, centred_without_frame, fixed_size_and_icon, colours]
    if "--text-at-left" in sys.argv[2:]:
        wanted.append(celsius_text_at_left)
    for check in wanted:
        checks.run(check)
    return 1 if checks.failed else 0


if __name__ == "__main__":
    main_guard("check_real_window", main)
