# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""2. The model, gauge and weather tests pass under Wine."""

import os
import re

from gwtest.report import Failed


def check(run):
    def passes(test):
        status, out = run.wine.run(os.path.join(run.win, "tests", test + ".exe"),
                                   "--gtest_brief=1")
        ran = re.search(r"\d+ tests? from \d+ test suites? ran", out)
        if status != 0:
            raise Failed("exit %d:\n%s" % (status, "\n".join(out.splitlines()[-40:])))
        return ran.group(0) if ran else "passed"

    env = run.wine.env
    run.wine.env = dict(env, QT_QPA_PLATFORM="minimal")
    try:
        for test in ("model/model_tests", "gauge/gauge_tests", "weather/weather_tests"):
            run.check(passes, test, name=os.path.basename(test))
    finally:
        run.wine.env = env
