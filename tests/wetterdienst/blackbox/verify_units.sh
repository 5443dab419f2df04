#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Usage: verify_units.sh UNIT_DIR SERVICE_EXECUTABLE
# Checks the service's sockets and service unit with `systemd-analyze verify` (syntax, known
# settings, the executable named in ExecStart), then the boot with both sockets enabled as the
# package enables them (multi-user.target and graphical.target with this machine's own units:
# no ordering cycle, nothing said about ours), `systemd-analyze security` (the sandbox's
# exposure at most 1.2), and that TasksMax leaves room for every thread the service can have
# with its default --max-fetches: the network and upstream threads and two resolver threads per
# upstream call (the unit says why). Exits 77 (skipped) without systemd-analyze.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 UNIT_DIR SERVICE_EXECUTABLE" >&2
  exit 2
fi
service=$(realpath "$2")
if ! command -v systemd-analyze >/dev/null; then
  echo "verify_units: skipped, systemd-analyze is missing"
  exit 77
fi
cd "$1"
units=(gradwandler-wetterdienst.socket gradwandler-wetterdienst-backend.socket
  gradwandler-wetterdienst.service)
out=$(systemd-analyze verify --man=no "${units[@]/#/./}" 2>&1) || { echo "$out" >&2; exit 1; }
# verify also reports some problems without failing; any word about our units is one.
if grep -q gradwandler-wetterdienst <<<"$out"; then
  echo "$out" >&2
  exit 1
fi

# The boot: the units enabled in a unit directory of their own, searched before this machine's.
boot=$(mktemp -d)
trap 'rm -rf "$boot"' EXIT
cp "${units[@]}" "$boot/"
mkdir "$boot/multi-user.target.wants" "$boot/sockets.target.wants"
ln -s ../gradwandler-wetterdienst.socket "$boot/multi-user.target.wants/"
ln -s ../gradwandler-wetterdienst-backend.socket "$boot/sockets.target.wants/"
out=$(SYSTEMD_UNIT_PATH="$boot:" systemd-analyze verify --man=no multi-user.target \
  graphical.target 2>&1) || { echo "$out" >&2; exit 1; }
if grep -qiE 'gradwandler-wetterdienst|ordering cycle' <<<"$out"; then
  echo "$out" >&2
  echo "verify_units: the boot with both sockets enabled has a problem (above)" >&2
  exit 1
fi

# The threshold is in tenths of the exposure shown.
if ! out=$(systemd-analyze security --offline=true --threshold=12 --no-pager \
  ./gradwandler-wetterdienst.service 2>&1); then
  echo "$out" >&2
  echo "verify_units: the service's exposure is above 1.2" >&2
  exit 1
fi
exposure=$(sed -n 's/.*Overall exposure level for .*: \([0-9.]*\) .*/\1/p' <<<"$out")

fetches=$("$service" --help | sed -n 's/.*--max-fetches ANZAHL (=\([0-9]*\)).*/\1/p')
tasks=$(sed -n 's/^TasksMax=\([0-9]*\)$/\1/p' gradwandler-wetterdienst.service)
if [ -z "$fetches" ] || [ -z "$tasks" ] || [ "$tasks" -lt $((2 + 2 * fetches)) ]; then
  echo "verify_units: TasksMax=${tasks:-?} leaves no room for 2 + 2 * ${fetches:-?} threads" >&2
  exit 1
fi
echo "verify_units: units and boot verified; exposure $exposure; TasksMax $tasks for $fetches fetches"
