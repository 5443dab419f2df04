#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Usage: tests/app/accessibility_test.sh PROGRAM OUTPUT.png
#
# Runs the real program under Xvfb on a D-Bus session of its own with accessibility on, and
# checks its accessibility tree as a screen reader meets it (check_accessibility.py). Exits 77
# (skipped) when D-Bus, AT-SPI or python3-pyatspi are not installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

python=
for candidate in /usr/bin/python3 python3; do
  if command -v "$candidate" >/dev/null && "$candidate" -c 'import pyatspi' 2>/dev/null; then
    python=$candidate
    break
  fi
done
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$candidate" ] && launcher=$candidate
done
if [ -z "$python" ] || [ -z "$launcher" ] || ! command -v dbus-run-session >/dev/null; then
  echo "accessibility_test: skipped, needs dbus-run-session, at-spi2-core and python3-pyatspi"
  exit 77
fi

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# A runtime folder of the test's own: without one, the accessibility bus that D-Bus starts
# keeps its socket in ~/.cache/at-spi/bus, which a second run of this test at the same time
# (another build tree of the same user) would take over.
XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/gradwandler-accessibility-XXXXXX")
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
check="$(printf '%q %q' "$python" "$here/check_accessibility.py")"
dbus-run-session -- "$root/scripts/xvfb-screenshot" --silent --check "$check" "$1" "$2"
