# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""package-test's root booted with systemd (systemd-nspawn -b, a network of its own), twice.

Usage (as root, on the host): python3 package-test-boot.py ROOT ARCHIVES LOG_DIR

ROOT is package-test's root after the web servers' checks (the service, nginx and Apache
installed), ARCHIVES the downloaded packages (bound to /var/cache/apt/archives, so that apt in
the container needs no network), LOG_DIR where each boot's console goes.

1. A web server installed while the port-80 socket listens: nginx disabled, Apache removed with
   its executable's package, the port-80 socket enabled and the backend socket disabled. After
   the boot the port-80 socket listens; apt-get install apache2 then runs Apache's postinst,
   which cannot start it, and the package's trigger, after which Apache holds port 80, the
   port-80 socket is off and disabled, the backend socket listens. Then the trigger's time
   with systemd is measured (the same hand-over, five times), and a connection to the backend
   socket starts the service, which stops with the socket; the service's log names the site's
   service that /etc/default/gradwandler-wetterdienst sets (WETTERDIENST_SITE_SERVICE).
2. An enabled web server and the enabled port-80 socket at boot: Apache holds port 80 after
   the boot, the port-80 socket failed to bind.
Prints one PASS line per check, or the FAIL line of the first that fails and exits 1; the
trigger's time is a note.
"""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# pylint: disable=wrong-import-position
from gwtest.report import Steps  # noqa: E402

SOCKET = "gradwandler-wetterdienst.socket"
BACKEND = "gradwandler-wetterdienst-backend.socket"
SERVICE = "gradwandler-wetterdienst.service"
CHECK_UNIT = "package-test-boot-check.service"
RESULT = "/root/boot-result.json"
SITE = "http://wetter.schule.example:8080"

# Runs inside the booted container once the boot has finished; writes RESULT, then powers off.
CHECK = r'''
import json, statistics, subprocess, sys, time

SOCKET, BACKEND, SERVICE = sys.argv[1:4]
phase = sys.argv[4]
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
        # socket stops the service, and the port is free.
        rc, out = sh(sys.executable, "-c", "import urllib.request; print(urllib.request."
                     "urlopen('http://127.0.0.1:8480/healthz', timeout=30).status)")
        result["through_backend"] = {"status": out.strip(), "units": states(SOCKET, SERVICE)}
        _, out = sh("journalctl", "--no-pager", "-o", "cat", "-u", SERVICE)
        result["service_log"] = out.splitlines()[-20:]
        sh("systemctl", "stop", BACKEND)
        _, out = sh("ss", "-Hltn", "sport = :8480")
        result["backend_stopped"] = {"units": states(SERVICE), "port_8480": out.strip()}
        sh("systemctl", "start", BACKEND)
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


def boot(root, archives, log_dir, phase):
    with open(os.path.join(root, "root/boot-check.py"), "w", encoding="utf-8") as f:
        f.write(CHECK)
    with open(os.path.join(root, "etc/systemd/system", CHECK_UNIT), "w", encoding="utf-8") as f:
        # Like the port-80 socket, wanted by and ordered after multi-user.target.
        # Type=simple: the boot finishes while it runs, so that it can wait for that.
        f.write("[Unit]\nDescription=package-test's look at the booted root\n"
                f"After=multi-user.target {SOCKET} {BACKEND}\n"
                "[Service]\nType=simple\n"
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
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    root, archives, log_dir = sys.argv[1:]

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
           and through["units"][SOCKET][0] == "inactive",
           "a connection to the backend socket did not start the service alone", result)
    stopped = result["backend_stopped"]
    expect(stopped["units"][SERVICE][0] == "inactive" and not stopped["port_8480"],
           "stopping the backend socket left the service or port 8480", result)
    passed("a connection to port 8480 starts the service, the port-80 socket stays off; "
           "stopping the backend socket stops the service and frees the port")
    begin("the_unit_passes_the_site_service_of_its_settings_file_on")
    expect(any("fragt den Wetterdienst des Standorts unter " + SITE in line
               for line in result["service_log"]),
           "the service did not name the site of /etc/default/gradwandler-wetterdienst", result)
    passed(f"WETTERDIENST_SITE_SERVICE={SITE} from the settings file: the service asks the site")

    # 2. Apache and the port-80 socket both enabled at boot.
    in_root(root, "systemctl", "enable", "--quiet", SOCKET)
    begin("apache_and_the_port_80_socket_enabled_at_boot")
    result = boot(root, archives, log_dir, "enabled")
    units = result["boot"]["units"]
    expect(result["boot"]["port_80"] == ["apache2"], "Apache does not hold port 80 after the boot",
           result)
    expect(units[SOCKET][0] == "failed" and units[SOCKET][1] == "enabled",
           "the port-80 socket did not fail beside Apache", result)
    passed(f"after the boot Apache holds port 80, the socket "
           f"{units[SOCKET][0]}, the backend socket {units[BACKEND][0]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
