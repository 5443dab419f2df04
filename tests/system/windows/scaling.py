# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The Windows executable at the display scales of laptops, under Wine.

Usage: tests/system/windows/scaling.py --build WINDOWS_BUILD_DIR --shooter SCREENSHOT_TOOL
                                       --layout LAYOUT_TOOL --work DIR

A step of the Windows test (run.py calls run_checks). On an Xvfb screen of its own, large enough
for the window at 200 %, and in a Wine prefix of its own, the program starts once at each
setting of the screen's dots per inch that Windows offers (LogPixels 96, 120, 144 and 192: 100,
125, 150 and 200 %). The window is fixed in pixels at 96 dots per inch; at a larger scale the
whole of it must be enlarged by the scale, as Windows enlarges a program that leaves the scaling
to it: the client area the layout tool gives times the scale, and the gauges exactly the 96-dpi
gauges enlarged, pixel for pixel (their text sized as at 96 dots per inch, not grown into the
tubes).
Prints one line per check (gwtest.report); on its own it exits 0, or 1 when a
check failed or something is missing.
"""

import argparse
import os
import time

from gwtest.desktop import Desktop, require
from gwtest.layout import Layout, Rect, at, scaled
from gwtest.pixels import Shooter
from gwtest.report import Checks, Failed, expect, main_guard
from gwtest.wine import Wine, probe

# The three columns at 30 °C, which a painted window shows.
COLUMN_COLOURS = ["#ff0000", "#ffff00", "#008000"]
SCALES = (96, 120, 144, 192)
# Room for the client area at 200 % and the frame.
SCREEN = "2560x1600"


def at_scale(wine, build, shooter, layout, dpi):
    """Starts the program at `dpi`; returns the client area (left, top, width, height) and a
    screenshot once the gauges are painted, or None."""
    wine.kill()
    wine.run("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
             "/d", str(dpi), "/f")
    # The setting is read when Wine's session starts.
    wine.kill()
    wine.boot()
    wine.start(os.path.join(build, "gradwandler.exe"), log=os.devnull)
    scale = dpi / 96
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        facts = probe(wine, os.path.join(build, "gradwandler_window_probe.exe"))
        if facts is not None and facts.client:
            left, top, width, height = facts.client
            points = [at((left, top), scaled(g.fill(30), scale)) for g in layout.gauges]
            path, colours = shooter.shot(f"scale{dpi}.png", points)
            if colours == COLUMN_COLOURS:
                return (left, top, width, height), path
        time.sleep(0.2)
    return None


def run_checks(checks, build, shooter_tool, layout, work):
    require("wine", "wineserver", "Xvfb", shooter_tool)
    os.makedirs(work, exist_ok=True)
    with Desktop(SCREEN, work=os.path.join(work, "desktop")) as desktop:
        wine = Wine(os.path.join(work, "scaling-prefix"), desktop.env)
        shooter = Shooter(shooter_tool, work, desktop.env)
        wine.boot(init=True)
        plain = None
        try:
            for dpi in SCALES:
                plain = one_scale(checks, wine, build, shooter, layout, dpi, plain)
        finally:
            wine.kill()


def one_scale(checks, wine, build, shooter, layout, dpi, plain):
    """The checks at one scale; returns the 96-dpi start's (left, top, screenshot)."""
    scale = dpi / 96
    shown = at_scale(wine, build, shooter, layout, dpi)
    if shown is None:
        checks.fail(f"window_painted_at_{dpi}_dpi", "no painted window within 60 s")
        return plain
    (left, top, width, height), path = shown
    expected = (round(layout.client[0] * scale), round(layout.client[1] * scale))

    def client_area():
        detail = f"{width}x{height} at {left},{top}"
        if abs(width - expected[0]) > 1 or abs(height - expected[1]) > 1:
            raise Failed(f"{detail}, expected {expected[0]}x{expected[1]}")
        return detail

    checks.run(client_area, name=f"client_area_at_{dpi}_dpi_{round(scale * 100)}_percent")
    if dpi == 96:
        return (left, top, path)
    if plain is None:
        return plain
    box = layout.paint_box()
    area = Rect(left + int(box.x * scale), top + int(box.y * scale), int(box.width * scale) - 1,
                int(box.height * scale) - 1)

    def gauges_are_the_96_dpi_gauges_enlarged():
        differing = shooter.compare_enlarged(plain[2], (plain[0] + box.x, plain[1] + box.y), path,
                                             area.box(), scale)
        return expect(differing, 0, f"{differing} pixels differ")

    checks.run(gauges_are_the_96_dpi_gauges_enlarged,
               name=f"the_gauges_at_{dpi}_dpi_are_the_96_dpi_gauges_enlarged")
    return plain


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--shooter", required=True)
    parser.add_argument("--layout", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    checks = Checks("windows-test")
    run_checks(checks, args.build, args.shooter, Layout.load(args.layout), args.work)
    return checks.finish()


if __name__ == "__main__":
    main_guard("windows-test", main)
