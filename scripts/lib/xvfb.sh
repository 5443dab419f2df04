# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced by the scripts that run the program on a virtual X screen of their own.

# start_xvfb WORK [WxH [ARGUMENT]...]: starts Xvfb (default 1280 x 1024, 24 bits, no TCP, any
# further arguments passed on) on a display number it picks itself and reports once it accepts
# connections; its log goes to WORK/xvfb.log. Sets xvfb_pid and exports DISPLAY. Returns 1,
# after printing the log, when the server never came up.
start_xvfb() {
  local work=$1 screen=${2:-1280x1024}
  shift $(($# < 2 ? $# : 2))
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp "$@" 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$work/display" ]; then
    cat "$work/xvfb.log" >&2
    return 1
  fi
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY
}
