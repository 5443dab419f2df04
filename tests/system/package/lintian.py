# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""lintian finds no error and no warning in either package."""

import os

from gwtest.report import Failed


def check(run):
    def lintian_finds_no_error_or_warning(package):
        ok = run.command(["lintian", "--fail-on", "error,warning", package], "lintian.log",
                         env=dict(os.environ))
        if not ok:
            raise Failed(f"in {os.path.basename(package)}:\n" + run.tail("lintian.log"))
        return os.path.basename(package)
    for package in (run.deb, run.service_deb):
        run.must(lintian_finds_no_error_or_warning, package)
