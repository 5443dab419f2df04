#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Usage: tests/app/scaling_settings_test.sh PROGRAM SCREENSHOT_TOOL
#
# The program on a bare Xvfb screen (1280 x 1024, physically 144 dots per inch), started once
# as it is and then once with each scaling setting a desktop may hand to every program: Qt's
# scaling variables, and the screen's own setting of 144 dots per inch (Xft.dpi in the X
# resources), alone and with the variables that would let Qt scale by it. Every start must
# show the client area of 1018 x 761 at 131, 131 and the panel with every control exactly as
# the plain start does. The gauges stay exactly the same too, except under Xft.dpi, where
# their text grows with the setting while the pictures, lines and columns stay in place.
# Prints one line per start; exits 0, 1 (a check failed) or 2 (something is missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"

if [ $# -ne 2 ]; then
  echo "usage: $0 PROGRAM SCREENSHOT_TOOL" >&2
  exit 2
fi
program=$1 shooter=$2
for tool in Xvfb xdotool xrdb xwininfo "$program" "$shooter"; do
  command -v "$tool" >/dev/null || { echo "scaling_settings_test: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# No reset when the last client goes: the X resources set below must outlive xrdb's connection.
start_xvfb "$work" 1280x1024 -dpi 144 -noreset || { echo "scaling_settings_test: no Xvfb" >&2; exit 2; }
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
# None of the settings under test may come from the calling environment.
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI QT_ENABLE_HIGHDPI_SCALING \
  QT_SCALE_FACTOR_ROUNDING_POLICY QT_USE_PHYSICAL_DPI QT_AUTO_SCREEN_SCALE_FACTOR \
  QT_DEVICE_PIXEL_RATIO QT_DPI_ADJUSTMENT_POLICY QT_WIDGETS_HIGHDPI_DOWNSCALE

failures=0
fail() {
  echo "scaling_settings_test: FAIL $*"
  failures=$((failures + 1))
}
field() { sed -n "s/^ *$1: *\(-\?[0-9]*\)$/\1/p" <<<"$2"; }

# Screen points of the three pictures, both dotted lines, the column lines on row 300 and the
# fills below them, and their colours at 30 °C.
points=(247 246 565 246 883 246 141 221 141 521 290 431 608 431 926 431 290 436 608 436 926 436)
gauges="#d6ffbd #d6ffbd #d6ffbd #0000ff #0000ff #000000 #000000 #000000 #ff0000 #ffff00 #008000"

# shoot NAME [VARIABLE=VALUE]...: starts the program with those variables, checks the window's
# size and place, saves the screen to $work/NAME.png and the colours at the points to
# $work/NAME.colours, and ends the program.
shoot() {
  local name=$1 window='' info at size
  shift
  env "$@" "$program" >"$work/$name.log" 2>&1 &
  program_pid=$!
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Gradwandler$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.2
  done
  if [ -z "$window" ]; then
    cat "$work/$name.log" "$work/xvfb.log" >&2
    echo "scaling_settings_test: no window with $*" >&2
    exit 1
  fi
  sleep 1 # the first paint
  info=$(xwininfo -id "$window")
  at="$(field 'Absolute upper-left X' "$info"),$(field 'Absolute upper-left Y' "$info")"
  size="$(field Width "$info")x$(field Height "$info")"
  [ "$size $at" = "1018x761 131,131" ] || fail "$name: the client area is $size at $at"
  "$shooter" "$work/$name.png" "${points[@]}" | tr '\n' ' ' | sed 's/ $//' >"$work/$name.colours"
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  program_pid=
}

# Differing pixels against the plain start in the paint box and in Panel2 (screen coordinates:
# the client area starts at 131, 131; Panel2 at row 629 of it).
differing() { "$shooter" --compare "$work/plain.png" "$work/$1.png" "${@:2}"; }
paint_box() { differing "$1" 131 131 1018 629; }
panel() { differing "$1" 131 760 1018 132; }

xrdb -nocpp -remove
shoot plain
[ "$(cat "$work/plain.colours")" = "$gauges" ] || fail "plain: the gauges are not as at 30 °C"

# Nothing but the variable: the window is exactly the plain one.
while read -r name setting; do
  before=$failures
  # shellcheck disable=SC2086 # a case's settings are words of their own
  shoot "$name" $setting
  [ "$(panel "$name")" = 0 ] || fail "$name: the panel differs in $(panel "$name") pixels"
  [ "$(paint_box "$name")" = 0 ] || fail "$name: the gauges differ in $(paint_box "$name") pixels"
  [ "$failures" != "$before" ] || echo "scaling_settings_test: ok   $setting changes nothing"
done <<'CASES'
scale_factor QT_SCALE_FACTOR=1.5
screen_scale_factors QT_SCREEN_SCALE_FACTORS=1.5
screen_scale_factors_by_name QT_SCREEN_SCALE_FACTORS=screen=2
font_dpi QT_FONT_DPI=144
physical_dpi QT_ENABLE_HIGHDPI_SCALING=1 QT_USE_PHYSICAL_DPI=1
qt5_names QT_AUTO_SCREEN_SCALE_FACTOR=1 QT_DEVICE_PIXEL_RATIO=2
CASES

# The screen's own setting of 144 dots per inch: the controls stay, the gauges' text grows.
# As a desktop sets it: in the X resources on the root window.
echo 'Xft.dpi: 144' | xrdb -nocpp -merge
while read -r name setting; do
  before=$failures
  # shellcheck disable=SC2086 # a case's settings are words of their own
  shoot "$name" $setting
  [ "$(panel "$name")" = 0 ] || fail "$name: the panel differs in $(panel "$name") pixels"
  [ "$(paint_box "$name")" != 0 ] || fail "$name: the gauges' text did not follow 144 dpi"
  [ "$(cat "$work/$name.colours")" = "$gauges" ] ||
    fail "$name: pictures, lines or columns moved: $(cat "$work/$name.colours")"
  [ "$failures" != "$before" ] ||
    echo "scaling_settings_test: ok   Xft.dpi 144${setting:+ with $setting} scales the gauges' text only"
done <<'CASES'
xft_dpi
xft_dpi_with_scaling QT_ENABLE_HIGHDPI_SCALING=1 QT_SCALE_FACTOR_ROUNDING_POLICY=PassThrough
CASES

if [ "$failures" -ne 0 ]; then
  echo "scaling_settings_test: $failures check(s) failed"
  exit 1
fi
echo "scaling_settings_test: PASS"
