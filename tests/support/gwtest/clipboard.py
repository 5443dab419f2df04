# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The X clipboard through xclip: what a program copied, and a field's text read by copying it."""

import subprocess

from .desktop import tool_env
from .report import wait_for

NOTHING = "(nothing copied)"


def read(env):
    """The clipboard's text, or None when nothing holds it."""
    done = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=tool_env(env),
                          capture_output=True, timeout=10, check=False)
    return done.stdout.decode("utf-8", "replace") if done.returncode == 0 else None


def write(env, text):
    # xclip stays as the owner of the selection; it must hold no pipe of ours.
    subprocess.run(["xclip", "-selection", "clipboard"], input=text.encode(), env=tool_env(env),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10, check=True)


def copied_after(env, action, seconds=10):
    """Clears the clipboard, runs action() (keys that copy), and waits until something else
    holds it; returns that text, or NOTHING."""
    write(env, NOTHING)
    action()

    def something_else():
        text = read(env)
        return text if text not in (None, NOTHING) else None
    return wait_for(something_else, seconds) or NOTHING


def field_text(desktop, point, seconds=10):
    """The text of the field at the absolute point: a click into it, Ctrl+A, Ctrl+C."""
    def copy():
        desktop.click(point)
        desktop.key("ctrl+a", "ctrl+c")
    return copied_after(desktop.env, copy, seconds)
