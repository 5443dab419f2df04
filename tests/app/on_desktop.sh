#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Usage: tests/app/on_desktop.sh [--dpi DOTS_PER_INCH] COMMAND [ARGUMENT]...
#
# Runs COMMAND on a desktop of its own: a fresh Xvfb screen (1280 x 1024, 24 bits) with the
# openbox window manager, Qt on its xcb platform, so that the window under test is placed,
# framed and activated as on a user's desktop and takes real pointer and keyboard input
# (xdotool). With --dpi, the screen's setting of dots per inch (Xft.dpi in the X resources), as a
# desktop sets it for a high-resolution screen. Exits with COMMAND's status, or 2 when the
# desktop cannot be set up.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/lib/xvfb.sh
source "$root/scripts/lib/xvfb.sh"

dpi=
if [ "${1:-}" = --dpi ]; then
  dpi=$2
  shift 2
fi
if [ $# -eq 0 ]; then
  echo "usage: $0 [--dpi DOTS_PER_INCH] COMMAND [ARGUMENT]..." >&2
  exit 2
fi
for tool in Xvfb openbox xdotool xprop xrdb xwininfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "on_desktop: $tool is missing (run scripts/install-deps)" >&2
    exit 2
  fi
done

work=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A private runtime folder and window manager configuration: nothing of the user's own
# desktop set-up is read.
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

start_desktop "$work" || { echo "on_desktop: the desktop did not start" >&2; exit 2; }

if [ -n "$dpi" ]; then
  # Held after xrdb's connection ends: the server does not reset (-noreset, scripts/lib/xvfb.sh).
  echo "Xft.dpi: $dpi" | xrdb -merge || { echo "on_desktop: xrdb failed" >&2; exit 2; }
fi

status=0
"$@" || status=$?
exit "$status"
