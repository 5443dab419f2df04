# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The service as its socket unit starts it and the installed program under Xvfb, in the root
(drivers/start.py)."""

from session import WINDOW_SECONDS


def check(run):
    run.say("starting the service and /usr/bin/gradwandler under Xvfb in the root")
    run.in_namespaces(["python3", "/root/drivers/start.py", "/root/layout.json",
                       "/root/packages-with-gradwandler", str(WINDOW_SECONDS)], "start.log")
