# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""4. Centred on the desktop, frame included, also on a desktop smaller than the window."""

import os

from gwtest.desktop import Desktop
from gwtest.report import Failed, expect
from gwtest.wine import centred, wait_for_probe

from session import WINDOW_SECONDS


def check(run, screen):
    """The program on an X screen of that size of its own, as Wine's desktop."""
    outer = run.desktop
    with Desktop(screen, env=outer.base_env, work=os.path.join(run.work, screen)) as own:
        run.desktop = own
        run.wine.env["DISPLAY"] = own.env["DISPLAY"]
        try:
            run.start_program()
            facts = wait_for_probe(run.wine, run.probe_exe, WINDOW_SECONDS)

            def window_centred_frame_included():
                if facts is None:
                    raise Failed("Windows knows no window")
                left, top, w, h = facts.window
                return expect("%dx%d at %d,%d" % (w, h, left, top),
                              "%dx%d at %d,%d" % (w, h, *centred(facts)))

            def client_area():
                if facts is None:
                    raise Failed("Windows knows no window")
                return expect("%dx%d" % facts.client[2:], "%dx%d" % run.layout.client)

            run.check(window_centred_frame_included,
                      name=f"window_centred_on_a_{screen}_desktop")
            run.check(client_area, name=f"client_area_on_a_{screen}_desktop")
            run.stop_program()
        finally:
            run.desktop = outer
            run.wine.env["DISPLAY"] = outer.env["DISPLAY"]
