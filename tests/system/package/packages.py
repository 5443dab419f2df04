# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Exactly one package of the program and one of its weather service in the build directory."""

import glob
import os

from gwtest.report import Failed


def check(run):
    def one(pattern):
        found = glob.glob(os.path.join(run.build, pattern))
        if len(found) != 1:
            raise Failed(f"expected exactly one {pattern} in {run.build}, found "
                         f"{len(found)} (run make package)")
        return found[0]

    def the_packages():
        run.deb = one("gradwandler_*.deb")
        run.service_deb = one("gradwandler-wetterdienst_*.deb")
        return f"{os.path.basename(run.deb)}, {os.path.basename(run.service_deb)}"
    run.must(the_packages)
