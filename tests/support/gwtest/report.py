# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The one report of every driver: each check a named function or a named condition, each with
one line of output,

    PASS name: detail
    FAIL name: detail

and between them notes that carry the driver's name and the seconds since it started.

A check function returns its detail (what it saw) or raises Failed with what was wrong; expect()
compares and raises. Checks runs each and goes on after a failure; Steps is for a driver whose
checks build on one another, which ends at the first that fails.

One exit convention, ctest's (SKIP_RETURN_CODE 77 where a test may be skipped):
    0  (PASSED)   every check passed;
    1  (FAILED)   a check failed, or something the driver needs is missing (Missing): a tool, a
                  build, a server that never came up;
    77 (SKIPPED)  the driver cannot run on this machine, and says why (Skipped).
A wrong command line exits 2, as argparse does.
"""

import sys
import time


PASSED, FAILED, SKIPPED = 0, 1, 77


class Failed(Exception):
    """A check saw something else than it expects; the message says what."""


class Missing(Exception):
    """Something the driver needs is not there (a tool, a build, a server that never came up):
    the run fails with its message."""


class Skipped(Exception):
    """This machine cannot run the driver (no user namespaces, an optional tool not installed):
    the run is skipped with its message."""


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


class Checks:
    """Runs and reports the checks one after the other; finish() gives the exit status."""

    def __init__(self, name, started=None):
        self.name = name
        self.started = time.monotonic() if started is None else started
        self.failed = 0  # how many checks failed
        self.failures = []  # and their names

    def say(self, text):
        print(f"{self.name}: [{time.monotonic() - self.started:4.0f}s] {text}", flush=True)

    def run(self, check, *args, name=None):
        """Runs one check function; prints its line and returns whether it passed."""
        name = name or check.__name__
        try:
            detail = check(*args)
        except Failed as failure:
            return self._fail(name, str(failure))
        except (Missing, Skipped):
            raise
        except Exception as error:  # pylint: disable=broad-except  # a check's fault is its FAIL
            return self._fail(name, f"{type(error).__name__}: {error}")
        return self._pass(name, detail)

    def check(self, name, ok, detail=""):
        """A check whose outcome the caller has already seen: `ok`, with what it saw."""
        return self._pass(name, detail) if ok else self._fail(name, detail)

    def _pass(self, name, detail):
        print(f"PASS {name}: {detail}", flush=True)
        return True

    def _fail(self, name, detail):
        print(f"FAIL {name}: {detail}", flush=True)
        self.failed += 1
        self.failures.append(name)
        return False

    def fail(self, name, detail):
        """A check that could not even be run counts as failed."""
        return self._fail(name, detail)

    def failed_elsewhere(self, name, count):
        """Counts `count` checks that failed in a process of the driver's, which printed their
        FAIL lines itself."""
        self.failed += count
        self.failures += [name] * count

    def finish(self):
        """Prints the summary and returns the exit status."""
        if self.failed:
            self.say(f"FAIL: {self.failed} check(s): {', '.join(self.failures)}")
            return FAILED
        self.say("PASS")
        return PASSED

    def done(self):
        """Prints the summary and exits with the status."""
        sys.exit(self.finish())


class Steps(Checks):
    """The report of a driver whose checks follow one another, each building on the last, and
    whose run ends at the first that fails: begin(name) names the check under way, which heads
    its PASS or FAIL line; fail() prints that line and the summary and exits 1."""

    def __init__(self, name, first):
        super().__init__(name)
        self.current = first

    def begin(self, name):
        self.current = name

    def passed(self, detail):
        self._pass(self.current, detail)

    def fail(self, text):  # pylint: disable=arguments-differ  # the check under way fails
        self._fail(self.current, text)
        self.done()


def main_guard(name, main):
    """Runs a driver's main() and exits with its status; Missing fails the run and Skipped skips
    it, each with its message."""
    try:
        status = main()
    except Missing as missing:
        print(f"{name}: {missing}", file=sys.stderr, flush=True)
        status = FAILED
    except Skipped as skipped:
        print(f"{name}: skipped, {skipped}", flush=True)
        status = SKIPPED
    except KeyboardInterrupt:
        status = 130
    sys.exit(status)
