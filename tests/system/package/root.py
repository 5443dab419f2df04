# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The fresh Debian 12 root: a debootstrap minbase made once and kept pristine, and this
run's throw-away overlay on top of it."""

import os
import subprocess

from gwtest.debian import write_sources
from gwtest.report import Failed

from session import ARCH, SUITE, Stop


def base(run, mirror, security):
    marker = os.path.join(run.cache, "base.complete")
    key = (f"debootstrap --variant=minbase --arch={ARCH} {SUITE} {mirror}; "
           f"security: {security or 'none'}; layout 2")
    if os.path.isdir(run.base) and os.path.isfile(marker):
        with open(marker, encoding="utf-8") as f:
            if f.read().strip() == key:
                run.say(f"reusing the Debian 12 root in {run.base}")
                return
    run.say(f"making a Debian 12 ({SUITE}, minbase) root from {mirror}")
    new = run.base + ".new"
    for stale in (new, run.base):
        if not run.remove_tree(stale):
            raise Stop("a stale root keeps its mounts")
    if os.path.exists(marker):
        os.unlink(marker)

    def debootstrap():
        if not run.command(["debootstrap", "--variant=minbase", f"--arch={ARCH}", SUITE, new,
                            mirror], "debootstrap.log", env=dict(os.environ)):
            raise Failed("failed:\n" + run.tail("debootstrap.log"))
        return f"{SUITE} from {mirror}"
    run.must(debootstrap)
    write_sources(new, SUITE, mirror, security)
    # Packages installed into the root must not try to start services.
    with open(f"{new}/usr/sbin/policy-rc.d", "w", encoding="utf-8") as f:
        f.write("#!/bin/sh\nexit 101\n")
    os.chmod(f"{new}/usr/sbin/policy-rc.d", 0o755)
    # The root is thrown away after every run: dpkg need not sync each file it unpacks.
    with open(f"{new}/etc/dpkg/dpkg.cfg.d/package-test-unsafe-io", "w",
              encoding="utf-8") as f:
        f.write("force-unsafe-io\n")
    run.copy_resolv_conf(new)
    run.mount_system_dirs(new)

    def the_new_root_is_up_to_date():
        # Like an installed Debian 12 that receives its updates.
        if not run.in_root("sh", "-c", "apt-get update && apt-get -y dist-upgrade",
                           log="base-apt-upgrade.log", root=new):
            raise Failed("apt-get update or dist-upgrade failed:\n"
                         + run.tail("base-apt-upgrade.log"))
        return "apt-get dist-upgrade"
    run.must(the_new_root_is_up_to_date)
    run.unmount_below(new)
    os.rename(new, run.base)
    with open(marker, "w", encoding="utf-8") as f:
        f.write(key + "\n")
    run.say("root ready")


def for_this_run(run):
    """A throw-away overlay on the base for this run."""
    if not run.remove_tree(run.run_dir):
        raise Stop("the last run's root keeps its mounts")
    os.makedirs(run.run_dir)
    os.makedirs(os.path.join(run.cache, "archives", "partial"), exist_ok=True)
    # In memory when possible: unpacking is faster, removing the run's files afterwards is a
    # mere unmount, and the overlay works even where the build directory is an overlay.
    where = "in memory" if subprocess.run(
        ["mount", "-t", "tmpfs", "-o", "size=4g,mode=755", "package-test", run.run_dir],
        capture_output=True, check=False).returncode == 0 else "on disk"
    for d in ("upper", "work", "root"):
        os.makedirs(os.path.join(run.run_dir, d))
    options = (f"lowerdir={run.base},upperdir={run.run_dir}/upper,"
               f"workdir={run.run_dir}/work")
    if subprocess.run(["mount", "-t", "overlay", "overlay", "-o", options, run.root],
                      capture_output=True, check=False).returncode == 0:
        run.say(f"root for this run: overlay on the base, {where}")
    else:
        run.say(f"root for this run: copy of the base, {where} (overlay not available)")
        subprocess.run(["cp", "-a", "--reflink=auto", run.base + "/.", run.root + "/"],
                       check=True)
    run.mount_system_dirs(run.root)
    # Downloaded packages are kept between runs; the installation is always from scratch.
    subprocess.run(["mount", "--bind", os.path.join(run.cache, "archives"),
                    f"{run.root}/var/cache/apt/archives"], check=True)
    run.copy_resolv_conf(run.root)
