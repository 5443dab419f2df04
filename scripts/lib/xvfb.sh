# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced by the scripts that run the program on a virtual X screen of their own.
#
# Xvfb runs with -noreset. Without it the server resets when its last client leaves and drops
# every connection still being set up at that moment: a readiness poll (xprop) leaving just as
# openbox or the program connected made that one fail to open the display, and openbox never
# announced itself.
#
# On a loaded machine (a whole test suite in parallel) an X server or window manager can take
# many seconds to come up, and now and then one fails outright. So each step waits for the
# condition that says it is ready, with a generous deadline, and a desktop that does not come up
# is set up once more from scratch before the caller is told.

# wait_for SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds; returns 1
# when it has not by the deadline.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# x_accepts: the X server on DISPLAY answers a client.
x_accepts() { xprop -root -len 0 >/dev/null 2>&1; }

# wm_announced: a window manager has announced itself on DISPLAY's root window.
wm_announced() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# start_xvfb WORK [WxH [ARGUMENT]...]: starts Xvfb (default 1280 x 1024, 24 bits, no TCP, no
# reset, any further arguments passed on) on a display number it picks itself and returns once a
# client can connect; its log goes to WORK/xvfb.log. Sets xvfb_pid and exports DISPLAY. Tries
# twice; returns 1, after printing the log, when the server never came up.
start_xvfb() {
  local attempt
  for attempt in 1 2; do
    if start_xvfb_once "$@"; then return 0; fi
    [ "$attempt" = 2 ] || echo "xvfb: the X server did not come up; trying once more" >&2
  done
  cat "$1/xvfb.log" >&2
  return 1
}

start_xvfb_once() {
  local work=$1 screen=${2:-1280x1024}
  shift $(($# < 2 ? $# : 2))
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset "$@" \
    3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  if wait_for 60 test -s "$work/display"; then
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
    wait_for 30 x_accepts && return 0
  fi
  stop_xvfb
  return 1
}

stop_xvfb() {
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  xvfb_pid=
}

# start_desktop WORK [WxH [ARGUMENT]...]: Xvfb as start_xvfb, then openbox with a configuration
# of its own (WORK/config; its log WORK/wm.log), returning once the manager has announced itself.
# Sets xvfb_pid and wm_pid. When either part does not come up, both are stopped and the desktop
# is set up once more; returns 1, after printing the logs, when the second try fails as well.
start_desktop() {
  local work=$1 attempt
  for attempt in 1 2; do
    if start_xvfb "$@"; then
      mkdir -p "$work/config"
      XDG_CONFIG_HOME="$work/config" openbox >"$work/wm.log" 2>&1 &
      wm_pid=$!
      wait_for 60 wm_announced && return 0
      kill "$wm_pid" 2>/dev/null || true
      wait "$wm_pid" 2>/dev/null || true
      wm_pid=
      stop_xvfb
    fi
    [ "$attempt" = 2 ] || echo "xvfb: the desktop did not come up; trying once more" >&2
  done
  cat "$work/wm.log" >&2 2>/dev/null || true
  echo "xvfb: openbox did not announce itself" >&2
  return 1
}
