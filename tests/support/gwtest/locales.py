# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""A German locale where none is installed: de_DE.UTF-8 compiled with localedef from glibc's
locale sources (Debian's locales package, /usr/share/i18n) into a folder of the caller's, for
programs run with LOCPATH set to that folder. Needs no root and leaves the system's locales
alone.

    python3 -m gwtest.locales FOLDER

compiles it into FOLDER (the build does so for the weather tests); exits 1 with the reason when
it cannot.
"""

import os
import shutil
import subprocess
import sys

from .report import Missing

GERMAN = "de_DE.UTF-8"
SOURCES = "/usr/share/i18n/locales"


def german_locale(folder, again=False):
    """`folder`, holding de_DE.UTF-8, compiled on the first call (or `again`). Raises Missing when
    localedef or the locale sources are not there, or localedef fails."""
    made = os.path.join(folder, GERMAN)
    if not again and os.path.isfile(os.path.join(made, "LC_NUMERIC")):
        return folder
    if shutil.which("localedef") is None:
        raise Missing("localedef is missing (the libc-bin package)")
    if not os.path.isfile(os.path.join(SOURCES, "de_DE")):
        raise Missing(f"{SOURCES}/de_DE is missing (the locales package; scripts/install-deps)")
    os.makedirs(folder, exist_ok=True)
    done = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", made],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
    if done.returncode not in (0, 1):  # 1: made, with warnings
        raise Missing(f"localedef {GERMAN} failed: "
                      + done.stderr.decode(errors="replace").strip())
    return folder


def main():
    if len(sys.argv) != 2:
        print("usage: python3 -m gwtest.locales FOLDER", file=sys.stderr)
        sys.exit(2)
    try:
        german_locale(sys.argv[1], again=True)  # the build asks when its copy is out of date
    except Missing as missing:
        print(f"gwtest.locales: {missing}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
