# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""weston on its headless back end, the compositor the tests of the program on Wayland use."""

import glob
import os
import subprocess

from gwtest.processes import end
from gwtest.report import Missing, wait_for

WAIT = 30  # seconds for weston to open its socket


def require_qt_wayland_platform():
    """Missing, unless Qt's Wayland platform plugin is installed (qt6-wayland)."""
    if not glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so"):
        raise Missing("Qt's Wayland platform is missing (qt6-wayland; run scripts/install-deps "
                      "test)")


class Weston:
    """weston listening on `socket` in env's XDG_RUNTIME_DIR, with the test's own `arguments`
    beside the headless back end; its output goes to `log_path`."""

    def __init__(self, env, socket, log_path, arguments=()):
        self.env = env
        self.socket = os.path.join(env["XDG_RUNTIME_DIR"], socket)
        self.log = open(log_path, "wb")  # pylint: disable=consider-using-with
        self.process = subprocess.Popen(  # pylint: disable=consider-using-with
            ["weston", "--backend=headless-backend.so", f"--socket={socket}", *arguments],
            env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        if not wait_for(lambda: os.path.exists(self.socket) or self.process.poll() is not None,
                        WAIT) or self.process.poll() is not None:
            self.stop()
            raise Missing(f"weston did not open its socket (log: {log_path})")

    def stop(self):
        end(self.process)
        self.log.close()
