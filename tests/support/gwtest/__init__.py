# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""What the test drivers share: their report of checks, the virtual desktop (Xvfb and a window
manager), the screen's pixels, the clipboard, the program's own layout, the fake Open-Meteo,
network namespaces, a German locale compiled for them, and the Debian archive of this
machine's apt sources for the checks' fresh roots.

The standard library only, and the command-line tools that scripts/install-deps brings (Xvfb,
xdotool, xprop, xwininfo, xclip, unshare, ip, localedef), so that a copy of this folder also works
inside package-test's fresh Debian root.
"""
