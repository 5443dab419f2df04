# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""package-test's root booted with systemd (systemd-nspawn -b, a network of its own), twice.

Usage (as root, on the host):
  tests/system/package/drivers/boot.py ROOT ARCHIVES LOG_DIR [PREVIOUS_DEB THIS_DEB]

ROOT is package-test's root after the web servers' checks (the service, nginx and Apache
installed), ARCHIVES the downloaded packages (bound to /var/cache/apt/archives, so that apt in
the container needs no network), LOG_DIR where each boot's console goes.

1. A web server installed while the port-80 socket listens: nginx disabled, Apache removed with
   its executable's package, the port-80 socket enabled and the backend socket disabled. After
   the boot the port-80 socket listens; apt-get install apache2 then runs Apache's postinst,
   which cannot start it, and the package's trigger, after which Apache holds port 80, the
   port-80 socket is off and disabled, the backend socket listens. Then the trigger's time
   with systemd is measured (the same hand-over, five times), and a connection to the backend
   socket, /run/gradwandler-wetterdienst/http.sock (root, group www-data, mode 0660), starts
   the service, which stops with the socket; the service's log names the site's service that
   /etc/default/gradwandler-wetterdienst sets (WETTERDIENST_SITE_SERVICE). The service's sandbox: `systemd-analyze security`
   rates it at most 1.5, and inside its namespaces (nsenter into the running service, as its
   user) /run/lock, /dev/shm and /dev/mqueue take no file, where the same user outside does
   write them. Then Apache, installed after the package, and nginx each pass the program's
   request through the socket to the service and a fake Open-Meteo.
2. An enabled web server and the enabled port-80 socket at boot: Apache holds port 80 after
   the boot, the port-80 socket failed to bind. With PREVIOUS_DEB (the package of the previous
   layout, its backend socket on 127.0.0.1:8480): installed in place of this one, the backend
   listens on port 8480 and Apache passes the request there; the upgrade to this package moves
   the backend to the unix socket, port 8480 is free, and Apache passes the request through
   the socket.
Prints one PASS line per check, or the FAIL line of the first that fails and exits 1; the
trigger's time is a note.
"""

import json
import os
import shutil
import subprocess
import sys

from gwtest.report import Steps

SOCKET = "gradwandler-wetterdienst.socket"
BACKEND = "gradwandler-wetterdienst-backend.socket"
SERVICE = "gradwandler-wetterdienst.service"
CHECK_UNIT = "package-test-boot-check.service"
RESULT = "/root/boot-result.json"
SITE = "http://wetter.schule.example:8080"

# Runs inside the booted container once the boot has finished; writes RESULT, then powers off.
CHECK = r'''
import grp, json, os, pwd, re, socket, statistics, stat, subprocess, sys, time

from gwtest.open_meteo import FakeOpenMeteo

SOCKET, BACKEND, SERVICE = sys.argv[1:4]
phase = sys.argv[4]
PATH = "/run/gradwandler-wetterdienst/http.sock"
WEATHER = "/data/2.5/weather?lat=50.833&lon=12.85&mode=xml&units=metric&lang=de"
TEMPERATURE = "12.5"
result = {}


def sh(*command):
    r = subprocess.run(command, capture_output=True, text=True, check=False)
    return r.returncode, r.stdout + r.stderr


def port_80_holders():
    _, out = sh("ss", "-Hltnp", "sport = :80")
    holders = set()
    for line in out.splitlines():
        holders.add(("systemd" if '"systemd"' in line else line.split('(("')[1].split('"')[0])
                    if '(("' in line else "?")
    return sorted(holders)


def answer(request, path=None, port=80):
    """The status and body of one request, on the unix socket at path or to 127.0.0.1:port."""
    family = socket.AF_UNIX if path else socket.AF_INET
    with socket.socket(family, socket.SOCK_STREAM) as s:
        s.settimeout(30)
        s.connect(path or ("127.0.0.1", port))
        s.sendall(request.encode())
        data = b""
        while True:
            piece = s.recv(65536)
            if not piece:
                break
            data += piece
    head, _, body = data.partition(b"\r\n\r\n")
    return (head.split(b" ", 2)[1].decode() if head.startswith(b"HTTP/") else repr(head),
            body.decode("utf-8", "replace"))


def get(target, path=None, port=80):
    return answer(f"GET {target} HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n",
                  path, port)


def program_request(port=80):
    """The program's request on port 80: its status, and whether it carries the temperature."""
    status, body = get(WEATHER, port=port)
    return [status, f'<temperature value="{TEMPERATURE}" unit="celsius"/>' in body]


def socket_file():
    if not os.path.exists(PATH):
        return None
    st = os.stat(PATH)
    return [pwd.getpwuid(st.st_uid).pw_name, grp.getgrgid(st.st_gid).gr_name,
            oct(stat.S_IMODE(st.st_mode)), stat.S_ISSOCK(st.st_mode)]


def accepts():
    """Whether a connection to the backend socket is taken."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        try:
            s.connect(PATH)
            return True
        except OSError:
            return False


def port_8480():
    return sh("ss", "-Hltn", "sport = :8480")[1].strip()


def upstream(fake):
    """The service in front of the fake Open-Meteo from its next start on."""
    with open("/etc/default/gradwandler-wetterdienst", "w") as f:
        f.write(f'WETTERDIENST_OPTIONS="--upstream {fake.url}"\n')
    sh("systemctl", "stop", SERVICE)


PROBE = ('for p in /run/lock /dev/shm /dev/mqueue; do '
         'if ( : > "$p/package-test-probe" ) 2>/dev/null; then rm -f "$p/package-test-probe"; '
         'echo "$p"; fi; done')


def sandbox():
    """The exposure systemd-analyze gives the running service, and which of the shared places
    its user can write inside the service's namespaces and outside them."""
    _, out = sh("systemd-analyze", "security", "--no-pager", SERVICE)
    found = re.search(r"Overall exposure level for \S+: ([0-9.]+)", out)
    pid = sh("systemctl", "show", "-p", "MainPID", "--value", SERVICE)[1].strip()
    ids = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(("Uid:", "Gid:")):
                ids[line[0]] = line.split()[1]
    rc, inside = sh("nsenter", "-t", pid, "-U", "-m", "-i", "-S", ids["U"], "-G", ids["G"],
                    "sh", "-c", PROBE + "; echo done")
    _, outside = sh("setpriv", f"--reuid={ids['U']}", f"--regid={ids['G']}", "--clear-groups",
                    "sh", "-c", PROBE)
    return {"exposure": float(found.group(1)) if found else out[-3000:], "pid": pid, "ids": ids,
            "nsenter": rc, "inside": inside.split(), "outside": outside.split()}


def states(*units):
    return {u: (sh("systemctl", "is-active", u)[1].strip(), sh("systemctl", "is-enabled", u)[1].strip())
            for u in units}


try:
    sh("systemctl", "is-system-running", "--wait")
    result["boot"] = {"port_80": port_80_holders(),
                      "units": states(SOCKET, BACKEND, "nginx.service", "apache2.service")}
    if phase == "later":
        start = time.monotonic()
        rc, out = sh("apt-get", "install", "-y", "--no-download", "apache2")
        result["apt"] = {"rc": rc, "seconds": round(time.monotonic() - start, 1), "log": out}
        result["after"] = {"port_80": port_80_holders(),
                           "units": states(SOCKET, BACKEND, SERVICE, "apache2.service")}
        env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin",
               "DPKG_MAINTSCRIPT_PACKAGE": "gradwandler-wetterdienst",
               "DPKG_MAINTSCRIPT_NAME": "postinst"}
        times = []
        for _ in range(5):
            sh("systemctl", "stop", "apache2.service")
            sh("systemctl", "disable", "--now", BACKEND)
            sh("systemctl", "enable", "--now", SOCKET)
            start = time.monotonic()
            subprocess.run(["sh", "/var/lib/dpkg/info/gradwandler-wetterdienst.postinst",
                            "triggered", "/usr/sbin/apache2"], env=env, capture_output=True,
                           check=False)
            times.append(time.monotonic() - start)
        result["trigger_ms"] = round(statistics.median(times) * 1000)
        result["after_timing"] = {"port_80": port_80_holders(),
                                  "units": states(SOCKET, BACKEND, "apache2.service")}
        # A connection to the backend socket starts the service without port 80; stopping the
        # socket stops the service, and the socket is gone.
        status, _ = get("/healthz", path=PATH)
        result["through_backend"] = {"status": status, "units": states(SOCKET, SERVICE),
                                     "socket_file": socket_file(), "port_8480": port_8480()}
        result["sandbox"] = sandbox()
        _, out = sh("journalctl", "--no-pager", "-o", "cat", "-u", SERVICE)
        result["service_log"] = out.splitlines()[-20:]
        sh("systemctl", "stop", BACKEND)
        result["backend_stopped"] = {"units": states(SERVICE), "accepts": accepts()}
        sh("systemctl", "start", BACKEND)
        # Apache, installed after the package, and nginx in front of the socket.
        with FakeOpenMeteo(TEMPERATURE) as fake:
            upstream(fake)
            apache = [sh("a2enmod", "-q", "proxy_http"), sh("a2enconf", "-q", "gradwandler-wetterdienst"),
                      sh("systemctl", "restart", "apache2.service")]
            result["apache"] = {"setup": [c[0] for c in apache], "request": program_request(),
                                "setup_output": "".join(c[1] for c in apache)}
            sh("systemctl", "stop", "apache2.service")
            nginx = sh("systemctl", "start", "nginx.service")
            result["nginx"] = {"start": nginx[0], "request": program_request(),
                               "output": nginx[1]}
            sh("systemctl", "stop", "nginx.service")
            sh("systemctl", "start", "apache2.service")
    if phase == "enabled" and os.path.exists("/root/debs/previous.deb"):
        # An installation of the previous layout, its backend on port 8480 as after its boot,
        # upgraded to this package.
        with FakeOpenMeteo(TEMPERATURE) as fake:
            rc, out = sh("dpkg", "-i", "/root/debs/previous.deb")
            sh("systemctl", "daemon-reload")
            sh("systemctl", "restart", BACKEND)
            sh("systemctl", "reload", "apache2.service")
            upstream(fake)
            result["previous"] = {"rc": rc, "log": out[-3000:], "port_8480": port_8480(),
                                  "request": program_request()}
            rc, out = sh("dpkg", "-i", "/root/debs/this.deb")
            result["upgraded"] = {"rc": rc, "log": out[-3000:], "port_8480": port_8480(),
                                  "socket_file": socket_file(), "units": states(BACKEND, SOCKET),
                                  "request": program_request()}
except Exception as e:  # the host reads what went wrong
    result["error"] = repr(e)
with open("''' + RESULT + r'''", "w") as f:
    json.dump(result, f, indent=1)
sh("systemctl", "--no-block", "poweroff")
'''


steps = Steps("boot", "boot")
begin, passed, say, fail = steps.begin, steps.passed, steps.say, steps.fail


def in_root(root, *command):
    result = subprocess.run(["chroot", root] + list(command), capture_output=True, text=True,
                            check=False, env={"PATH": "/usr/sbin:/usr/bin:/sbin:/bin",
                                              "DEBIAN_FRONTEND": "noninteractive"})
    if result.returncode != 0:
        fail(f"{' '.join(command)} in the root failed:\n{result.stdout}{result.stderr}")
    return result.stdout


def boot(root, archives, log_dir, phase):  # pylint: disable=too-many-locals
    with open(os.path.join(root, "root/boot-check.py"), "w", encoding="utf-8") as f:
        f.write(CHECK)
    with open(os.path.join(root, "etc/systemd/system", CHECK_UNIT), "w", encoding="utf-8") as f:
        # Like the port-80 socket, wanted by and ordered after multi-user.target.
        # Type=simple: the boot finishes while it runs, so that it can wait for that.
        f.write("[Unit]\nDescription=package-test's look at the booted root\n"
                f"After=multi-user.target {SOCKET} {BACKEND}\n"
                "[Service]\nType=simple\nEnvironment=PYTHONPATH=/root/drivers\n"
                f"ExecStart=/usr/bin/python3 /root/boot-check.py {SOCKET} {BACKEND} {SERVICE} "
                f"{phase}\n[Install]\nWantedBy=multi-user.target\n")
    in_root(root, "systemctl", "enable", "--quiet", CHECK_UNIT)
    result_path = os.path.join(root, RESULT.lstrip("/"))
    if os.path.exists(result_path):
        os.unlink(result_path)
    log = os.path.join(log_dir, f"boot-{phase}.log")
    with open(log, "w", encoding="utf-8") as out:
        # The container's own network: its port 80 is not this machine's.
        completed = subprocess.run(
            ["systemd-nspawn", "--quiet", "--boot", "--directory", root, "--private-network",
             "--register=no", "--keep-unit", "--machine", "package-test",
             f"--bind={archives}:/var/cache/apt/archives"],
            stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT, timeout=600,
            check=False)
    in_root(root, "systemctl", "disable", "--quiet", CHECK_UNIT)
    if not os.path.exists(result_path):
        with open(log, encoding="utf-8", errors="replace") as f:
            fail(f"the {phase} boot (exit {completed.returncode}) left no result:\n"
                 + f.read()[-4000:])
    with open(result_path, encoding="utf-8") as f:
        result = json.load(f)
    if "error" in result:
        fail(f"the check in the {phase} boot failed: {result['error']}")
    return result


def expect(condition, message, result):
    if not condition:
        fail(message + "\n" + json.dumps(result, indent=1))


def main():
    if len(sys.argv) not in (4, 6):
        print(__doc__, file=sys.stderr)
        return 2
    root, archives, log_dir = sys.argv[1:4]
    previous = sys.argv[4:6] or None

    # 1. Apache installed while the port-80 socket listens.
    in_root(root, "systemctl", "disable", "--quiet", "nginx.service", BACKEND)
    in_root(root, "systemctl", "enable", "--quiet", SOCKET)
    in_root(root, "dpkg", "--purge", "apache2", "apache2-bin")
    os.unlink(os.path.join(root, "usr/sbin/policy-rc.d"))  # in the booted root, services start
    # A desktop of a site: the unit passes the administrator's setting on to the service.
    with open(os.path.join(root, "etc/default/gradwandler-wetterdienst"), "w",
              encoding="utf-8") as f:
        f.write(f"WETTERDIENST_SITE_SERVICE={SITE}\nWETTERDIENST_OPTIONS=\n")
    begin("the_boot_with_the_port_80_socket_enabled")
    result = boot(root, archives, log_dir, "later")
    units = result["boot"]["units"]
    expect(result["boot"]["port_80"] == ["systemd"] and units[SOCKET][0] == "active",
           "after the boot the port-80 socket does not hold port 80", result)
    passed(f"the port-80 socket holds port 80 ({units[SOCKET]})")
    begin("apache_installed_later_gets_port_80_from_the_trigger")
    expect(result["apt"]["rc"] == 0, "apt-get install apache2 failed", result)
    after = result["after"]
    expect(after["port_80"] == ["apache2"], "Apache does not hold port 80 after its install",
           result)
    expect(after["units"][SOCKET] == ["inactive", "disabled"]
           and after["units"][BACKEND] == ["active", "enabled"]
           and after["units"][SERVICE][0] == "inactive"
           and after["units"]["apache2.service"] == ["active", "enabled"],
           "after Apache's install the units are not as the trigger leaves them", result)
    passed(f"apt-get install apache2 ({result['apt']['seconds']} s): the trigger left port 80 to "
           f"Apache, {SOCKET} {after['units'][SOCKET]}, {BACKEND} {after['units'][BACKEND]}")
    begin("five_timed_hand_overs_with_systemd")
    expect(result["after_timing"]["port_80"] == ["apache2"], "a timed hand-over failed", result)
    passed("Apache holds port 80 after each")
    say(f"the trigger hands port 80 over in {result['trigger_ms']} ms with systemd "
        "(median of 5: the socket and service stopped, the backend and Apache started)")
    begin("the_backend_socket_starts_and_stops_the_service")
    through = result["through_backend"]
    expect(through["status"] == "200" and through["units"][SERVICE][0] == "active"
           and through["units"][SOCKET][0] == "inactive" and not through["port_8480"],
           "a connection to the backend socket did not start the service alone", result)
    expect(through["socket_file"] == ["root", "www-data", "0o660", True],
           "the backend socket is not root's, for the group www-data, mode 0660", result)
    stopped = result["backend_stopped"]
    expect(stopped["units"][SERVICE][0] == "inactive" and not stopped["accepts"],
           "stopping the backend socket left the service, or a socket that accepts", result)
    passed("a connection to /run/gradwandler-wetterdienst/http.sock (root:www-data 0660) starts "
           "the service, the port-80 socket stays off and port 8480 unused; stopping the backend "
           "socket stops the service, and the socket takes no connection")
    begin("the_services_sandbox")
    sandbox = result["sandbox"]
    expect(isinstance(sandbox["exposure"], float) and sandbox["exposure"] <= 1.5,
           "systemd-analyze security rates the service above 1.5", result)
    expect(sandbox["nsenter"] == 0 and sandbox["inside"] == ["done"],
           "inside the service's namespaces its user writes a shared place", result)
    passed(f"systemd-analyze security: exposure {sandbox['exposure']}; inside the service's "
           "namespaces its user writes none of /run/lock, /dev/shm, /dev/mqueue; outside, the "
           f"same user writes {', '.join(sandbox['outside']) or 'none of them'}")
    for server in ("apache", "nginx"):
        begin(f"{server}_passes_the_request_through_the_socket")
        expect(result[server]["request"] == ["200", True],
               f"{server} did not pass the program's request through the socket", result)
        passed(f"the program's request through {server}"
               f"{' (installed after the package)' if server == 'apache' else ''} and the "
               "socket gives 200 with the fake Open-Meteo's temperature")
    begin("the_unit_passes_the_site_service_of_its_settings_file_on")
    expect(any("fragt den Wetterdienst des Standorts unter " + SITE in line
               for line in result["service_log"]),
           "the service did not name the site of /etc/default/gradwandler-wetterdienst", result)
    passed(f"WETTERDIENST_SITE_SERVICE={SITE} from the settings file: the service asks the site")

    # 2. Apache and the port-80 socket both enabled at boot.
    in_root(root, "systemctl", "enable", "--quiet", SOCKET)
    if previous:
        os.makedirs(os.path.join(root, "root/debs"), exist_ok=True)
        shutil.copy(previous[0], os.path.join(root, "root/debs/previous.deb"))
        shutil.copy(previous[1], os.path.join(root, "root/debs/this.deb"))
    begin("apache_and_the_port_80_socket_enabled_at_boot")
    result = boot(root, archives, log_dir, "enabled")
    units = result["boot"]["units"]
    expect(result["boot"]["port_80"] == ["apache2"], "Apache does not hold port 80 after the boot",
           result)
    expect(units[SOCKET][0] == "failed" and units[SOCKET][1] == "enabled",
           "the port-80 socket did not fail beside Apache", result)
    passed(f"after the boot Apache holds port 80, the socket "
           f"{units[SOCKET][0]}, the backend socket {units[BACKEND][0]}")
    if not previous:
        return 0
    begin("the_previous_layouts_backend_on_port_8480")
    old = result["previous"]
    expect(old["rc"] == 0 and old["port_8480"] and old["request"] == ["200", True],
           "the previous layout's package did not serve Apache on port 8480", result)
    passed("installed in place of this package, its backend listens on 127.0.0.1:8480 and "
           "Apache passes the program's request there")
    begin("the_upgrade_moves_the_backend_to_the_unix_socket")
    new = result["upgraded"]
    expect(new["rc"] == 0 and not new["port_8480"]
           and new["socket_file"] == ["root", "www-data", "0o660", True]
           and new["units"][BACKEND] == ["active", "enabled"] and new["request"] == ["200", True],
           "the upgrade did not move the backend to the unix socket", result)
    passed("after dpkg -i of this package port 8480 is free, the backend socket listens on "
           "/run/gradwandler-wetterdienst/http.sock, and the running Apache, reloaded, passes "
           "the program's request through it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
