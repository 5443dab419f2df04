#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Usage: verify_units.sh UNIT_DIR
# Checks the service's socket and service units with `systemd-analyze verify`: syntax, known
# settings, the executable named in ExecStart. Exits 77 (skipped) without systemd-analyze.
set -euo pipefail
if ! command -v systemd-analyze >/dev/null; then
  echo "verify_units: skipped, systemd-analyze is missing"
  exit 77
fi
cd "$1"
out=$(systemd-analyze verify --man=no ./gradwandler-wetterdienst.socket \
  ./gradwandler-wetterdienst.service 2>&1) || { echo "$out" >&2; exit 1; }
# verify also reports some problems without failing; any word about our units is one.
if grep -q gradwandler-wetterdienst <<<"$out"; then
  echo "$out" >&2
  exit 1
fi
echo "verify_units: both units verified"
