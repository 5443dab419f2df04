# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""A driver's checks: each a named function, each with one line of output.

    PASS name: detail
    FAIL name: detail

A check function returns its detail (what it saw) or raises Failed with what was wrong; expect()
compares and raises. Notes between the checks carry the driver's name and the seconds since it
started. A driver exits 0 when every check passed, 1 when one failed, 2 when something it needs
is missing (Missing).
"""

import sys
import time


class Failed(Exception):
    """A check saw something else than it expects; the message says what."""


class Missing(Exception):
    """Something the driver needs is not there (a tool, a build, a server that never came up)."""


def expect(actual, expected, what=None):
    """Returns the text of `actual` when it equals `expected`, else raises Failed."""
    shown = what if what is not None else actual
    if actual != expected:
        raise Failed(f"{shown}, expected {expected}")
    return str(shown)


def wait_for(condition, seconds, interval=0.1):
    """Polls condition() until it gives a true value or `seconds` have passed; returns its last
    value. A deadline, not a fixed wait: on an idle machine it returns at once."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


class Steps:
    """For a driver whose checks follow one another, each building on the last, and whose run
    ends at the first that fails: begin(name) names the check under way, which heads its PASS or
    FAIL line; fail() prints that line and exits 1. Notes carry the driver's name."""

    def __init__(self, program, first):
        self.program, self.current = program, first

    def begin(self, name):
        self.current = name

    def passed(self, detail):
        print(f"PASS {self.current}: {detail}", flush=True)

    def say(self, text):
        print(f"{self.program}: {text}", flush=True)

    def fail(self, text):
        print(f"FAIL {self.current}: {text}", flush=True)
        sys.exit(1)


class Checks:
    def __init__(self, program, started=None):
        self.program = program
        self.started = time.monotonic() if started is None else started
        self.failed = []

    def say(self, text):
        print(f"{self.program}: [{time.monotonic() - self.started:4.0f}s] {text}", flush=True)

    def run(self, check, *args, name=None):
        """Runs one check function; prints its line and returns whether it passed."""
        name = name or check.__name__
        try:
            detail = check(*args)
        except Failed as failure:
            return self._fail(name, str(failure))
        except Missing:
            raise
        except Exception as error:  # pylint: disable=broad-except  # a check's fault is its FAIL
            return self._fail(name, f"{type(error).__name__}: {error}")
        print(f"PASS {name}: {detail}", flush=True)
        return True

    def _fail(self, name, detail):
        print(f"FAIL {name}: {detail}", flush=True)
        self.failed.append(name)
        return False

    def fail(self, name, detail):
        """A check that could not even be run counts as failed."""
        return self._fail(name, detail)

    def finish(self):
        """Prints the summary and returns the exit status."""
        if self.failed:
            self.say(f"FAIL: {len(self.failed)} check(s): {', '.join(self.failed)}")
            return 1
        self.say("PASS")
        return 0


def main_guard(program, main):
    """Runs a driver's main(); Missing becomes exit status 2 with its message."""
    try:
        status = main()
    except Missing as missing:
        print(f"{program}: {missing}", file=sys.stderr, flush=True)
        status = 2
    except KeyboardInterrupt:
        status = 130
    sys.exit(status)
