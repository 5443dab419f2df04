#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Usage: no_display_test.py GRADWANDLER

The program started where it has nothing to show its window on: an empty environment, an X
display nobody serves, a Wayland session without a compositor, a Qt platform that does not
exist. Each time it must end at once with status 1 (not killed by a signal, as Qt's own abort
would), print nothing on standard output and exactly one German line on standard error, with
no English advice from Qt. Its command line changes nothing. With QT_DEBUG_PLUGINS, Qt's own
account comes first and the German line last. Exits 0 or 1 with the cases that failed.
"""

import os
import resource
import subprocess
import sys
import tempfile

# What the line must say, whatever its exact words: whose line it is, and what is missing.
PREFIX = "gradwandler: "
NEEDS = "grafische Oberfläche"
# Qt's own English fatal message, which the program must never let through.
QT_ADVICE = "Reinstalling the application"


def no_core():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def run(program, arguments, environment):
    # Sanitiser settings pass, nothing else of the caller's environment does. Each start ends at
    # once; the bound turns a program that waits for a display into an error of its own, inside
    # the test's ctest time-out of 60 s beside the other starts.
    passed = {k: v for k, v in os.environ.items() if k.split("_")[0] in ("ASAN", "LSAN", "UBSAN")}
    return subprocess.run([program, *arguments], env={**passed, **environment},
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=30,
                          preexec_fn=no_core, check=False)


def check(name, done, detailed):
    failures = []
    status = done.returncode
    if status < 0:
        failures.append(f"killed by signal {-status}")
    elif status != 1:
        failures.append(f"exit status {status}, not 1")
    if done.stdout:
        failures.append(f"printed on standard output: {done.stdout!r}")
    try:
        lines = done.stderr.decode("utf-8").splitlines()
    except UnicodeDecodeError:
        return [f"{name}: standard error is not UTF-8: {done.stderr!r}"]
    if not lines:
        failures.append("nothing on standard error")
    elif not detailed and len(lines) != 1:
        failures.append(f"{len(lines)} lines on standard error, not one")
    elif not (lines[-1].startswith(PREFIX) and NEEDS in lines[-1]):
        failures.append(f"the last line is not the German one: {lines[-1]!r}")
    if not detailed and QT_ADVICE in "\n".join(lines):
        failures.append("Qt's English advice shown")
    if detailed and len(lines) < 2:
        failures.append("QT_DEBUG_PLUGINS shows nothing of Qt's own")
    return [f"{name}: {failure}; standard error: {done.stderr!r}" for failure in failures]


def main():
    program = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as runtime:
        os.chmod(runtime, 0o700)
        empty = {"XDG_RUNTIME_DIR": runtime}
        absent_display = ":9999"
        if os.path.exists(f"/tmp/.X11-unix/X{absent_display[1:]}"):
            print(f"an X server serves {absent_display} here", file=sys.stderr)
            return 77
        cases = [
            # name, command line, environment, Qt's own account asked for
            ("empty environment", [], empty, False),
            ("empty environment, --help", ["--help"], empty, False),
            ("empty environment, --version", ["--version"], empty, False),
            ("display nobody serves", [], {**empty, "DISPLAY": absent_display}, False),
            ("Wayland session without compositor", [],
             {**empty, "XDG_SESSION_TYPE": "wayland", "WAYLAND_DISPLAY": "wayland-0"}, False),
            ("platform that does not exist", [],
             {**empty, "DISPLAY": absent_display, "QT_QPA_PLATFORM": "keine"}, False),
            ("Qt's account asked for", [], {**empty, "QT_DEBUG_PLUGINS": "1"}, True),
        ]
        for name, arguments, environment, detailed in cases:
            failures += check(name, run(program, arguments, environment), detailed)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
