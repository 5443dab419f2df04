# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The settings file is a conffile whose administrator's edit stays through an upgrade."""

import os
import shutil

from gwtest.report import Failed, expect

from session import DEFAULTS, SITE


def check(run):
    """The units' settings file is a conffile: an administrator's edit stays through an
    upgrade (the same package installed over itself, as dpkg upgrades it)."""
    path = f"{run.root}{DEFAULTS}"

    def an_upgrade_keeps_the_administrators_settings():
        conffiles = run.root_output("dpkg-query", "-W", "-f=${Conffiles}",
                                    "gradwandler-wetterdienst").stdout
        if f" {DEFAULTS} " not in conffiles:
            raise Failed(f"{DEFAULTS} is no conffile of the package:{conffiles}")
        with open(path, encoding="utf-8") as f:
            shipped = f.read()
        if "\nWETTERDIENST_SITE_SERVICE=\n" not in shipped:
            raise Failed(f"{DEFAULTS} as shipped sets no empty WETTERDIENST_SITE_SERVICE")
        edited = shipped.replace("\nWETTERDIENST_SITE_SERVICE=\n",
                                 f"\nWETTERDIENST_SITE_SERVICE={SITE}\n")
        with open(path, "w", encoding="utf-8") as f:
            f.write(edited)
        shutil.copy(run.service_deb, f"{run.root}/root/")
        if not run.command(["unshare", "--net", "chroot", run.root, "dpkg", "-i",
                            "/root/" + os.path.basename(run.service_deb)],
                           "dpkg-upgrade.log"):
            raise Failed(run.tail("dpkg-upgrade.log"))
        with open(path, encoding="utf-8") as f:
            kept = f.read()
        with open(path, "w", encoding="utf-8") as f:
            f.write(shipped)  # the later steps start from the file as shipped
        return expect(kept == edited, True, f"WETTERDIENST_SITE_SERVICE={SITE} kept")
    run.must(an_upgrade_keeps_the_administrators_settings)
