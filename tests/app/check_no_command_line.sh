#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Run by scripts/xvfb-screenshot --check while the program runs with Qt's options on its
# command line (with_qt_options.sh): the window is the ordinary one all the same. Found by its
# own caption at all, it passes every check of the ordinary window (place, size, hints, icon,
# colours from no style sheet), and the Celsius field's text stands at its left, not mirrored.
set -euo pipefail
: "${GRADWANDLER_WINDOW:?}" "${GRADWANDLER_SCREENSHOT:?}"

"$(dirname "$0")/check_real_window.sh"

fail() {
  echo "check_no_command_line: $*" >&2
  exit 1
}

# Screen coordinates: the client area starts at 131, 131, so the Celsius field (112..185 and
# 16..42 in Panel2, which starts at row 629) covers 243..316 and 776..802. Its left half holds
# the dark digits "30", its right half none, as long as the layout is not mirrored.
points=()
for x in $(seq 247 2 275); do for y in 783 786 789 792 795; do points+=("$x" "$y"); done; done
for x in $(seq 290 2 312); do for y in 783 786 789 792 795; do points+=("$x" "$y"); done; done
shot=$(mktemp --suffix=.png)
trap 'rm -f "$shot"' EXIT
mapfile -t colours < <("$GRADWANDLER_SCREENSHOT" "$shot" "${points[@]}")
dark() { local c=$1; [ $((16#${c:1:2})) -lt 128 ] && [ $((16#${c:3:2})) -lt 128 ] && [ $((16#${c:5:2})) -lt 128 ]; }
left=0 right=0
for c in "${colours[@]:0:75}"; do dark "$c" && left=$((left + 1)); done
for c in "${colours[@]:75}"; do dark "$c" && right=$((right + 1)); done
[ "$left" -gt 0 ] && [ "$right" -eq 0 ] ||
  fail "Celsius text not at the left ($left dark points left, $right right): mirrored"
echo "check_no_command_line: Qt's options changed nothing"
