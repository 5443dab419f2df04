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
# On a loaded machine (a whole test suite in parallel, sanitizers on) a desktop can still take
# seconds to come up, so each step waits for the condition that says it is ready, all within one
# deadline for the attempt, and a desktop that does not come up is set up once more from scratch
# before the caller is told. Two attempts fit in the ctest time-outs of the tests that use it
# (tests/app/CMakeLists.txt). Each attempt's logs stay in WORK/desktop-N.

# The deadline of one attempt, from starting Xvfb to openbox's announcement: beside a parallel
# build with the sanitizer suite running, an attempt took at most a few seconds.
DESKTOP_ATTEMPT_SECONDS=15

# wait_until DEADLINE COMMAND...: runs COMMAND every tenth of a second until it succeeds; returns
# 1 once $SECONDS has reached DEADLINE.
wait_until() {
  local deadline=$1
  shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# wait_for SECONDS COMMAND...: wait_until, SECONDS from now.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  wait_until "$deadline" "$@"
}

# The longest one query of the X server may take: an X server that takes a connection and never
# answers must not hold an attempt beyond its deadline.
QUERY_SECONDS=5

# xwininfo_field LABEL REPORT: the number after "LABEL:" in xwininfo's REPORT ("Width",
# "Absolute upper-left X", ...).
xwininfo_field() { sed -n "s/^ *$1: *\(-\?[0-9]*\)$/\1/p" <<<"$2"; }

# x_accepts: the X server on DISPLAY answers a client.
x_accepts() { timeout "$QUERY_SECONDS" xprop -root -len 0 >/dev/null 2>&1; }

# wm_announced: a window manager has announced itself on DISPLAY's root window.
wm_announced() {
  timeout "$QUERY_SECONDS" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# done_or_ended PID COMMAND...: COMMAND succeeds, or process PID has ended (waiting is no use).
done_or_ended() {
  local pid=$1
  shift
  "$@" || ! kill -0 "$pid" 2>/dev/null
}

# start_xvfb WORK [WxH [ARGUMENT]...]: starts Xvfb (default 1280 x 1024, 24 bits, no TCP, no
# reset, any further arguments passed on) on a display number it picks itself and returns once a
# client can connect. Sets xvfb_pid and exports DISPLAY. Tries twice; returns 1, after printing
# the logs, when the server never came up.
start_xvfb() { _start_twice _xvfb_attempt "$@"; }

# start_desktop WORK [WxH [ARGUMENT]...]: Xvfb as start_xvfb, then openbox with a configuration
# of its own (WORK/config), returning once the manager has announced itself. Sets xvfb_pid and
# wm_pid. When either part does not come up, both are stopped and the desktop is set up once more;
# returns 1, after printing the logs, when the second try fails as well.
start_desktop() { _start_twice _desktop_attempt "$@"; }

# _start_twice ATTEMPT WORK [ARGUMENT]...: ATTEMPT LOGS DEADLINE WORK [ARGUMENT]... at most
# twice. An attempt runs in this shell (its pids and DISPLAY are the caller's) and leaves why it
# failed in LOGS/why.
_start_twice() {
  local attempt_function=$1 work=$2 attempt logs log
  for attempt in 1 2; do
    logs=$work/desktop-$attempt
    mkdir -p "$logs"
    "$attempt_function" "$logs" $((SECONDS + DESKTOP_ATTEMPT_SECONDS)) "${@:2}" && return 0
    echo "xvfb: attempt $attempt: $(cat "$logs/why")" >&2
    [ "$attempt" = 2 ] || echo "xvfb: the desktop did not come up; trying once more" >&2
  done
  for log in "$work"/desktop-*/*.log; do
    [ -s "$log" ] || continue
    echo "xvfb: ${log#"$work/"}:" >&2
    tail -n 20 "$log" >&2
  done
  return 1
}

# _ended_or_late PID: why a wait on process PID, a child of this shell, failed. Not to be run in
# a command substitution, whose subshell could not wait for it.
_ended_or_late() {
  local status=0
  if kill -0 "$1" 2>/dev/null; then
    echo "within the deadline"
  else
    wait "$1" 2>/dev/null || status=$?
    echo "(it ended with status $status)"
  fi
}

_xvfb_attempt() {
  local logs=$1 deadline=$2 screen=${4:-1280x1024}
  shift $(($# < 4 ? $# : 4))
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset "$@" \
    3>"$logs/display" 2>"$logs/xvfb.log" &
  xvfb_pid=$!
  if ! wait_until "$deadline" done_or_ended "$xvfb_pid" test -s "$logs/display" ||
    ! [ -s "$logs/display" ]; then
    { printf "Xvfb named no display "; _ended_or_late "$xvfb_pid"; } >"$logs/why"
  else
    DISPLAY=":$(head -n 1 "$logs/display")"
    export DISPLAY
    if wait_until "$deadline" done_or_ended "$xvfb_pid" x_accepts && x_accepts; then
      return 0
    fi
    {
      printf "the X server on %s did not answer " "$DISPLAY"
      _ended_or_late "$xvfb_pid"
    } >"$logs/why"
  fi
  stop_xvfb
  return 1
}

_desktop_attempt() {
  local logs=$1 deadline=$2 work=$3
  _xvfb_attempt "$@" || return 1
  mkdir -p "$work/config"
  XDG_CONFIG_HOME="$work/config" openbox >"$logs/wm.log" 2>&1 &
  wm_pid=$!
  if wait_until "$deadline" done_or_ended "$wm_pid" wm_announced && wm_announced; then
    return 0
  fi
  { printf "openbox did not announce itself "; _ended_or_late "$wm_pid"; } >"$logs/why"
  stop_wm
  stop_xvfb
  return 1
}

stop_wm() {
  if [ -n "${wm_pid:-}" ]; then
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
  fi
  wm_pid=
}

stop_xvfb() {
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  xvfb_pid=
}
