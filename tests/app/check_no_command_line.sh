#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Run by scripts/xvfb-screenshot --check while the program runs with Qt's options on its
# command line (with_qt_options.sh): the window is the ordinary one all the same. Found by its
# own caption at all, it must have its place and size, colours from no style sheet, and the
# Celsius field's text at its left, not mirrored.
set -euo pipefail
: "${GRADWANDLER_WINDOW:?}" "${GRADWANDLER_SCREENSHOT:?}"

fail() {
  echo "check_no_command_line: $*" >&2
  exit 1
}

info=$(xwininfo -id "$GRADWANDLER_WINDOW")
grep -q '"Gradwandler"' <<<"$info" || fail "caption changed: $info"
grep -Eq '^ +Width: 1018$' <<<"$info" && grep -Eq '^ +Height: 761$' <<<"$info" ||
  fail "size changed: $info"
grep -Eq 'Absolute upper-left X: +131$' <<<"$info" && grep -Eq 'Absolute upper-left Y: +131$' <<<"$info" ||
  fail "place changed: $info"

# Screen coordinates: the window's client area starts at 131, 131; Panel2 at 131, 760.
shot=$(mktemp --suffix=.png)
trap 'rm -f "$shot"' EXIT
points=(136 136 1140 888 245 780)
# The Celsius field (112..185, 16..42 in Panel2): its left half holds the dark
# digits "30", its right half none, as long as the layout is not mirrored.
for x in $(seq 247 2 275); do for y in 783 786 789 792 795; do points+=("$x" "$y"); done; done
for x in $(seq 290 2 312); do for y in 783 786 789 792 795; do points+=("$x" "$y"); done; done
mapfile -t colours < <("$GRADWANDLER_SCREENSHOT" "$shot" "${points[@]}")
[ "${colours[0]}" = "#ffffff" ] || fail "paint box is ${colours[0]}: a style sheet was read"
[ "${colours[1]}" = "#f0f0f0" ] || fail "Panel2 is ${colours[1]}: a style sheet was read"
[ "${colours[2]}" = "#ffffff" ] || fail "the Celsius field is ${colours[2]}: a style sheet was read"
dark() { local c=$1; [ $((16#${c:1:2})) -lt 128 ] && [ $((16#${c:3:2})) -lt 128 ] && [ $((16#${c:5:2})) -lt 128 ]; }
left=0 right=0
for c in "${colours[@]:3:75}"; do dark "$c" && left=$((left + 1)); done
for c in "${colours[@]:78}"; do dark "$c" && right=$((right + 1)); done
[ "$left" -gt 0 ] && [ "$right" -eq 0 ] || fail "Celsius text not at the left ($left dark left, $right right): mirrored"
echo "check_no_command_line: Qt's options changed nothing"
