#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Usage: postinst_test.sh POSTINST
#
# Runs the service package's postinst as dpkg does on installing and on upgrading, on a
# machine where systemd runs (a private /run/systemd/system in a mount namespace of its own)
# and the socket cannot listen, as when a local web server holds port 80: the stand-ins for
# systemctl and Debian's helpers fail to start the socket. The installation must still succeed
# (exit 0) and say what that means for the weather button. Exits 77 (skipped) when not root or
# without unshare.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 POSTINST" >&2
  exit 2
fi
postinst=$(realpath "$1")
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
  echo "postinst_test: skipped, needs root and unshare"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# Every helper succeeds but the start of the socket, which fails as systemctl does when a
# socket cannot bind ("Job for gradwandler-wetterdienst.socket failed").
cat >"$work/bin/deb-systemd-invoke" <<'STUB'
#!/bin/sh
echo "deb-systemd-invoke $*" >>"$CALLS"
if [ "$1" = start ]; then
  echo "Job for $2 failed. See \"systemctl status $2\" and \"journalctl -xeu $2\" for details." >&2
  exit 255
fi
exit 0
STUB
for tool in deb-systemd-helper systemctl; do
  # shellcheck disable=SC2016  # $* and $CALLS belong to the stand-in
  printf '#!/bin/sh\necho "%s $*" >>"$CALLS"\nexit 0\n' "$tool" >"$work/bin/$tool"
done
chmod +x "$work/bin"/*

for run in "configure" "configure 0.1.0"; do
  : >"$work/calls"
  rc=0
  # shellcheck disable=SC2086  # the run's words are dpkg's arguments
  unshare --mount sh -c 'mount -t tmpfs tmpfs /run && mkdir -p /run/systemd/system && exec "$@"' \
    sh env PATH="$work/bin:$PATH" CALLS="$work/calls" sh "$postinst" $run \
    >"$work/out" 2>&1 || rc=$?
  if [ $rc -ne 0 ]; then
    echo "postinst_test: 'postinst $run' failed with $rc" >&2
    cat "$work/out" >&2
    exit 1
  fi
  if ! grep -q "deb-systemd-invoke start gradwandler-wetterdienst.socket" "$work/calls"; then
    echo "postinst_test: 'postinst $run' never started the socket" >&2
    cat "$work/calls" >&2
    exit 1
  fi
  if ! grep -q "port 80" "$work/out" || ! grep -q "weather button" "$work/out"; then
    echo "postinst_test: 'postinst $run' did not say what a socket that cannot listen means:" >&2
    cat "$work/out" >&2
    exit 1
  fi
done
echo "postinst_test: passed"
