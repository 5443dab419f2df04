#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Starts the program named by GRADWANDLER_PROGRAM with Qt's own command-line options, each of which would change
# the window if the program passed its command line on to Qt: mirrored layout, another
# caption, geometry and style sheet.
set -euo pipefail
: "${GRADWANDLER_PROGRAM:?}"
sheet=$(mktemp --suffix=.qss)
trap 'rm -f "$sheet"' EXIT
echo 'QWidget { background: #ff0000; color: #00ff00 }' >"$sheet"
"$GRADWANDLER_PROGRAM" -reverse -qwindowtitle Anders -qwindowgeometry 300x200+7+9 -stylesheet "$sheet" \
  -style fusion -platform offscreen
