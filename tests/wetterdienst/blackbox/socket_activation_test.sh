#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Usage: socket_activation_test.sh SERVICE_EXECUTABLE
#
# Starts the service the way systemd's socket activation does (systemd-socket-activate binds a
# loopback port and hands the listening socket over on the first connection), asks it through
# that socket, checks that it does not serve as root when started as root, and ends it with
# SIGTERM, after which it must exit 0. Started so once more with a short --idle-exit, it must
# end by itself, with exit status 0, once its last connection has gone. Exits 77 (skipped)
# without systemd-socket-activate, curl or python3.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 SERVICE_EXECUTABLE" >&2
  exit 2
fi
service=$1
for tool in systemd-socket-activate curl python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "socket_activation_test: skipped, $tool is missing"
    exit 77
  fi
done

fail() {
  echo "socket_activation_test: $*" >&2
  echo "--- service log:" >&2
  cat "$work/log" >&2 || true
  exit 1
}

work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A free loopback port (the moment between closing and binding it again is short enough here).
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# start_activated FLAG...: the service behind a socket on a fresh port ($port), its pid in $pid.
# Port 9 on loopback refuses: every weather query ends in 502 without leaving the machine.
start_activated() {
  port=$(free_port)
  systemd-socket-activate --listen="127.0.0.1:$port" "$service" --systemd-sockets --upstream http://127.0.0.1:9 \
    "$@" >"$work/log" 2>&1 &
  pid=$!
  health=
  # One deadline for the tries, not a count of them: each may take its 2 s, and both starts must
  # fit in the test's ctest time-out of 60 s.
  local deadline=$((SECONDS + 15))
  while [ $SECONDS -lt $deadline ]; do
    health=$(curl -s --max-time 2 "http://127.0.0.1:$port/healthz" || true)
    [ -n "$health" ] && break
    sleep 0.1
  done
  [ "$health" = "ok" ] || fail "GET /healthz through the passed socket gave '${health}'"
}

start_activated
grep -q "lauscht auf 127.0.0.1:$port" "$work/log" || fail "the service did not take over the passed socket"

code=$(curl -s -o /dev/null -w '%{http_code}' --max-time 10 \
  "http://127.0.0.1:$port/data/2.5/weather?lat=50.833&lon=12.85&mode=xml&units=metric&lang=de")
[ "$code" = 502 ] || fail "a query with the upstream refusing gave $code, expected 502"

if [ "$(id -u)" -eq 0 ]; then
  user=$(ps -o user= -p "$pid" | tr -d ' ')
  if [ -z "$user" ] || [ "$user" = root ]; then fail "started as root, it serves as '${user}'"; fi
fi

kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
pid=
[ $rc -eq 0 ] || fail "exit status $rc after SIGTERM"

start_activated --idle-exit 0.5
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then fail "still running 5 s after its last connection"; fi
rc=0
wait "$pid" || rc=$?
pid=
[ $rc -eq 0 ] || fail "exit status $rc after ending when idle"
grep -q "ohne Verbindung, beendet sich" "$work/log" || fail "no word of why it ended"
echo "socket_activation_test: passed"
