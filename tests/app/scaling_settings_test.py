# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The window under every scaling setting a desktop may hand to every program.

Usage: python3 tests/app/scaling_settings_test.py PROGRAM SCREENSHOT_TOOL LAYOUT_TOOL

The program on a bare Xvfb screen (1280 x 1024, physically 144 dots per inch), started once as it
is and then once with each scaling setting: Qt's scaling variables, and the screen's own setting
of 144 dots per inch (Xft.dpi in the X resources), alone and with the variables that would let
Qt scale by it. Every start must show the client area at the size the layout tool gives,
centred on the screen, and the panel with every control exactly as the plain start does. The
gauges stay exactly the same too, except under Xft.dpi, where their text grows with the setting
while the pictures, lines and columns stay in place. Prints one line per start; exits 0, or 1 when a
check failed or something is missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile


from gwtest.desktop import Desktop, require, wait_for_program_window
from gwtest.layout import Layout, at, dotted_runs, is_dotted
from gwtest.pixels import Shooter, wait_for_colours
from gwtest.report import Checks, Failed, main_guard

NAME = "scaling_settings_test"
CARD, BLACK = "#d6ffbd", "#000000"
FILLS = ["#ff0000", "#ffff00", "#008000"]
# None of the settings under test may come from the calling environment.
SETTINGS = ("QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI",
            "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI",
            "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_DEVICE_PIXEL_RATIO", "QT_DPI_ADJUSTMENT_POLICY",
            "QT_WIDGETS_HIGHDPI_DOWNSCALE")
# (name, variables): nothing but the variable, the window exactly the plain one.
UNSCALED = [
    ("scale_factor", {"QT_SCALE_FACTOR": "1.5"}),
    ("screen_scale_factors", {"QT_SCREEN_SCALE_FACTORS": "1.5"}),
    ("screen_scale_factors_by_name", {"QT_SCREEN_SCALE_FACTORS": "screen=2"}),
    ("font_dpi", {"QT_FONT_DPI": "144"}),
    ("physical_dpi", {"QT_ENABLE_HIGHDPI_SCALING": "1", "QT_USE_PHYSICAL_DPI": "1"}),
    ("qt5_names", {"QT_AUTO_SCREEN_SCALE_FACTOR": "1", "QT_DEVICE_PIXEL_RATIO": "2"}),
]
# Under the screen's own 144 dots per inch: the controls stay, the gauges' text grows.
XFT_DPI = [
    ("xft_dpi", {}),
    ("xft_dpi_with_scaling", {"QT_ENABLE_HIGHDPI_SCALING": "1",
                              "QT_SCALE_FACTOR_ROUNDING_POLICY": "PassThrough"}),
]


class Run:
    def __init__(self, program, shooter_tool, layout_tool):
        require(program, shooter_tool, layout_tool, "xdotool", "xrdb", "xwininfo")
        self.program, self.shooter_tool = program, shooter_tool
        self.layout = Layout.load(layout_tool)
        self.work = tempfile.mkdtemp(prefix="scaling-settings-")
        self.checks = Checks(NAME)
        gauges = self.layout.gauges
        # The pictures, the column lines and the fills below them at 30 °C.
        self.points = ([g.card_point() for g in gauges] + [g.column(30) for g in gauges]
                       + [g.fill(30) for g in gauges])
        self.colours = [CARD] * 3 + [BLACK] * 3 + FILLS
        self.desktop = self.shooter = None
        self.origin = None

    def shoot(self, name, variables):
        """Starts the program with those variables; returns its client area's place and size,
        the path of a screenshot, the colours at the gauge points and the dotted runs."""
        env = dict(self.desktop.env, **variables)
        for setting in SETTINGS:
            if setting not in variables:
                env.pop(setting, None)
        log = os.path.join(self.work, f"{name}.log")
        with open(log, "wb") as out:
            process = subprocess.Popen([self.program], env=env, stdin=subprocess.DEVNULL,
                                       stdout=out, stderr=out)
        try:
            window = wait_for_program_window(self.desktop, process, 20, log)
            left, top, width, height = self.desktop.geometry(window)
            points = [at((left, top), p) for p in self.points]
            # Painted once the gauges show 30 °C; a start whose gauges moved shows what it shows.
            wait_for_colours(self.shooter, points, self.colours, 10)
            path, colours = self.shooter.shot(f"{name}.png", points)
            dotted = [self.shooter.colours([at((left, top), p) for p in run])
                      for run in dotted_runs(self.layout)]
            return (left, top, width, height), path, colours, dotted
        finally:
            process.kill()
            process.wait()

    def expected_place(self):
        screen_w, screen_h = self.desktop.screen_size()
        width, height = self.layout.client
        return ((screen_w - width) // 2, (screen_h - height) // 2, width, height)

    def differing(self, plain, other, rect):
        return self.shooter.compare(plain, other, rect.moved(self.origin).box())

    def start(self, name, variables, plain, gauges_change):
        shown, path, colours, dotted = self.shoot(name, variables)
        problems = []
        if shown != self.expected_place():
            problems.append("the client area is %dx%d at %d,%d" % (shown[2], shown[3], *shown[:2]))
        if plain is None:
            return shown, path, colours, dotted, problems
        panel = self.differing(plain, path, self.layout.rect("input_panel"))
        if panel:
            problems.append(f"the panel differs in {panel} pixels")
        box = self.differing(plain, path, self.layout.paint_box())
        if gauges_change and not box:
            problems.append("the gauges' text did not follow 144 dpi")
        if not gauges_change and box:
            problems.append(f"the gauges differ in {box} pixels")
        if colours != self.colours or not all(is_dotted(c) for c in dotted):
            problems.append("pictures, lines or columns moved: " + " ".join(colours))
        return shown, path, colours, dotted, problems

    def main(self):
        with Desktop("1280x1024", xvfb_args=["-dpi", "144", "-noreset"],
                     work=os.path.join(self.work, "desktop")) as desktop:
            # No reset when the last client goes (-noreset): the X resources set below must
            # outlive xrdb's connection.
            self.desktop = desktop
            self.shooter = Shooter(self.shooter_tool, self.work, desktop.env)
            desktop.remove_resources()
            self.origin = self.expected_place()[:2]
            plain = []

            def plain_start():
                shown, path, colours, dotted, problems = self.start("plain", {}, None, False)
                if colours != self.colours or not all(is_dotted(c) for c in dotted):
                    problems.append("the gauges are not as at 30 °C: " + " ".join(colours))
                if problems:
                    raise Failed("; ".join(problems))
                plain.append(path)
                return "%dx%d at %d,%d, the gauges at 30 °C" % (shown[2], shown[3], *shown[:2])
            if not self.checks.run(plain_start):
                return self.checks.finish()

            def one(name, variables, gauges_change):
                problems = self.start(name, variables, plain[0], gauges_change)[4]
                if problems:
                    raise Failed("; ".join(problems))
                setting = " ".join(f"{k}={v}" for k, v in variables.items())
                if gauges_change:
                    return "Xft.dpi 144" + (f" with {setting}" if setting else "") + \
                        " scales the gauges' text only"
                return f"{setting} changes nothing"

            for name, variables in UNSCALED:
                self.checks.run(one, name, variables, False, name=name)
            # As a desktop sets it: in the X resources on the root window.
            desktop.merge_resources("Xft.dpi: 144\n")
            for name, variables in XFT_DPI:
                self.checks.run(one, name, variables, True, name=name)
        return self.checks.finish()


def main():
    if len(sys.argv) != 4:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    run = Run(*sys.argv[1:])
    try:
        return run.main()
    finally:
        shutil.rmtree(run.work, ignore_errors=True)


if __name__ == "__main__":
    main_guard(NAME, main)
