#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Run by scripts/xvfb-screenshot --check --wm while the program shows its window under a real
# window manager: the window, frame and caption included, is centred on the screen by its
# outer size, with a top or left edge at 0 where the screen is smaller than the window; and it
# stays where it first appeared.
set -euo pipefail
: "${GRADWANDLER_WINDOW:?}"

fail() {
  echo "check_placement: $*" >&2
  exit 1
}
# shellcheck source=scripts/lib/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xvfb.sh"  # xwininfo_field

extents=$(xprop -id "$GRADWANDLER_WINDOW" _NET_FRAME_EXTENTS)
[[ $extents =~ =\ ([0-9]+),\ ([0-9]+),\ ([0-9]+),\ ([0-9]+) ]] || fail "no frame: $extents"
left=${BASH_REMATCH[1]} right=${BASH_REMATCH[2]} top=${BASH_REMATCH[3]} bottom=${BASH_REMATCH[4]}
[ $((left + right + top + bottom)) -gt 0 ] || fail "the window manager drew no frame"

root=$(xwininfo -root)
info=$(xwininfo -id "$GRADWANDLER_WINDOW")
screen_w=$(xwininfo_field Width "$root") screen_h=$(xwininfo_field Height "$root")
x=$(xwininfo_field 'Absolute upper-left X' "$info")
y=$(xwininfo_field 'Absolute upper-left Y' "$info")
w=$(xwininfo_field Width "$info") h=$(xwininfo_field Height "$info")
[ "$w" = 1018 ] && [ "$h" = 761 ] || fail "client area is ${w}x${h}, not 1018x761"

outer_w=$((w + left + right)) outer_h=$((h + top + bottom))
want_x=$(((screen_w - outer_w) / 2)) want_y=$(((screen_h - outer_h) / 2))
[ "$want_x" -ge 0 ] || want_x=0
[ "$want_y" -ge 0 ] || want_y=0
frame_x=$((x - left)) frame_y=$((y - top))
[ "$frame_x,$frame_y" = "$want_x,$want_y" ] ||
  fail "outer ${outer_w}x${outer_h} on ${screen_w}x${screen_h} lies at $frame_x,$frame_y, not $want_x,$want_y"

# No second placement after the first: the place a moment later is the same.
sleep 0.5
again=$(xwininfo -id "$GRADWANDLER_WINDOW")
moved_x=$(xwininfo_field 'Absolute upper-left X' "$again")
moved_y=$(xwininfo_field 'Absolute upper-left Y' "$again")
[ "$moved_x,$moved_y" = "$x,$y" ] ||
  fail "the window moved after it appeared"
echo "check_placement: outer ${outer_w}x${outer_h} centred at $frame_x,$frame_y on ${screen_w}x${screen_h}"
