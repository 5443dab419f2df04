#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Usage: dark_desktop_test.py XVFB_SCREENSHOT PROGRAM SCREENSHOT_TOOL

The window keeps its light colours on a desktop with a dark colour scheme. The program is
started on a fresh Xvfb screen as it is, and once more as a KDE Plasma 5 session with Breeze
Dark hands it every program (XDG_CURRENT_DESKTOP=KDE, KDE_SESSION_VERSION=5 and a kdeglobals
with dark [Colors:*] groups, which Qt's KDE theme reads). Not one pixel of the screen may differ:
before, the gauges' captions and scale numbers, the labels of the bottom panel and the fields
turned white on the fixed light backgrounds. Exits 0, or 1 when pixels differ or a start failed.
"""

import os
import shutil
import subprocess
import sys
import tempfile

# Breeze Dark's colours, as Plasma writes them.
KDEGLOBALS = """[General]
ColorScheme=BreezeDark

[Colors:Window]
BackgroundNormal=35,38,41
ForegroundNormal=239,240,241

[Colors:View]
BackgroundNormal=27,30,32
ForegroundNormal=239,240,241

[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241

[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=239,240,241

[Colors:Tooltip]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241
"""


def shoot(script, program, output, env):
    result = subprocess.run([script, program, output], env=env, capture_output=True, text=True)
    if result.returncode != 0:
        print(result.stdout + result.stderr, file=sys.stderr)
        print(f"dark_desktop_test: the program did not come up ({output})")
        sys.exit(1)


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    script, program, tool = sys.argv[1:]
    work = tempfile.mkdtemp()
    plain_env = {k: v for k, v in os.environ.items()
                 if not k.startswith(("XDG_CURRENT_DESKTOP", "KDE_", "XDG_CONFIG_HOME"))}
    config = os.path.join(work, "config")
    os.makedirs(config)
    with open(os.path.join(config, "kdeglobals"), "w", encoding="utf-8") as f:
        f.write(KDEGLOBALS)
    dark_env = dict(plain_env, XDG_CURRENT_DESKTOP="KDE", KDE_SESSION_VERSION="5",
                    XDG_CONFIG_HOME=config)
    plain = os.path.join(work, "plain.png")
    dark = os.path.join(work, "dark.png")
    shoot(script, program, plain, plain_env)
    shoot(script, program, dark, dark_env)
    differing = subprocess.run([tool, "--compare", plain, dark, "0", "0", "1280", "1024"],
                               capture_output=True, text=True, check=True).stdout.strip()
    if differing != "0":
        print(f"dark_desktop_test: FAIL {differing} pixels differ under Breeze Dark "
              f"(screenshots in {work})")
        sys.exit(1)
    shutil.rmtree(work)
    print("dark_desktop_test: passed, the window is the same under Breeze Dark")


if __name__ == "__main__":
    main()
