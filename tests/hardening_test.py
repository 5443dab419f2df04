#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Usage: hardening_test.py BUILD_DIR EXECUTABLE...

The executables that the packages ship are built as Debian hardens its own:
  - every compilation of the program's and the service's sources has _FORTIFY_SOURCE and the
    stack protector (read from BUILD_DIR/compile_commands.json: a define leaves no mark in the
    executable when no call in it can be checked);
  - each EXECUTABLE is position-independent, has full RELRO (a GNU_RELRO segment and immediate
    binding) and calls the stack protector's failure handler;
  - at least one of them calls glibc's checked functions (__memcpy_chk and the like), which
    shows that fortification reached the code.
Read with readelf from binutils. Exits 0 or 1, one line per check.
"""

import json
import os
import re
import subprocess
import sys

from gwtest.report import Checks, Failed


def readelf(*args):
    return subprocess.run(["readelf", "--wide", *args], check=True, capture_output=True,
                          text=True, env={**os.environ, "LC_ALL": "C"}).stdout


def compiled_with(build, flags):
    """The sources under src/ whose compile command lacks one of `flags`."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        commands = json.load(f)
    lacking = []
    sources = 0
    for entry in commands:
        if f"{os.sep}src{os.sep}" not in entry["file"]:
            continue
        sources += 1
        words = entry.get("command", " ".join(entry.get("arguments", []))).split()
        if not all(flag in words for flag in flags):
            lacking.append(os.path.relpath(entry["file"]))
    return sources, lacking


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    build, executables = sys.argv[1], sys.argv[2:]
    checks = Checks("hardening")

    def every_source_fortified_and_stack_protected():
        sources, lacking = compiled_with(build, ["-D_FORTIFY_SOURCE=2",
                                                 "-fstack-protector-strong"])
        if not sources or lacking:
            raise Failed(f"{sources} sources; lacking: {lacking[:5]}")
        return f"{sources} sources"

    checked_calls = []

    def hardened(path):
        header = readelf("--file-header", path)
        segments = readelf("--program-headers", path)
        dynamic = readelf("--dynamic", path)
        symbols = readelf("--dyn-syms", path)
        missing = []
        if re.search(r"Type:\s+DYN", header) is None or "PIE" not in dynamic:
            missing.append("position independence")
        if "GNU_RELRO" not in segments:
            missing.append("RELRO")
        if re.search(r"\bBIND_NOW\b|Flags:.*\bNOW\b", dynamic) is None:
            missing.append("immediate binding")
        if "__stack_chk_fail" not in symbols:
            missing.append("the stack protector")
        if missing:
            raise Failed("without " + ", ".join(missing))
        calls = sorted(set(re.findall(r"\b__\w+_chk\b", symbols)))
        checked_calls.extend(calls)
        return f"PIE, full RELRO, stack protector; {len(calls)} checked calls"

    def fortified_calls_in_the_executables():
        if not checked_calls:
            raise Failed("no __*_chk call in any of them")
        return ", ".join(sorted(set(checked_calls)))

    checks.run(every_source_fortified_and_stack_protected)
    for path in executables:
        checks.run(hardened, path, name=f"hardened {os.path.basename(path)}")
    checks.run(fortified_calls_in_the_executables)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
