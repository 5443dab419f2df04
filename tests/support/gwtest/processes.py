# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The end of a process a driver started: asked to stop, then made to."""

import subprocess


def end(process, seconds=10):
    """SIGTERM where it still runs, then SIGKILL if it has not ended within `seconds`; its exit
    status."""
    if process.poll() is None:
        process.terminate()
    try:
        return process.wait(seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        return process.wait()
