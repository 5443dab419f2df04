#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Usage: socket_unit_test.sh SERVICE_EXECUTABLE SOCKET_UNIT
#
# In a network namespace of its own, whose loopback device also carries the addresses
# 192.0.2.1 and 2001:db8::1 (standing in for the machine's network addresses), starts the
# service on port 80 the way systemd would with the socket unit's ListenStream= lines
# (systemd-socket-activate), and checks:
#   - it answers on 127.0.0.1:80 and [::1]:80, and nothing listens on the network addresses;
#   - with the network opt-in of docs/wetterdienst.md (ListenStream=80), a client from a network address
#     gets its weather query answered, but 404 for /healthz and /metrics, which loopback
#     clients still get; with --metrics-from-anywhere, the network client gets them too.
# Exits 77 (skipped) when not root, or without unshare, ip, systemd-socket-activate or curl.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 SERVICE_EXECUTABLE SOCKET_UNIT" >&2
  exit 2
fi
service=$(realpath "$1")
unit=$(realpath "$2")
if [ "$(id -u)" -ne 0 ]; then
  echo "socket_unit_test: skipped, needs root for a network namespace"
  exit 77
fi
for tool in unshare ip systemd-socket-activate curl; do
  if ! command -v "$tool" >/dev/null; then
    echo "socket_unit_test: skipped, $tool is missing"
    exit 77
  fi
done

if [ "${SOCKET_UNIT_TEST_INSIDE:-}" != 1 ]; then
  SOCKET_UNIT_TEST_INSIDE=1 exec unshare --net "$0" "$@"
fi

ip link set lo up
ip addr add 192.0.2.1/32 dev lo
ip -6 addr add 2001:db8::1/128 dev lo nodad

work=$(mktemp -d)
pid=
stop() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
  fi
}
trap 'stop; rm -rf "$work"' EXIT

fail() {
  echo "socket_unit_test: $*" >&2
  echo "--- service log:" >&2
  cat "$work/log" >&2 || true
  exit 1
}

# serve LISTEN_STREAM_VALUE... -- FLAG...: the service behind those sockets, as systemd would.
serve() {
  stop
  local listen=()
  while [ "$1" != -- ]; do
    listen+=(--listen="$1")
    shift
  done
  shift
  # Port 9 refuses: every weather query ends in 502 without leaving the namespace.
  systemd-socket-activate "${listen[@]}" "$service" --upstream http://127.0.0.1:9 "$@" \
    >"$work/log" 2>&1 &
  pid=$!
  for _ in $(seq 50); do
    grep -q "Listening on" "$work/log" 2>/dev/null && return
    sleep 0.1
  done
  fail "systemd-socket-activate did not listen"
}

# status URL [LOCAL_ADDRESS]: the HTTP status, "refused", or curl's exit status.
status() {
  local from=() code rc=0
  if [ $# -eq 2 ]; then from=(--interface "$2"); fi
  code=$(curl -gs -o /dev/null -w '%{http_code}' --max-time 10 "${from[@]}" "$1") || rc=$?
  case $rc in
    0) echo "$code" ;;
    7) echo refused ;;
    *) echo "curl exit $rc" ;;
  esac
}

# expect STATUS URL [LOCAL_ADDRESS]
expect() {
  local expected=$1 got
  shift
  got=$(status "$@")
  if [ "$got" != "$expected" ]; then fail "$* gave $got, expected $expected"; fi
}

mapfile -t streams < <(sed -n 's/^ListenStream=\(..*\)$/\1/p' "$unit")
[ ${#streams[@]} -gt 0 ] || fail "no ListenStream= in $unit"

serve "${streams[@]}" --
expect 200 http://127.0.0.1/healthz
expect 200 "http://[::1]/healthz"
expect refused http://192.0.2.1/healthz
expect refused "http://[2001:db8::1]/healthz"

weather='/data/2.5/weather?lat=50.833&lon=12.85&mode=xml&units=metric&lang=de'
# Serving a network names the hosts its clients ask for; any other is refused (DNS rebinding).
serve 80 --
expect 421 "http://192.0.2.1$weather" 192.0.2.1
expect 200 http://127.0.0.1/healthz
serve 80 -- --allow-host 192.0.2.1 --allow-host '[2001:db8::1]'
expect 502 "http://192.0.2.1$weather" 192.0.2.1
expect 502 "http://[2001:db8::1]$weather" 2001:db8::1
expect 404 http://192.0.2.1/healthz 192.0.2.1
expect 404 http://192.0.2.1/metrics 192.0.2.1
expect 404 "http://[2001:db8::1]/metrics" 2001:db8::1
expect 200 http://127.0.0.1/metrics

serve 80 -- --metrics-from-anywhere --allow-host 192.0.2.1 --allow-host '[2001:db8::1]'
expect 200 http://192.0.2.1/metrics 192.0.2.1
expect 200 "http://[2001:db8::1]/healthz" 2001:db8::1

echo "socket_unit_test: passed (${streams[*]})"
