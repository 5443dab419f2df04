#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Proves the two set-up commands of the README on a fresh Debian 12 machine, as a newcomer.

Usage: tests/system/newcomer/run.py [--commit REV] [--jobs N] [--keep] [--work DIR]
       (as root; `make newcomer-test`, which passes PYTHONPATH=tests/support)

Makes a minimal Debian 12 (debootstrap --variant=minbase of bookworm, with only git, make,
ca-certificates and sudo added) from the archive of this machine's apt sources
(GRADWANDLER_DEBIAN_MIRROR overrides it), with a normal user `newcomer` who may use sudo, no LANG
and Debian's default limits (soft 1024 open files). The root is entered in a mount and process
namespace of its own with pivot_root, not chroot: inside a chroot the kernel refuses the user
namespaces that several tests make. /proc is its own, /dev and /sys are this machine's,
/dev/shm, /tmp and /run are fresh; the network is this machine's (apt needs the archive).

As `newcomer`, and without a display: clones this checkout's commit REV (default HEAD, the
committed state only), runs `make run` (which screenshots the program under Xvfb) and then
`make test`. Then checks:
- both commands succeeded, and `make run` saved build/screenshot.png;
- every build tree in the clone belongs to the newcomer;
- ctest skipped no test, and which failed;
- no daemon that the packages brought is enabled (the links in /etc/systemd/system/*.wants and
  /etc/rc?.d/S*) or running.
Reports what each command installed (packages, apt's "After this operation" figure) and how long
each step took. Prints one line per check, PASS or FAIL, and a last PASS or FAIL line; exits 0
or 1, also when it is not root or a tool is missing (2: a wrong command line).

The base root is made once and kept under ~root/.cache/gradwandler/newcomer (debootstrap's
tarball of the packages, and the root it made); every run copies it into a throw-away folder
below --work (default /var/tmp), which is removed at the end unless --keep. Logs stay in
WORK/gradwandler-newcomer-logs. --jobs N passes JOBS=N to make (the default is make's own, as
for a newcomer).
"""

import argparse
import ctypes
import hashlib
import os
import pwd
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

from gwtest.debian import mirrors, write_sources
from gwtest.report import FAILED, Checks, Failed, expect

NAME = "newcomer-test"
SUITE, ARCH = "bookworm", "amd64"
INCLUDE = ["git", "make", "ca-certificates", "sudo"]
USER = "newcomer"
# The daemons the test set brings (scripts/install-deps), and what else a package could enable.
DAEMONS = ["redis-server", "haproxy", "nginx"]
CLEAN_ENV = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": "/root", "LANG": "C.UTF-8"}
# Debian's default for a login: soft 1024 open files.
NOFILE_SOFT = 1024

# Runs inside the root, as its root, after pivot_root: each step's output to its log, a
# "STEP name status nanoseconds" line for the driver; then what the checks read.
INNER = r"""
set -u
out=/newcomer-results
as_user() {
  runuser -u newcomer -- env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=/home/newcomer \
    USER=newcomer LOGNAME=newcomer SHELL=/bin/bash TERM=dumb \
    bash -c "ulimit -Sn 1024; cd /home/newcomer && $1"
}
step() {
  name=$1
  echo "BEGIN $name"
  start=$(date +%s%N)
  as_user "$2" >"$out/$name.log" 2>&1 </dev/null
  status=$?
  echo "STEP $name $status $(( $(date +%s%N) - start ))"
  packages >"$out/packages-after-$name"
}
enabled() {
  for d in /etc/systemd/system/*.wants /etc/rc[0-6S].d; do
    for f in "$d"/*; do
      if [ -e "$f" ] || [ -L "$f" ]; then echo "$f"; fi
    done
  done
}
packages() {
  dpkg-query -W -f='${db:Status-Status} ${Package}\n' | awk '$1 == "installed" { print $2 }'
}
packages >"$out/packages-before"
enabled >"$out/enabled-before"
step clone "git clone -q /srv/gradwandler.git gradwandler"
step make-run "cd gradwandler && make run $MAKE_ARGS"
step make-test "cd gradwandler && make test $MAKE_ARGS"
enabled >"$out/enabled-after"
for p in /proc/[0-9]*; do
  [ "${p#/proc/}" != 1 ] || continue
  comm=$(cat "$p/comm" 2>/dev/null) || continue
  echo "${p#/proc/} $comm $(tr '\0' ' ' <"$p/cmdline" 2>/dev/null)"
done >"$out/processes"
for d in /home/newcomer/gradwandler/build*; do
  [ -e "$d" ] || continue
  n=$(find "$d" ! -user newcomer | wc -l)
  echo "$d $n $(find "$d" ! -user newcomer -print -quit)"
done >"$out/build-owners"
ls -l /home/newcomer/gradwandler/build/screenshot.png >"$out/screenshot" 2>&1
echo DONE
"""


class Stop(Exception):
    """A step the later ones need failed: the run ends here."""


def run(argv, log=None, env=None, check=True, **kwargs):
    """Runs argv, its output to the log file (appended) or captured."""
    if log:
        with open(log, "ab") as out:
            done = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=subprocess.STDOUT, env=env or CLEAN_ENV, check=False,
                                  **kwargs)
    else:
        done = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              env=env or CLEAN_ENV, check=False, **kwargs)
    if check and done.returncode != 0:
        raise Failed(f"{' '.join(argv)} failed ({done.returncode})"
                     + (f", see {log}" if log else f":\n{done.stdout}{done.stderr}"))
    return done


def tail(path, lines=30):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return "\n".join(f.read().splitlines()[-lines:])
    except OSError:
        return f"(no {path})"


def read_lines(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()
    except OSError:
        return []


# --- Entering the root ---------------------------------------------------------------------------

def enter(root, argv):
    """Runs in a fresh mount and process namespace (unshare), as its process 1: mounts what a
    booted machine has, makes `root` the root with pivot_root and executes argv there."""
    def mount(*args):
        subprocess.run(["mount", *args], check=True)
    mount("--make-rprivate", "/")
    mount("--bind", root, root)
    mount("-t", "proc", "proc", f"{root}/proc")
    mount("--rbind", "/sys", f"{root}/sys")
    mount("--rbind", "/dev", f"{root}/dev")
    mount("-t", "tmpfs", "-o", "mode=1777,nosuid,nodev", "shm", f"{root}/dev/shm")
    mount("-t", "tmpfs", "-o", "mode=1777,nosuid,nodev", "tmp", f"{root}/tmp")
    mount("-t", "tmpfs", "-o", "mode=755,nosuid,nodev", "run", f"{root}/run")
    os.makedirs(f"{root}/run/lock", mode=0o1777, exist_ok=True)
    os.chmod(f"{root}/run/lock", 0o1777)
    os.chdir(root)
    libc = ctypes.CDLL(None, use_errno=True)
    sys_pivot_root, mnt_detach = 155, 2  # x86_64
    if libc.syscall(sys_pivot_root, b".", b".") != 0:
        raise OSError(ctypes.get_errno(), "pivot_root")
    # The old root now lies on top of the new one: detaching it leaves the new one alone.
    if libc.umount2(b".", mnt_detach) != 0:
        raise OSError(ctypes.get_errno(), "umount of the old root")
    os.chdir("/")
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(NOFILE_SOFT, hard), hard))
    # No LANG: as on a machine where none is set.
    os.execve(argv[0], argv, {"PATH": CLEAN_ENV["PATH"], "HOME": "/root",
                              "MAKE_ARGS": os.environ.get("MAKE_ARGS", "")})


# --- The run -------------------------------------------------------------------------------------

class Run:
    def __init__(self, args):
        self.args = args
        self.checks = Checks(NAME)
        self.cache = os.path.join(pwd.getpwuid(0).pw_dir, ".cache", "gradwandler", "newcomer")
        os.makedirs(args.work, exist_ok=True)
        self.logs = os.path.join(args.work, "gradwandler-newcomer-logs")
        self.run_dir = None
        self.root = None
        self.steps = {}

    def say(self, text):
        self.checks.say(text)

    def must(self, check, *args, name=None):
        if not self.checks.run(check, *args, name=name):
            raise Stop(name or check.__name__)

    def log(self, name):
        return os.path.join(self.logs, name)

    # The base root: debootstrap once, kept under the cache.

    def base_root(self, mirror, security):
        key = (f"debootstrap --variant=minbase --arch={ARCH} --include={','.join(INCLUDE)} "
               f"{SUITE} {mirror}; security: {security or 'none'}; layout 1")
        tag = hashlib.sha256(key.encode()).hexdigest()[:12]
        tarball = os.path.join(self.cache, f"{SUITE}-minbase-{tag}.tgz")
        base = os.path.join(self.cache, f"base-{tag}")
        marker = base + ".complete"
        if os.path.isfile(marker) and os.path.isdir(base):
            return base, f"reused {base}"
        os.makedirs(self.cache, exist_ok=True)
        for stale in (base, base + ".new"):
            shutil.rmtree(stale, ignore_errors=True)
        common = ["debootstrap", "--variant=minbase", f"--arch={ARCH}",
                  f"--include={','.join(INCLUDE)}"]
        if not os.path.isfile(tarball):
            run([*common, f"--make-tarball={tarball}.new", SUITE,
                 tempfile.mkdtemp(dir=self.cache, prefix="tarball-"), mirror],
                log=self.log("debootstrap.log"), env=dict(os.environ))
            os.rename(tarball + ".new", tarball)
        run([*common, f"--unpack-tarball={tarball}", SUITE, base + ".new", mirror],
            log=self.log("debootstrap.log"), env=dict(os.environ))
        new = base + ".new"
        write_sources(new, SUITE, mirror, security)
        run(["chroot", new, "apt-get", "clean"], log=self.log("debootstrap.log"))
        os.rename(new, base)
        with open(marker, "w", encoding="utf-8") as f:
            f.write(key + "\n")
        return base, f"debootstrap of {SUITE} from {mirror}, kept in {base}"

    def remove_leftovers(self):
        """Roots of earlier runs that were killed before they could clean up: their mounts were
        in namespaces of their own, gone with them, so removing the folder is all."""
        for name in os.listdir(self.args.work):
            folder = os.path.join(self.args.work, name)
            if not name.startswith("gradwandler-newcomer-") or folder == self.logs:
                continue
            try:
                with open(os.path.join(folder, "pid"), encoding="utf-8") as f:
                    os.kill(int(f.read()), 0)
                continue  # that run is still going
            except (OSError, ValueError):
                pass
            subprocess.run(["rm", "-rf", "--one-file-system", folder], check=False)

    def make_root(self, base):
        self.remove_leftovers()
        self.run_dir = tempfile.mkdtemp(dir=self.args.work, prefix="gradwandler-newcomer-")
        with open(os.path.join(self.run_dir, "pid"), "w", encoding="utf-8") as f:
            f.write(str(os.getpid()))
        self.root = os.path.join(self.run_dir, "root")
        run(["cp", "-a", "--reflink=auto", base, self.root])
        root = self.root
        shutil.copyfile("/etc/resolv.conf", f"{root}/etc/resolv.conf.new")
        os.replace(f"{root}/etc/resolv.conf.new", f"{root}/etc/resolv.conf")
        hostname = os.uname().nodename
        with open(f"{root}/etc/hosts", "w", encoding="utf-8") as f:
            f.write(f"127.0.0.1\tlocalhost\n127.0.1.1\t{hostname}\n"
                    "::1\t\tlocalhost ip6-localhost ip6-loopback\n")
        run(["chroot", root, "useradd", "--create-home", "--shell", "/bin/bash", "--groups",
             "sudo", USER])
        with open(f"{root}/etc/sudoers.d/{USER}", "w", encoding="utf-8") as f:
            f.write(f"{USER} ALL=(ALL) NOPASSWD: ALL\n")
        os.chmod(f"{root}/etc/sudoers.d/{USER}", 0o440)
        # This checkout's commit, as the repository the newcomer clones.
        repo = f"{root}/srv/gradwandler.git"
        source = run(["git", "-C", HERE, "rev-parse", "--show-toplevel"],
                     env=dict(os.environ)).stdout.strip()
        commit = run(["git", "-C", source, "rev-parse", "--verify",
                      f"{self.args.commit}^{{commit}}"], env=dict(os.environ)).stdout.strip()
        run(["git", "init", "-q", "--bare", repo], env=dict(os.environ))
        run(["git", "-C", source, "push", "-q", repo, f"{commit}:refs/heads/main"],
            env=dict(os.environ))
        run(["git", "-C", repo, "symbolic-ref", "HEAD", "refs/heads/main"], env=dict(os.environ))
        uid = int(run(["chroot", root, "id", "-u", USER]).stdout)
        run(["chown", "-R", f"{uid}:{uid}", repo])
        os.makedirs(f"{root}/newcomer-results")
        with open(f"{root}/newcomer-steps.sh", "w", encoding="utf-8") as f:
            f.write(INNER)
        return commit

    def inside(self):
        """The newcomer's session: one namespace for all of it, so that a daemon a step left
        running is still there for the checks."""
        env = dict(os.environ, MAKE_ARGS=f"JOBS={self.args.jobs}" if self.args.jobs else "")
        argv = ["unshare", "--mount", "--pid", "--fork", "--kill-child", sys.executable,
                os.path.abspath(__file__), "--enter", self.root, "/bin/sh",
                "/newcomer-steps.sh"]
        with open(self.log("session.log"), "w", encoding="utf-8") as out:
            process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                       text=True, errors="replace")
            try:
                self.relay(process, out)
            finally:
                # Interrupted: unshare's end (--kill-child) ends every process of the session,
                # before the root is removed.
                if process.poll() is None:
                    process.kill()
                status = process.wait()
        results = f"{self.root}/newcomer-results"
        for name in os.listdir(results):
            shutil.copy(os.path.join(results, name), self.logs)
        if status != 0:
            raise Stop(f"the session in the root ended with {status}:\n"
                       + tail(self.log("session.log")))

    def relay(self, process, out):
        """The session's lines to its log; the step markers as notes."""
        for line in process.stdout:
            out.write(line)
            out.flush()
            words = line.split()
            if words[:1] == ["BEGIN"]:
                self.say(f"{words[1]} ...")
            elif words[:1] == ["STEP"] and len(words) == 4:
                self.steps[words[1]] = (int(words[2]), int(words[3]) / 1e9)
                self.say(f"{words[1]}: exit {words[2]}, {int(words[3]) / 1e9:.0f}s")

    # --- The checks ------------------------------------------------------------------------------

    def check_steps(self):
        for name in ("clone", "make-run", "make-test"):
            def step_succeeds(name=name):
                if name not in self.steps:
                    raise Failed("did not run")
                status, seconds = self.steps[name]
                if status != 0:
                    raise Failed(f"exit {status} after {seconds:.0f}s; the end of its log "
                                 f"({self.log(name + '.log')}):\n" + tail(self.log(name + ".log")))
                return f"{seconds:.0f}s"
            self.checks.run(step_succeeds, name=name.replace("-", "_") + "_succeeds")

    def check_screenshot(self):
        line = " ".join(read_lines(self.log("screenshot")))
        return expect("No such file" not in line and line != "", True, line)

    def check_build_owner(self):
        trees = [line.split(maxsplit=2) for line in read_lines(self.log("build-owners"))]
        if not trees:
            raise Failed("no build tree in the clone")
        foreign = [t for t in trees if t[1] != "0"]
        if foreign:
            raise Failed("; ".join(f"{t[0]}: {t[1]} files not the newcomer's, e.g. {t[2]}"
                                   for t in foreign))
        return ", ".join(os.path.basename(t[0]) for t in trees) + f" all {USER}'s"

    def check_no_test_skipped(self):
        log = read_lines(self.log("make-test.log"))
        summaries = [l.strip() for l in log if re.search(r"tests passed, \d+ tests? failed", l)]
        skipped = sorted({m.group(1) for l in log
                          for m in [re.search(r"Test +#\d+: (\S+) \.+\*+Skipped", l)] if m})
        failed = sorted({m.group(1) for l in log
                         for m in [re.search(r"^\s*\d+ - (\S+) \((Failed|Timeout|Not Run|"
                                             r"SEGFAULT|Subprocess aborted|Exception)\)", l)]
                         if m})
        self.failed_tests = failed
        if not summaries:
            raise Failed("ctest ran no test")
        detail = " | ".join(summaries)
        if failed:
            detail += f"; failed: {' '.join(failed)}"
        if skipped:
            raise Failed(f"skipped: {' '.join(skipped)} ({detail})")
        return detail

    def check_no_daemon_enabled(self):
        before = set(read_lines(self.log("enabled-before")))
        after = read_lines(self.log("enabled-after"))
        new = [l for l in after if l not in before]
        # A start link: the systemd *.wants links, and the S links of /etc/rc?.d.
        started = [l for l in new if ".wants/" in l or re.search(r"/rc[0-6S]\.d/S", l)]
        ours = [l for l in started if any(d in l for d in DAEMONS)]
        if ours:
            raise Failed("enabled: " + " ".join(ours))
        return ("none of " + ", ".join(DAEMONS) + "; other start links the packages made: "
                + (" ".join(os.path.basename(l) for l in started) or "none"))

    def check_no_daemon_running(self):
        processes = read_lines(self.log("processes"))
        ours = [p for p in processes if p.split()[1:2] and p.split()[1] in
                ("redis-server", "haproxy", "nginx")]
        if ours:
            raise Failed("running: " + "; ".join(ours))
        return f"none ({len(processes)} processes left in the root)"

    # --- The figures -----------------------------------------------------------------------------

    def figures(self):
        before = set(read_lines(self.log("packages-before")))
        after_run = set(read_lines(self.log("packages-after-make-run")))
        after_test = set(read_lines(self.log("packages-after-make-test")))
        lines = [f"fresh root: {len(before)} packages"]
        for name, now, then in (("make run", after_run, before),
                                ("make test", after_test, after_run or before)):
            log = read_lines(self.log(name.replace(" ", "-") + ".log"))
            sizes = [l.split("install-deps: ", 1)[-1] for l in log
                     if "After this operation" in l or "newly installed" in l]
            step = self.steps.get(name.replace(" ", "-"))
            took = f"{step[1]:.0f}s" if step else "did not run"
            lines.append(f"{name}: {len(now - then)} packages more ({took}); apt: "
                         + (" / ".join(s.strip() for s in sizes) or "no summary seen"))
        if self.steps.get("clone"):
            lines.append(f"clone: {self.steps['clone'][1]:.0f}s")
        return lines

    def main(self):
        if os.geteuid() != 0:
            print(f"{NAME}: must run as root (debootstrap, mount and pivot_root need it)",
                  file=sys.stderr)
            return FAILED
        missing = [t for t in ("debootstrap", "unshare", "mount", "chroot", "git", "cp")
                   if shutil.which(t) is None]
        if missing:
            print(f"{NAME}: missing {' '.join(missing)} (apt-get install debootstrap)",
                  file=sys.stderr)
            return FAILED
        shutil.rmtree(self.logs, ignore_errors=True)
        os.makedirs(self.logs)
        ok, commit = False, None
        try:
            mirror, security = mirrors(SUITE)
            if not mirror:
                self.checks.fail("the_mirror", f"no apt source for {SUITE} in /etc/apt; set "
                                 "GRADWANDLER_DEBIAN_MIRROR")
                raise Stop("the_mirror")
            base = {}

            def the_base_root():
                base["dir"], detail = self.base_root(mirror, security)
                return detail
            self.must(the_base_root)

            def the_newcomers_root():
                nonlocal commit
                commit = self.make_root(base["dir"])
                return f"{self.root}, user {USER} with sudo, commit {commit[:12]}"
            self.must(the_newcomers_root)
            self.say(f"as {USER}: git clone, make run, make test (logs: {self.logs})")
            self.inside()
            self.check_steps()
            self.checks.run(self.check_screenshot, name="make_run_saved_the_screenshot")
            self.checks.run(self.check_build_owner, name="build_trees_are_the_newcomers")
            self.checks.run(self.check_no_test_skipped, name="no_test_skipped")
            self.checks.run(self.check_no_daemon_enabled, name="no_daemon_enabled")
            self.checks.run(self.check_no_daemon_running, name="no_daemon_running")
            ok = True
        except Stop as stop:
            self.say(f"stopped after {stop}")
        finally:
            if self.run_dir and not self.args.keep:
                subprocess.run(["rm", "-rf", "--one-file-system", self.run_dir], check=False)
            elif self.run_dir:
                self.say(f"kept the root: {self.root}")
        for line in self.figures():
            self.say(line)
        status = self.checks.finish()
        where = f"commit {commit[:12]}" if commit else "no commit"
        total = time.monotonic() - self.checks.started
        if status == 0 and ok:
            print(f"{NAME}: PASS (make run and make test as a newcomer on a fresh Debian 12, "
                  f"{where}, {total:.0f}s)")
            return 0
        print(f"{NAME}: FAIL ({where}, {total:.0f}s; logs in {self.logs})")
        return 1


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--enter":
        enter(sys.argv[2], sys.argv[3:])
        return 1
    parser = argparse.ArgumentParser(prog=NAME, description=__doc__.split("\n")[0])
    parser.add_argument("--commit", default="HEAD", help="the commit the newcomer clones")
    parser.add_argument("--jobs", type=int, help="JOBS for make (default: make's own)")
    parser.add_argument("--keep", action="store_true", help="keep the root afterwards")
    parser.add_argument("--work", default="/var/tmp", help="where the root is made")
    args = parser.parse_args()
    try:
        return Run(args).main()
    except KeyboardInterrupt:
        return 130


if __name__ == "__main__":
    sys.exit(main())
