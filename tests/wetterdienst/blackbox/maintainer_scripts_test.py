#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The service package's maintainer scripts as dpkg runs them, beside web servers and without.

Usage: maintainer_scripts_test.py SYSTEMD_DIR WEBSERVER_DIR

SYSTEMD_DIR holds the scripts, the units and the triggers file (packaging/systemd),
WEBSERVER_DIR the note's steps (packaging/webserver). Each case is a machine of its own:
its /etc/systemd/system, /var/lib/systemd, /usr/lib/systemd/system, /etc/init.d and the
package's files are directories of the test, mounted in place of this machine's in a mount
namespace, and /run/systemd/system says whether systemd runs. Debian's deb-systemd-helper keeps
the state; systemctl, deb-systemd-invoke and dpkg-query are the stand-ins of
maintainer_script_helpers.py.
The whole test runs in a network namespace of its own, so that a listener on port 80 is the
test's alone; as a user, in a user namespace of its own that owns it and the mounts. Exits 77
(skipped) without unshare, ip, systemctl or deb-systemd-helper, or when the kernel refuses the
namespaces.
"""

import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
import blackbox

SOCKET = "gradwandler-wetterdienst.socket"
BACKEND = "gradwandler-wetterdienst-backend.socket"
SERVICE = "gradwandler-wetterdienst.service"
OLD_LINK = "sockets.target.wants/" + SOCKET
LINK = "multi-user.target.wants/" + SOCKET
BACKEND_LINK = "sockets.target.wants/" + BACKEND
STEPS = "behind-a-web-server.txt"


def package(name, provides="", status="installed"):
    return {"Package": name, "Provides": provides, "db:Status-Status": status}


# Packages every machine has; none of them is a web server.
BASE_PACKAGES = [package("dpkg"), package("systemd"), package("libnginx-mod-http-echo"),
                 package("nginx-common"), package("lighttpd-doc")]

# The web servers the trigger knows: package, Provides, unit, executable.
WEB_SERVERS = [
    ("nginx", "httpd, httpd-cgi, nginx-abi-1.22.1-7", "nginx.service", "/usr/sbin/nginx"),
    ("apache2", "httpd, httpd-cgi", "apache2.service", "/usr/sbin/apache2"),
    ("lighttpd", "httpd, httpd-cgi, lighttpd-mod-proxy", "lighttpd.service", "/usr/sbin/lighttpd"),
    ("caddy", "", "caddy.service", "/usr/bin/caddy"),
]


class Failure(Exception):
    pass


def check(condition, message, machine=None):
    if not condition:
        if machine is not None:
            message += "\n" + machine.describe()
        raise Failure(message)


class Machine:
    """A Debian machine's systemd state, in directories of the test."""

    def __init__(self, root, systemd_dir, webserver_dir, packages=()):
        self.root = root
        self.systemd_dir = systemd_dir
        for d in ("etc", "var", "units", "init.d", "state", "bin",
                  "share-upper/gradwandler-wetterdienst", "share-work"):
            os.makedirs(os.path.join(root, d), exist_ok=True)
        shutil.copy(os.path.join(webserver_dir, STEPS),
                    os.path.join(root, "share-upper/gradwandler-wetterdienst", STEPS))
        self.install_units()
        helpers = os.path.join(HERE, "maintainer_script_helpers.py")
        for name in ("systemctl", "deb-systemd-invoke", "deb-systemd-helper", "dpkg-query"):
            os.symlink(helpers, os.path.join(root, "bin", name))
        self.set_packages(list(packages))
        self.outputs = []

    def install_units(self, old_layout=False):
        for name in (SOCKET, BACKEND):
            with open(os.path.join(self.systemd_dir, name), encoding="utf-8") as f:
                text = f.read()
            if old_layout and name == SOCKET:
                text = text.replace("WantedBy=multi-user.target", "WantedBy=sockets.target")
            with open(self.unit_path(name), "w", encoding="utf-8") as f:
                f.write(text)
        shutil.copy(os.path.join(self.systemd_dir, SERVICE + ".in"), self.unit_path(SERVICE))

    def unit_path(self, name):
        return os.path.join(self.root, "units", name)

    def add_web_server(self, name, provides, unit, enabled=True, status="installed"):
        packages = [p for p in self.packages() if p["Package"] != name]
        self.set_packages(packages + [package(name, provides, status)])
        with open(self.unit_path(unit), "w", encoding="utf-8") as f:
            f.write(f"[Unit]\nDescription={name}\n[Service]\nExecStart=/bin/true\n"
                    "[Install]\nWantedBy=multi-user.target\n")
        if enabled:
            self.systemctl("enable", unit)

    def packages(self):
        with open(self.state("packages.json"), encoding="utf-8") as f:
            return json.load(f)

    def set_packages(self, packages):
        with open(self.state("packages.json"), "w", encoding="utf-8") as f:
            json.dump(BASE_PACKAGES + [p for p in packages if p not in BASE_PACKAGES], f)

    def state(self, name):
        return os.path.join(self.root, "state", name)

    def read_state(self, name):
        try:
            with open(self.state(name), encoding="utf-8") as f:
                return [line.strip() for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def set_running(self, *units):
        with open(self.state("running"), "w", encoding="utf-8") as f:
            f.writelines(u + "\n" for u in units)

    def set_failing(self, *units):
        with open(self.state("failing"), "w", encoding="utf-8") as f:
            f.writelines(u + "\n" for u in units)

    def running(self):
        return set(self.read_state("running"))

    def calls(self):
        return [json.loads(line) for line in self.read_state("calls.jsonl")]

    def link(self, relative):
        return os.path.islink(os.path.join(self.root, "etc", relative))

    def _namespace(self, systemd):
        # The mounts last for one command: a mount namespace of its own, inside the test's.
        r = self.root
        mounts = [
            f"mount --bind {r}/etc /etc/systemd/system",
            f"mount --bind {r}/var /var/lib/systemd",
            f"mount --bind {r}/units /usr/lib/systemd/system",
            # No SysV scripts: for a unit with one (this machine's nginx, say) systemctl would
            # run update-rc.d on this machine's /etc/rc?.d.
            f"mount --bind {r}/init.d /etc/init.d",
            "mount -t overlay overlay -o lowerdir=/usr/share,"
            f"upperdir={r}/share-upper,workdir={r}/share-work /usr/share",
            "mount -t tmpfs tmpfs /run",
        ]
        if systemd:
            mounts.append("mkdir -p /run/systemd/system")
        env = ["env", f"PATH={r}/bin:/usr/sbin:/usr/bin:/sbin:/bin", f"HELPERS_STATE={r}/state",
               "DPKG_MAINTSCRIPT_PACKAGE=gradwandler-wetterdienst", "DPKG_MAINTSCRIPT_NAME=x"]
        return ["unshare", "--mount", "sh", "-ec", " && ".join(mounts) + ' && exec "$@"',
                "sh"] + env

    def run(self, script, *args, systemd=True):
        """Runs a maintainer script as dpkg would; returns its output."""
        command = self._namespace(systemd) + ["sh", os.path.join(self.systemd_dir, script)]
        result = subprocess.run(command + list(args), capture_output=True, text=True,
                                timeout=120, check=False)
        self.outputs.append((script, args, result.stdout + result.stderr))
        check(result.returncode == 0,
              f"'{script} {' '.join(args)}' failed with {result.returncode}", self)
        return result.stdout + result.stderr

    def systemctl(self, *args):
        """What an administrator does with systemctl, on the machine's links."""
        command = self._namespace(False) + ["/usr/bin/systemctl", "--root=/"] + list(args)
        subprocess.run(command, capture_output=True, check=True, timeout=60)

    def helper(self, *args):
        """Debian's deb-systemd-helper on the machine; returns its exit status."""
        command = self._namespace(False) + ["/usr/bin/deb-systemd-helper"] + list(args)
        return subprocess.run(command, capture_output=True, check=False, timeout=60).returncode

    def describe(self):
        links = []
        for dirpath, _, files in os.walk(os.path.join(self.root, "etc")):
            links += [os.path.relpath(os.path.join(dirpath, f), os.path.join(self.root, "etc"))
                      for f in files]
        text = [f"links: {sorted(links)}", f"running: {sorted(self.running())}", "calls:"]
        text += ["  " + " ".join(c) for c in self.calls()]
        for script, args, output in self.outputs:
            text.append(f"output of {script} {' '.join(args)}:")
            text += ["  " + line for line in output.splitlines()]
        return "\n".join(text)


# --- What the tests expect of a machine -------------------------------------------------------

def expect_port_80(machine):
    check(machine.link(LINK), "the port-80 socket is not enabled", machine)
    check(not machine.link(OLD_LINK), "the old sockets.target link is still there", machine)
    check(not machine.link(BACKEND_LINK), "the backend socket is enabled", machine)


def expect_backend(machine):
    check(not machine.link(LINK) and not machine.link(OLD_LINK),
          "the port-80 socket is still enabled", machine)
    check(machine.link(BACKEND_LINK), "the backend socket is not enabled", machine)


def expect_note(output, machine, *words):
    for phrase in ("leaves port 80", "weather button", "/run/gradwandler-wetterdienst/http.sock",
                   'include snippets/gradwandler-wetterdienst.conf;',
                   "a2enmod proxy_http && a2enconf gradwandler-wetterdienst") + words:
        check(phrase in output, f"the note lacks {phrase!r}", machine)


def expect_no_note(output, machine):
    check("port 80" not in output, "a note where there is nothing to say", machine)


def started(machine):
    return [u for c in machine.calls() if c[:2] == ["deb-systemd-invoke", "start"] for u in c[2:]]


# --- Cases -------------------------------------------------------------------------------------

def fresh_install_without_web_server(new):
    machine = new()
    output = machine.run("postinst", "configure")
    expect_port_80(machine)
    check(machine.running() == {SOCKET}, "the port-80 socket was not started alone", machine)
    expect_no_note(output, machine)


def fresh_install_beside_web_server_packages(new):
    # A web server counts from its unpacking (apt may configure it after this package), not
    # once only its configuration files are left.
    cases = [(name, provides, "installed") for name, provides, _, _ in WEB_SERVERS]
    cases += [("nginx", WEB_SERVERS[0][1], "unpacked"), ("yaws", "httpd (= 2.1)", "installed")]
    for name, provides, status in cases:
        machine = new()
        machine.set_packages([package(name, provides, status)])
        output = machine.run("postinst", "configure")
        expect_backend(machine)
        check(machine.running() == {BACKEND}, f"beside {name} ({status}): not the backend alone "
              "running", machine)
        expect_note(output, machine, f"the web server {name} is installed")
    for name, status in (("nginx", "config-files"), ("apache2", "not-installed")):
        machine = new()
        machine.set_packages([package(name, "httpd, httpd-cgi", status)])
        output = machine.run("postinst", "configure")
        expect_port_80(machine)
        expect_no_note(output, machine)


def open_listener(address, port, connect_from_80=False):
    """A socket bound to address:port: listening, or (connect_from_80) a connection from that
    port to a listener elsewhere, which holds port 80 as a local port without listening."""
    family = socket.AF_INET6 if ":" in address else socket.AF_INET
    sockets = []
    if connect_from_80:
        server = socket.socket(family, socket.SOCK_STREAM)
        server.bind((address, 0))
        server.listen()
        client = socket.socket(family, socket.SOCK_STREAM)
        client.bind((address, port))
        client.connect(server.getsockname()[:2])
        sockets = [server, client, server.accept()[0]]
    else:
        s = socket.socket(family, socket.SOCK_STREAM)
        if family == socket.AF_INET6:
            s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        s.bind((address, port))
        s.listen()
        sockets = [s]
    return sockets


def fresh_install_while_port_80_is_taken(new):
    # (address, port, connected instead of listening, gives way)
    cases = [("0.0.0.0", 80, False, True), ("::", 80, False, True), ("127.0.0.1", 80, False, True),
             ("::1", 80, False, True), ("0.0.0.0", 8080, False, False),
             ("127.0.0.1", 80, True, False)]
    for address, port, connected, gives_way in cases:
        machine = new()
        sockets = open_listener(address, port, connected)
        try:
            output = machine.run("postinst", "configure")
        finally:
            for s in sockets:
                s.close()
        what = f"{'a connection from' if connected else 'a listener on'} {address} port {port}"
        if gives_way:
            expect_backend(machine)
            check(SOCKET not in machine.running(), f"with {what} the socket was started", machine)
            expect_note(output, machine, "something already listens on port 80")
        else:
            expect_port_80(machine)
            check(SOCKET in machine.running(), f"with {what} the socket was not started", machine)
            expect_no_note(output, machine)


def fresh_install_without_systemd(new):
    # In a chroot or a container without systemd: the same links, nothing started.
    for packages, expect in (([], expect_port_80), ([package("nginx", "httpd")], expect_backend)):
        machine = new()
        machine.set_packages(packages)
        machine.run("postinst", "configure", systemd=False)
        expect(machine)
        check(not started(machine), "started units without systemd", machine)


def socket_that_cannot_listen(new):
    # Something that /proc/net/tcp does not show (another network namespace) holds the port:
    # the start fails, the installation does not, and the note says what that means.
    for args in (("configure",), ("configure", "0.1.0")):
        machine = new()
        if len(args) == 2:
            machine.run("postinst", "configure")
        machine.set_failing(SOCKET)
        output = machine.run("postinst", *args)
        check(["deb-systemd-invoke", "start", SOCKET] in machine.calls(),
              "the socket was never started", machine)
        for phrase in ("could not listen on 127.0.0.1:80", "weather button",
                       "systemctl enable --now gradwandler-wetterdienst-backend.socket"):
            check(phrase in output, f"the note lacks {phrase!r}", machine)


def upgrades_keep_the_administrators_choice(new):
    def installed_plainly():
        machine = new()
        machine.run("postinst", "configure")
        return machine

    def installed_beside_nginx():
        machine = new()
        machine.set_packages([package("nginx", "httpd")])
        machine.run("postinst", "configure")
        return machine

    def disabled_by_hand():
        machine = installed_plainly()
        machine.systemctl("disable", SOCKET)
        return machine

    def moved_back_by_hand():
        machine = installed_beside_nginx()
        machine.systemctl("disable", BACKEND)
        machine.systemctl("enable", SOCKET)
        return machine

    # (how the machine came to be, packages at the upgrade, expected state)
    cases = [(installed_plainly, [package("nginx", "httpd")], expect_port_80),
             (installed_beside_nginx, [], expect_backend),
             (disabled_by_hand, [], lambda m: check(
                 not m.link(LINK) and not m.link(BACKEND_LINK), "not both disabled", m)),
             (moved_back_by_hand, [package("nginx", "httpd")], expect_port_80)]
    for make, packages, expect in cases:
        machine = make()
        machine.set_packages(packages)
        for _ in range(2):
            output = machine.run("postinst", "configure", "0.1.0")
            expect(machine)
            check("leaves port 80" not in output, f"{make.__name__}: an upgrade gave way again",
                  machine)


def upgrades_from_the_sockets_target_link(new):
    # Earlier builds had sockets.target want the socket; deb-systemd-helper enabled it there.
    for disabled in (False, True):
        machine = new()
        machine.install_units(old_layout=True)
        check(machine.helper("enable", SOCKET) == 0, "the old enable failed", machine)
        check(machine.link(OLD_LINK), "the old layout has no sockets.target link", machine)
        if disabled:
            machine.systemctl("disable", SOCKET)
        machine.install_units()
        for _ in range(2):
            machine.run("postinst", "configure", "0.1.0")
            check(not machine.link(OLD_LINK), "the sockets.target link stayed", machine)
            check(machine.link(LINK) != disabled,
                  f"{'a disabled' if disabled else 'an enabled'} socket did not stay so", machine)
            was_enabled = machine.helper("--quiet", "was-enabled", SOCKET) == 0
            check(was_enabled != disabled, "deb-systemd-helper's state disagrees", machine)
            check(not machine.link(BACKEND_LINK), "the backend socket got enabled", machine)


def upgrades_move_the_backend_to_its_unix_socket(new):
    # Earlier builds had the backend socket on 127.0.0.1:8480, under the same name: its link and
    # state carry over, and a running socket listens where its unit says only once restarted.
    # The running web servers are reloaded, to read their snippets as dpkg has replaced them.
    def invoked(machine, action):
        return [u for c in machine.calls() if c[:2] == ["deb-systemd-invoke", action]
                for u in c[2:]]

    # (web server units running at the upgrade, on systemd, reloaded units expected)
    cases = [(["nginx.service"], True, ["nginx.service"]),
             (["apache2.service", "nginx.service"], True, ["apache2.service", "nginx.service"]),
             (["lighttpd.service"], True, []), ([], True, []), (["nginx.service"], False, [])]
    for running, systemd, reloaded in cases:
        machine = new()
        machine.set_packages([package("nginx", "httpd"), package("apache2", "httpd")])
        machine.run("postinst", "configure", systemd=systemd)
        check(invoked(machine, "restart") == [] and invoked(machine, "reload") == [],
              "a first installation restarted or reloaded units", machine)
        machine.set_running(BACKEND, *running)
        machine.run("postinst", "configure", "0.1.0", systemd=systemd)
        expect_backend(machine)
        check(invoked(machine, "restart") == ([BACKEND] if systemd else []),
              f"with {running} the backend socket was not restarted alone", machine)
        check(sorted(invoked(machine, "reload")) == reloaded,
              f"with {running} running, not {reloaded} reloaded", machine)
    # Without the backend enabled, the upgrade leaves it alone.
    machine = new()
    machine.run("postinst", "configure")
    machine.run("postinst", "configure", "0.1.0")
    check(BACKEND not in invoked(machine, "restart") + started(machine),
          "the upgrade started a disabled backend socket", machine)


def web_server_installed_later(new):
    triggers = read_triggers(new)
    for name, provides, unit, executable in WEB_SERVERS:
        check(executable in triggers, f"no file trigger for {executable} ({name})")
        machine = new()
        machine.run("postinst", "configure")
        machine.set_running(SOCKET, SERVICE)
        machine.add_web_server(name, provides, unit)
        output = machine.run("postinst", "triggered", executable)
        expect_backend(machine)
        check(machine.running() == {BACKEND, unit},
              f"after the trigger for {name} not the backend and {unit} alone running", machine)
        check(started(machine)[-1] == unit, f"{unit} was not started last", machine)
        expect_note(output, machine, f"{unit} could not start")
        # The next upgrade keeps it so.
        machine.run("postinst", "configure", "0.1.0")
        expect_backend(machine)


def web_server_installed_after_moving_back(new):
    # The service was left on its backend socket beside nginx, the administrator moved it back
    # to port 80; then Apache comes.
    nginx, apache = WEB_SERVERS[0], WEB_SERVERS[1]
    machine = new()
    machine.set_packages([package(nginx[0], nginx[1])])
    machine.run("postinst", "configure")
    machine.systemctl("disable", BACKEND)
    machine.systemctl("enable", SOCKET)
    machine.set_running(SOCKET)
    machine.add_web_server(apache[0], apache[1], apache[2])
    machine.run("postinst", "triggered", apache[3])
    expect_backend(machine)
    check(machine.running() == {BACKEND, apache[2]}, "not the backend and Apache running",
          machine)


def trigger_that_changes_nothing(new):
    nginx = WEB_SERVERS[0]

    def running_web_server(m):
        # A web server that started (it listens on a network address only, say).
        m.add_web_server(nginx[0], nginx[1], nginx[2])
        m.set_running(SOCKET, nginx[2])

    def removed_web_server(m):
        m.add_web_server(nginx[0], nginx[1], nginx[2], status="config-files")

    def disabled_web_server(m):
        m.add_web_server(nginx[0], nginx[1], nginx[2], enabled=False)
        m.set_running(SOCKET)

    def socket_already_disabled(m):
        m.systemctl("disable", SOCKET)
        m.add_web_server(nginx[0], nginx[1], nginx[2])
        m.set_running()

    for arrange in (running_web_server, removed_web_server, disabled_web_server,
                    socket_already_disabled):
        machine = new()
        machine.run("postinst", "configure")
        arrange(machine)
        links_before = (machine.link(LINK), machine.link(BACKEND_LINK))
        running_before = machine.running()
        output = machine.run("postinst", "triggered", nginx[3])
        check((machine.link(LINK), machine.link(BACKEND_LINK)) == links_before,
              f"{arrange.__name__}: the trigger changed the links", machine)
        check(machine.running() == running_before,
              f"{arrange.__name__}: the trigger started or stopped units", machine)
        expect_no_note(output, machine)


def trigger_without_systemd(new):
    name, provides, unit, executable = WEB_SERVERS[1]
    machine = new()
    machine.run("postinst", "configure", systemd=False)
    machine.add_web_server(name, provides, unit)
    machine.run("postinst", "triggered", executable, systemd=False)
    expect_backend(machine)
    check(not started(machine), "started units without systemd", machine)


def remove_and_purge(new):
    for beside_nginx in (False, True):
        machine = new()
        if beside_nginx:
            machine.set_packages([package("nginx", "httpd")])
        machine.run("postinst", "configure")
        machine.set_running(SOCKET if not beside_nginx else BACKEND, SERVICE)
        machine.run("prerm", "remove")
        check(not machine.running(), "prerm remove left units running", machine)
        machine.run("postrm", "remove")
        machine.run("postrm", "purge")
        left = []
        for top in ("etc", "var"):
            for dirpath, _, files in os.walk(os.path.join(machine.root, top)):
                left += [os.path.join(dirpath, f) for f in files if "gradwandler" in f]
        check(not left, f"purge left {left}", machine)


def read_triggers(new):
    with open(os.path.join(new.systemd_dir, "triggers"), encoding="utf-8") as f:
        return {line.split()[1] for line in f
                if line.strip() and not line.startswith("#") and line.split()[0] == "interest-noawait"}


CASES = [fresh_install_without_web_server, fresh_install_beside_web_server_packages,
         fresh_install_while_port_80_is_taken, fresh_install_without_systemd,
         socket_that_cannot_listen, upgrades_keep_the_administrators_choice,
         upgrades_from_the_sockets_target_link, upgrades_move_the_backend_to_its_unix_socket,
         web_server_installed_later,
         web_server_installed_after_moving_back, trigger_that_changes_nothing, trigger_without_systemd, remove_and_purge]


def main():
    if len(sys.argv) != 3:
        print(f"usage: {sys.argv[0]} SYSTEMD_DIR WEBSERVER_DIR", file=sys.stderr)
        return 2
    systemd_dir, webserver_dir = (os.path.abspath(a) for a in sys.argv[1:])
    for tool in ("/usr/bin/systemctl", "/usr/bin/deb-systemd-helper"):
        if not os.access(tool, os.X_OK):
            print(f"maintainer_scripts_test: skipped, {tool} is missing")
            return 77
    # Mounts made for a case stay in the case's own namespace, never reach this machine's.
    blackbox.enter_namespace("maintainer_scripts_test", mount=True)

    work = tempfile.mkdtemp(prefix="maintainer-scripts-test.")
    count = [0]

    def new():
        count[0] += 1
        return Machine(os.path.join(work, str(count[0])), systemd_dir, webserver_dir)

    new.systemd_dir = systemd_dir
    failed = 0
    try:
        for case in CASES:
            try:
                case(new)
                print(f"maintainer_scripts_test: {case.__name__}: passed")
            except Failure as e:
                failed += 1
                print(f"maintainer_scripts_test: {case.__name__}: FAILED: {e}", file=sys.stderr)
            except Exception:  # pylint: disable=broad-except
                failed += 1
                print(f"maintainer_scripts_test: {case.__name__}: ERROR", file=sys.stderr)
                traceback.print_exc()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"maintainer_scripts_test: {len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
