#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Stand-ins for the tools that the service package's maintainer scripts call, for
maintainer_scripts_test.py. Installed on PATH under the names systemctl, deb-systemd-invoke,
deb-systemd-helper and dpkg-query (links to this file); each appends its call to
$HELPERS_STATE/calls.jsonl.

- deb-systemd-helper is Debian's own (/usr/bin/deb-systemd-helper), run as it is: its state
  handling (was-enabled, update-state, the links) is what the scripts rely on. It works on the
  links and state of the test's machine, which the test mounts in place of this machine's.
- systemctl stands in for a running systemd: daemon-reload does nothing, is-active answers
  from $HELPERS_STATE/running; with --root= (how deb-systemd-helper presets a unit on its first
  installation) and for is-enabled it is the real systemctl working offline on those links.
- deb-systemd-invoke starts, as Debian's does, only units that are enabled; it marks them
  running in $HELPERS_STATE/running, or fails as systemctl does for the units listed in
  $HELPERS_STATE/failing (a socket that cannot bind). stop marks them stopped.
- dpkg-query -W -f FORMAT prints $HELPERS_STATE/packages.json (a list of objects with the
  fields Package, Provides and db:Status-Status) in FORMAT.
"""

import json
import os
import re
import subprocess
import sys

STATE = os.environ["HELPERS_STATE"]
REAL_SYSTEMCTL = "/usr/bin/systemctl"
REAL_HELPER = "/usr/bin/deb-systemd-helper"


def lines(name):
    try:
        with open(os.path.join(STATE, name), encoding="utf-8") as f:
            return [line.strip() for line in f if line.strip()]
    except FileNotFoundError:
        return []


def write_lines(name, values):
    with open(os.path.join(STATE, name), "w", encoding="utf-8") as f:
        f.writelines(v + "\n" for v in values)


def enabled(unit):
    result = subprocess.run([REAL_SYSTEMCTL, "--root=/", "is-enabled", unit],
                            capture_output=True, text=True, check=False)
    return "enabled" in result.stdout


def systemctl(args):
    if any(a.startswith("--root=") for a in args):
        os.execv(REAL_SYSTEMCTL, [REAL_SYSTEMCTL] + args)
    words = [a for a in args if not a.startswith("-")]
    if words and words[0] == "is-enabled":
        os.execv(REAL_SYSTEMCTL, [REAL_SYSTEMCTL, "--root=/"] + args)
    if words and words[0] == "is-active":
        running = set(lines("running"))
        return 0 if all(u in running for u in words[1:]) else 3
    return 0


def invoke(args):
    action, units = args[0], args[1:]
    running = lines("running")
    if action in ("start", "restart"):
        failing = set(lines("failing"))
        for unit in units:
            if not enabled(unit):
                print(f"{unit} is a disabled or a static unit, not starting it.", file=sys.stderr)
            elif unit in failing:
                print(f'Job for {unit} failed. See "systemctl status {unit}" for details.',
                      file=sys.stderr)
                return 1
            elif unit not in running:
                running.append(unit)
    elif action == "stop":
        running = [u for u in running if u not in units]
    write_lines("running", running)
    return 0


def dpkg_query(args):
    fmt = None
    for i, a in enumerate(args):
        if a.startswith("-f=") or a.startswith("--showformat="):
            fmt = a.split("=", 1)[1]
        elif a in ("-f", "--showformat") and i + 1 < len(args):
            fmt = args[i + 1]
    if "-W" not in args or fmt is None:
        return 2
    with open(os.path.join(STATE, "packages.json"), encoding="utf-8") as f:
        packages = json.load(f)
    fmt = fmt.replace("\\n", "\n")
    for package in packages:
        sys.stdout.write(re.sub(r"\$\{([^}]+)\}", lambda m, p=package: p.get(m.group(1), ""), fmt))
    return 0


def main():
    name = os.path.basename(sys.argv[0])
    args = sys.argv[1:]
    with open(os.path.join(STATE, "calls.jsonl"), "a", encoding="utf-8") as f:
        f.write(json.dumps([name] + args) + "\n")
    if name == "deb-systemd-helper":
        os.execv(REAL_HELPER, [REAL_HELPER] + args)
    handlers = {"systemctl": systemctl, "deb-systemd-invoke": invoke, "dpkg-query": dpkg_query}
    return handlers[name](args)


if __name__ == "__main__":
    sys.exit(main())
