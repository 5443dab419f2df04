#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Run by scripts/xvfb-screenshot --check while the program shows its window on a bare
# 1280 x 1024 Xvfb screen (no window manager): the window's title, client size, place, size
# hints and icon, and what its pixels show.
set -euo pipefail
: "${GRADWANDLER_WINDOW:?}" "${GRADWANDLER_SCREENSHOT:?}"

fail() {
  echo "check_real_window: $*" >&2
  exit 1
}

info=$(xwininfo -id "$GRADWANDLER_WINDOW")
grep -q '"Gradwandler"' <<<"$info" || fail "title is not Gradwandler: $info"
grep -Eq '^ +Width: 1018$' <<<"$info" || fail "client width is not 1018: $info"
grep -Eq '^ +Height: 761$' <<<"$info" || fail "client height is not 761: $info"
# Centred: (1280 - 1018) / 2 and (1024 - 761) / 2, without a frame around it.
grep -Eq 'Absolute upper-left X: +131$' <<<"$info" || fail "not centred horizontally: $info"
grep -Eq 'Absolute upper-left Y: +131$' <<<"$info" || fail "not centred vertically: $info"

props=$(xprop -id "$GRADWANDLER_WINDOW" WM_NORMAL_HINTS _NET_WM_ICON)
grep -q 'minimum size: 1018 by 761' <<<"$props" || fail "no fixed minimum size: $props"
grep -q 'maximum size: 1018 by 761' <<<"$props" || fail "no fixed maximum size: $props"
grep -q 'Icon (64 x 64)' <<<"$props" || fail "no 64 x 64 icon"

# Screen pixels: the bare root left of the window, the paint box, Panel2, a value field.
shot=$(mktemp --suffix=.png)
trap 'rm -f "$shot"' EXIT
mapfile -t colours < <("$GRADWANDLER_SCREENSHOT" "$shot" 60 60 136 136 1140 755 136 888 1140 888 245 780)
[ "${colours[1]}" = "#ffffff" ] || fail "paint box is ${colours[1]}, not white"
[ "${colours[2]}" = "#ffffff" ] || fail "paint box corner is ${colours[2]}, not white"
[ "${colours[3]}" = "#f0f0f0" ] || fail "Panel2 is ${colours[3]}, not f0f0f0"
[ "${colours[4]}" = "#f0f0f0" ] || fail "Panel2 corner is ${colours[4]}, not f0f0f0"
[ "${colours[5]}" = "#ffffff" ] || fail "the Celsius field is ${colours[5]}, not white"
[ "${colours[0]}" != "#ffffff" ] || fail "the window covers the whole screen"
echo "check_real_window: window, size, place, hints, icon and colours as expected"
