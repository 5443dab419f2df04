# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The Windows executable at the display scales of laptops, under Wine.

Usage: python3 windows_scaling_test.py --build WINDOWS_BUILD_DIR --shooter SCREENSHOT_TOOL
                                       --work DIR

Called by scripts/windows-test. On an Xvfb screen of its own, large enough for the window at
200 %, and in a Wine prefix of its own, the program starts once at each setting of the screen's
dots per inch that Windows offers (LogPixels 96, 120, 144 and 192: 100, 125, 150 and 200 %).
The window is fixed in pixels at 96 dots per inch; at a larger scale the whole of it must be
enlarged by the scale, as Windows enlarges a program that leaves the scaling to it: the client
area 1018 x 761 times the scale, and the gauges exactly the 96-dpi gauges enlarged, pixel for
pixel (their text sized as at 96 dots per inch, not grown into the tubes). Prints one line per
check; exits with the number of failed checks, or 101 when something it needs is missing.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

CLIENT = (1018, 761)
PAINT_BOX_HEIGHT = 629  # the gauges, above Panel2
# A point of each gauge's red, yellow and green column at 30 °C, which a painted window shows.
COLUMN_POINTS = [(159, 305), (477, 305), (795, 305)]
COLUMN_COLOURS = ["#ff0000", "#ffff00", "#008000"]


class Run:
    def __init__(self, args):
        self.args = args
        self.failed = 0
        self.env = dict(os.environ, WINEPREFIX=os.path.join(args.work, "scaling-prefix"),
                        WINEDEBUG="-all")

    def check(self, what, ok, detail=""):
        print(f"windows-test: {'ok  ' if ok else 'FAIL'} {what}" + (f": {detail}" if detail else ""),
              flush=True)
        self.failed += 0 if ok else 1

    def wine(self, *command):
        return subprocess.run(["wine", *command], env=self.env, capture_output=True, text=True,
                              timeout=60)

    def quiet(self, *command):
        subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)

    def probe(self):
        """What Windows knows about the window: name -> numbers, or {} without a window."""
        result = self.wine(os.path.join(self.args.build, "gradwandler_window_probe.exe"))
        facts = {}
        for line in result.stdout.replace("\r", "").splitlines():
            name, *values = line.split()
            facts[name] = values
        return facts

    def shoot(self, name, points=()):
        path = os.path.join(self.args.work, name)
        said = subprocess.run([self.args.shooter, path, *map(str, points)], env=self.env,
                              capture_output=True, text=True)
        return path, said.stdout.split()

    def at_scale(self, dpi):
        """Starts the program at `dpi`; returns the client area and a screenshot once the
        gauges are painted, or None."""
        self.quiet("wineserver", "-k")
        self.quiet("wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                   "REG_DWORD", "/d", str(dpi), "/f")
        # The setting is read when Wine's session starts. The session's own processes start
        # here, on no pipe of this script's: a pipe they inherited would never close.
        self.quiet("wineserver", "-k")
        self.quiet("wineboot")
        subprocess.Popen(["wine", os.path.join(self.args.build, "gradwandler.exe")], env=self.env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        scale = dpi / 96
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            facts = self.probe()
            if "client" in facts:
                left, top, width, height = map(int, facts["client"])
                points = [c for x, y in COLUMN_POINTS
                          for c in (left + int(x * scale), top + int(y * scale))]
                path, colours = self.shoot(f"scale{dpi}.png", points)
                if colours == COLUMN_COLOURS:
                    return (left, top, width, height), path
            time.sleep(0.2)
        return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--shooter", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    for tool in ("wine", "wineserver", "Xvfb", args.shooter):
        if shutil.which(tool) is None and not os.path.exists(tool):
            print(f"windows-test: {tool} is missing")
            sys.exit(101)
    run = Run(args)
    # A screen of its own, room for 2036 x 1522 and the frame; Xvfb names its display on the
    # pipe once it accepts connections.
    ready, told = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(told), "-screen", "0", "2560x1600x24",
                             "-nolisten", "tcp"], pass_fds=(told,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(told)
    try:
        with os.fdopen(ready) as display:
            run.env["DISPLAY"] = ":" + display.readline().strip()
        run.quiet("wineboot", "-i")
        plain = None
        for dpi in (96, 120, 144, 192):
            scale = dpi / 96
            shown = run.at_scale(dpi)
            if shown is None:
                run.check(f"window painted at {dpi} dpi", False)
                continue
            (left, top, width, height), path = shown
            expected = (round(CLIENT[0] * scale), round(CLIENT[1] * scale))
            run.check(f"client area at {dpi} dpi ({round(scale * 100)} %)",
                      abs(width - expected[0]) <= 1 and abs(height - expected[1]) <= 1,
                      f"{width}x{height} at {left},{top}, expected {expected[0]}x{expected[1]}")
            if dpi == 96:
                plain = (left, top, path)
                continue
            if plain is None:
                continue
            area = [str(v) for v in (left, top, int(CLIENT[0] * scale) - 1,
                                     int(PAINT_BOX_HEIGHT * scale) - 1)]
            differing = subprocess.run(
                [args.shooter, "--compare-enlarged", plain[2], str(plain[0]), str(plain[1]),
                 path, *area, str(scale)], capture_output=True, text=True).stdout.strip()
            run.check(f"the gauges at {dpi} dpi are the 96-dpi gauges enlarged",
                      differing == "0", f"{differing} pixels differ")
    finally:
        run.quiet("wineserver", "-k")
        xvfb.terminate()
        xvfb.wait()
    sys.exit(min(run.failed, 100))


if __name__ == "__main__":
    main()
