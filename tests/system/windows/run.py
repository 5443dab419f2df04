#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Proves the Windows build under Wine on a fresh Xvfb screen.

Usage: tests/system/windows/run.py [WINDOWS_BUILD_DIR [LINUX_BUILD_DIR]]
       (`make windows-test`; run by hand, with PYTHONPATH=tests/support)

The Windows build (default build-windows, made by `make windows-installer`) runs under Wine on a
fresh Xvfb screen, 1280 x 1024, inside a network namespace of its own (loopback only), so that
port 80 and the fake Open-Meteo belong to this test alone:
  1. gradwandler.exe is one GUI executable and gradwandler-wetterdienst.exe one console
     executable, neither needing a DLL beside it, both built with the stack protector and
     _FORTIFY_SOURCE (their code calls __stack_chk_fail and the checked functions, linked in);
     the program carries the 64 x 64 256-colour icon and the manifest that asks for the common
     controls 6.0.0.0;
  2. the model, gauge and weather tests pass under Wine;
  3. the window has the client area the layout tool gives, its pixels show the three gauges at
     30 °C (pictures, dotted lines, column lines, the three fills), a typed Celsius value and a
     spin step move the columns and the other fields follow, and a field's context menu is
     German (Qt's translation built in);
  4. the window, frame and caption included, is centred on the desktop, and on a desktop
     smaller than the window its top-left corner lies at 0, 0;
  5. started maximised (start /max) the window fills the screen, Panel2 spans its width at the
     bottom and the gauges stand where the layout of the larger client area puts them; started
     minimised (start /min) it shows nothing and is not active until it is restored, and then
     shows the start values with "°Fahrenheit" chosen;
  6. the installer's round trip in a fresh Wine prefix: a silent install puts both programs, the
     licences, the Start-menu shortcut and the entry under installed apps in place and registers
     the weather service (automatic start, LocalService, loopback port 80); pointed at a fake
     Open-Meteo the way an administrator would (its command line in the registry) and after a
     start of Windows, the service runs, answers, stops and starts, and answers the installed
     program, started through its shortcut, whose Button1 brings 12.5 °C as 12 into the gauges;
     with the service stopped, a Linux program on 127.0.0.1:80 and the service's executable
     started by hand are no service: the button shows the connection error box and they receive
     nothing; with the program closed, a silent uninstall removes the service, the files, the
     shortcut and the registry entries and frees port 80;
  7. the installer and the service from the outside, in another fresh prefix
     (service.py);
  8. at the display scales of laptops, on a larger screen and in a prefix of their own
     (scaling.py), the whole window is enlarged by the scale and its
     gauges are exactly the 96-dpi gauges enlarged.
Each step is a module of this folder (executables, unit_tests, window, placement, start_states,
installer, service, scaling), and steps() below lists them in their order; session.py holds
what they share.
Where the controls and gauges are comes from the Linux build's layout tool (LINUX_BUILD_DIR,
default build: the same control table, fixed in pixels), pixels from its screenshot tool, what
Windows knows about the window (frame, state, activation) from gradwandler_window_probe.exe,
field texts through the clipboard (Ctrl+A, Ctrl+C). Prints one line per check, PASS or FAIL;
exits 0, or 1 when a check failed or something is missing (gwtest.report).
"""

import os
import shutil
import sys

from gwtest import netns
from gwtest.desktop import Desktop
from gwtest.pixels import Shooter
from gwtest.report import main_guard
from gwtest.wine import Wine

import executables
import installer
import placement
import scaling
import service
import start_states
import unit_tests
import window
from session import NAME, Run

# From the top of the checkout, where the build directories are.
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")


def steps(run):
    """The steps, in their order: each later one stands on the Wine prefix and desktop of the
    earlier ones."""
    try:
        executables.check(run)
        with Desktop("1280x1024", work=os.path.join(run.work, "desktop")) as desktop:
            run.desktop = desktop
            run.shooter = Shooter(run.shooter_tool, run.work, desktop.env)
            # A Wine prefix of our own, kept in the build directory so later runs start
            # faster; Wine's offers to install Mono and Gecko are switched off.
            run.wine = Wine(os.path.join(os.path.abspath(run.win), "wine-prefix"), desktop.env)
            run.wine.keep_server()
            if run.wine.make_prefix(os.path.join(run.work, "wineboot.log")):
                run.say(f"made the Wine prefix {run.wine.prefix}")
            unit_tests.check(run)
            window.check(run)
            for screen in ("1280x1024", "800x600"):
                placement.check(run, screen)
            ordinary = run.wine
            run.wine = run.unmanaged_prefix()
            start_states.maximised(run)
            start_states.minimised(run)
            run.wine.kill()  # the prefix's server would linger for a minute
            ordinary.kill()
            installer.check(run)
            service.run_checks(run.checks, run.setup, run.win,
                               os.path.join(run.work, "service-checks"), desktop.env)
        scaling.run_checks(run.checks, run.win, run.shooter_tool, run.layout,
                           os.path.join(run.work, "scaling"))
    finally:
        if run.wine is not None:
            run.wine.kill()
        shutil.rmtree(run.work, ignore_errors=True)
    return run.checks.finish()


def main():
    netns.run_in_own_network()
    args = sys.argv[1:]
    if len(args) > 2 or any(a.startswith("-") for a in args):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    os.chdir(ROOT)
    os.environ.setdefault("GRADWANDLER_WINDOWS_SDK",
                          os.path.expanduser("~/.cache/gradwandler/windows-sdk"))
    return steps(Run(args[0] if args else "build-windows", args[1] if len(args) > 1 else "build"))


if __name__ == "__main__":
    main_guard(NAME, main)
