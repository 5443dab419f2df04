# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Installing the packages from a local repository: the program brings the service, its Depends
alone run it, every library is there; then the test tools."""

import glob
import os
import shutil
import subprocess

from gwtest.report import Failed, expect

from session import INSTALLED_FILES, SERVICE_FILES, TEST_TOOLS, non_empty, not_found


def check(run):
    # Both packages in a local repository, as an archive would offer them: only from there
    # can apt follow the program's recommendation of the service.
    repo = f"{run.root}/srv/gradwandler-repo"
    os.makedirs(repo)
    for deb in (run.deb, run.service_deb):
        shutil.copy(deb, repo)
    with open(f"{repo}/Packages", "wb") as out, open(run.log("scanpackages.log"),
                                                     "wb") as err:
        subprocess.run(["dpkg-scanpackages", "--multiversion", ".", "/dev/null"], cwd=repo,
                       stdout=out, stderr=err, check=True)
    with open(f"{run.root}/etc/apt/sources.list.d/gradwandler.list", "w",
              encoding="utf-8") as f:
        f.write("deb [trusted=yes] file:/srv/gradwandler-repo ./\n")

    def apt_get_update():
        if not run.in_root("apt-get", "update", log="apt-update.log"):
            raise Failed(run.tail("apt-update.log"))
        return "with the local repository"

    def installing_the_program_brings_the_service():
        if not run.in_root("apt-get", "install", "-s", "gradwandler",
                           log="apt-simulate.log"):
            raise Failed(run.tail("apt-simulate.log"))
        with open(run.log("apt-simulate.log"), encoding="utf-8") as f:
            brings = any(line.startswith("Inst gradwandler-wetterdienst ") for line in f)
        return expect(brings, True, "Recommends: gradwandler-wetterdienst" if brings else
                      "apt-get install -s gradwandler would not install the service")

    def installs_without_recommends():
        # The package's Depends alone have to be enough to run it.
        if not run.in_root("apt-get", "install", "-y", "--no-install-recommends",
                           "gradwandler", log="apt-install.log"):
            raise Failed(run.tail("apt-install.log"))
        missing = [f for f in INSTALLED_FILES if not non_empty(run.root + f)]
        return expect(" ".join(missing) or "none missing", "none missing",
                      "desktop entry, metainfo and icons installed" if not missing else
                      "missing: " + " ".join(missing))

    def linked_libraries_present():
        # Every library the program and Qt's X11 platform plugin link comes from the
        # package's dependencies alone, before the test tools add libraries of their own.
        files = ["/usr/bin/gradwandler"] + [
            p[len(run.root):] for p in
            glob.glob(f"{run.root}/usr/lib/*/qt6/plugins/platforms/libqxcb.so")]
        return expect(not_found(run, files), [], "all present")

    for check in (apt_get_update, installing_the_program_brings_the_service,
                  installs_without_recommends, linked_libraries_present):
        run.must(check)
    packages = run.root_output("dpkg-query", "-W", "-f=${Package}\\n").stdout
    with open(f"{run.root}/root/packages-with-gradwandler", "w", encoding="utf-8") as f:
        f.write(packages)

    def the_service_installs_with_its_units_and_libraries():
        if not run.apt_install_isolated("apt-install-service.log",
                                        "gradwandler-wetterdienst"):
            raise Failed(run.tail("apt-install-service.log"))
        missing = [f for f in SERVICE_FILES if not non_empty(run.root + f)]
        if missing:
            raise Failed("not installed: " + " ".join(missing))
        return expect(not_found(run, ["/usr/sbin/gradwandler-wetterdienst"]), [],
                      "units installed, libraries present")
    run.must(the_service_installs_with_its_units_and_libraries)

    def the_test_tools_install():
        if not run.in_root("apt-get", "install", "-y", "--no-install-recommends",
                           *TEST_TOOLS, log="apt-test-tools.log"):
            raise Failed(run.tail("apt-test-tools.log"))
        return " ".join(TEST_TOOLS)
    run.must(the_test_tools_install)
