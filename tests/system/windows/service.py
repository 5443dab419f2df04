# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The installer and the weather service from the outside, in a fresh Wine prefix of their own.

Usage: tests/system/windows/service.py --setup SETUP.EXE --build WINDOWS_BUILD_DIR --work DIR

A step of the Windows test (run.py calls run_checks) inside its network namespace (port 80 is
the test's own), with Wine on its X screen. Checks, one line each:
  - the setup, run from a folder that also holds a planted sc.exe (and other system tools' names),
    never starts one of them, and /D= cannot move the installation out of Program Files;
  - the service's registration: command line, account, start type, failure actions with their
    back-off and flag, the event source;
  - the running service's events: information and warning with the event IDs of its message
    table, whose texts resolve through the registered source as Event Viewer resolves them;
  - another program cannot share the service's address and port: one that holds it bound for
    sharing (SO_REUSEADDR) keeps the service from listening there, and one that binds it beside
    the listening service is refused (which Wine, whose sockets are Linux's, refuses with or
    without the service's exclusive use: Linux never lets a second socket bind beside a
    listener);
  - a port another program holds, an address the machine does not have, or a refused flag
    gives one error event, with the system's German text and its umlauts intact, and the service
    ends with its status;
  - the service's required privileges (SeChangeNotifyPrivilege alone) and its restricted
    service SID, as the installer wrote them into the service's key;
  - an upgrade keeps the administrator's start type and arguments, puts this installation's
    program in quotes in front of them (quoted or not, a path with spaces or not, before) and
    starts the service again only where it ran;
  - /SITESERVICE=URL puts the site's service under HKLM, the service started then asks that
    site (a stand-in on loopback) with the program's query and answers its value, an upgrade
    without the option keeps the value, and /SITESERVICE= alone clears it;
  - uninstalling removes the event source with the service.

Wine prints a service's events to its debug channels (ReportEventW: the call with type and
event ID on fixme:advapi, the text on err:, warn: or trace:eventlog by type), so the service
manager is started with those channels on and its output, which the services it starts inherit,
goes to a file read here. The service runs in German (LANG=de_DE.UTF-8, the locale compiled into
the work folder, so that the machine's own stays untouched).

Prints one line per check (gwtest.report); on its own it exits 0, or 1 when a check failed or
something it needs is missing.
"""

import argparse
import contextlib
import http.server
import os
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import urllib.parse

from gwtest.locales import german_locale
from gwtest.open_meteo import InTheBackground
from gwtest.report import Checks, Missing, expect, main_guard, wait_for
from session import weather_value

SERVICE = "gradwandler-wetterdienst"
SERVICE_KEY = r"HKLM\System\CurrentControlSet\Services" "\\" + SERVICE
EVENT_SOURCE_KEY = r"HKLM\System\CurrentControlSet\Services\EventLog\Application" "\\" + SERVICE
INSTALL_DIR = r"C:\Program Files\Gradwandler"
SERVICE_EXE = INSTALL_DIR + r"\gradwandler-wetterdienst.exe"
ARGUMENTS = "--windows-service --listen 127.0.0.1 --listen ::1 --port 80"
# Where the setup stores /SITESERVICE=, and where the service reads it.
SETTINGS_KEY = r"HKLM\Software\Gradwandler\Wetterdienst"
# The program's query, as the button sends it to the service on loopback port 80.
WEATHER = "http://127.0.0.1/data/2.5/weather?lat=50.84&lon=12.86&mode=xml&units=metric&lang=de"
# System tools an installer might start by name; a copy of the planted tool under each name lies
# beside the setup.
PLANTED = ["sc.exe", "reg.exe", "net.exe", "cmd.exe", "icacls.exe", "netsh.exe", "taskkill.exe"]
EVENT_CHANNELS = "-all,fixme+advapi,err+eventlog,warn+eventlog,trace+eventlog"
INFORMATION, WARNING, ERROR = 0x0004, 0x0002, 0x0001  # EVENTLOG_*_TYPE
TYPE_NAMES = {INFORMATION: "information", WARNING: "warning", ERROR: "error"}
STARTS = {"auto": 2, "demand": 3, "disabled": 4}
SC_ACTIONS = {0: "none", 1: "restart", 2: "reboot", 3: "run"}


class Report:
    """The checks' lines go to the driver's report; a check's description is its name."""

    def __init__(self, checks):
        self.checks = checks

    @staticmethod
    def name(description):
        return re.sub(r"[^a-z0-9]+", "_", description.lower().replace("'", "")).strip("_")

    def say(self, text):
        self.checks.say(text)

    def fail(self, description, why):
        self.checks.fail(self.name(description), why)

    def check(self, description, actual, expected):
        return self.checks.run(lambda: expect(actual, expected), name=self.name(description))


def decode_wine_string(quoted):
    """The text of Wine's debugstr_w output (L"..." with \\n, \\", \\\\ and \\xxxx escapes) and
    whether Wine cut it short ("..." after the closing quote)."""
    truncated = quoted.endswith('"...')
    body = quoted[2:-4] if truncated else quoted[2:-1]
    text, i = [], 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            text.append(c)
            i += 1
        elif body[i + 1] in 'nrt"\\':
            text.append({"n": "\n", "r": "\r", "t": "\t"}.get(body[i + 1], body[i + 1]))
            i += 2
        else:
            text.append(chr(int(body[i + 1:i + 5], 16)))
            i += 5
    return "".join(text), truncated


class Event:
    def __init__(self, event_type, event_id):
        self.type, self.id = event_type, event_id
        self.channel = self.text = None
        self.truncated = False

    def __repr__(self):
        return "%s %#x %s: %r" % (TYPE_NAMES.get(self.type, hex(self.type)), self.id,
                                   self.channel, self.text)


CALL = re.compile(r"^([0-9a-f]+):fixme:advapi:ReportEventW \(([^)]*)\): stub$")
TEXT = re.compile(r'^([0-9a-f]+):(err|warn|trace):eventlog:ReportEventW (L".*)$')


def parse_events(lines):
    """The ReportEventW calls in Wine's debug output, each with the one string it carried."""
    events, pending = [], {}
    for line in lines:
        call = CALL.match(line)
        if call:
            fields = call.group(2).split(",")
            event = Event(int(fields[1], 16), int(fields[3], 16))
            events.append(event)
            pending[call.group(1)] = event
            continue
        text = TEXT.match(line)
        if text and text.group(1) in pending:
            event = pending.pop(text.group(1))
            event.channel = text.group(2)
            event.text, event.truncated = decode_wine_string(text.group(3))
    return events


def describe_events(events):
    return ", ".join(
        "%s %#x on %s" % (TYPE_NAMES.get(e.type, hex(e.type)), e.id, e.channel) for e in events
    ) or "none"


class Wine:
    def __init__(self, prefix, locale_dir, events_path, env):
        self.events_path = events_path
        self.env = dict(env, WINEPREFIX=prefix, WINEARCH="win64", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", LANG="de_DE.UTF-8",
                        LOCPATH=locale_dir)
        self.env.pop("LC_ALL", None)
        self.env.pop("LC_MESSAGES", None)

    def run(self, *argv, cwd=None):
        """Runs a Windows program to its end: (exit status, output). The output goes through a
        file: a process it starts (a desktop, a service) may keep a pipe open for good."""
        with tempfile.TemporaryFile() as out:
            status = subprocess.run(("wine",) + argv, env=self.env, cwd=cwd, stdout=out,
                                    stderr=subprocess.STDOUT, check=False).returncode
            out.seek(0)
            return status, out.read().decode("utf-8", "replace").replace("\r", "")

    def start(self, *argv, output):
        """Starts a Windows program that keeps running; its standard input is a pipe."""
        return subprocess.Popen(("wine",) + argv, env=self.env, stdin=subprocess.PIPE,
                                stdout=output, stderr=subprocess.STDOUT)

    def boot(self, init=False):
        """Starts Windows (a fresh prefix with init): the service manager, and every service it
        starts, writes its events to events_path."""
        subprocess.run(["wineserver", "-k"], env=self.env, check=False, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, check=False, stderr=subprocess.DEVNULL)
        env = dict(self.env, WINEDEBUG=EVENT_CHANNELS)
        with open(self.events_path, "ab") as log:
            status = subprocess.run(["wineboot"] + (["-i"] if init else []), env=env,
                                    stdout=subprocess.DEVNULL, stderr=log, check=False).returncode
        if status != 0:
            raise Missing("wineboot failed (%d)" % status)

    def shutdown(self):
        subprocess.run(["wineserver", "-k"], env=self.env, check=False, stderr=subprocess.DEVNULL)

    def events_offset(self):
        return os.path.getsize(self.events_path)

    def events_since(self, offset):
        with open(self.events_path, "rb") as log:
            log.seek(offset)
            return parse_events(log.read().decode("utf-8", "replace").splitlines())

    def registry(self, key, name):
        """(type, value) of a registry value, or None."""
        status, out = self.run("reg.exe", "query", key, "/v", name)
        if status != 0:
            return None
        for line in out.splitlines():
            match = re.match(r"^\s+(\S+)\s+(REG_\w+)\s*(.*)$", line)
            if match and match.group(1).lower() == name.lower():
                return match.group(2), match.group(3)
        return None

    def registry_value(self, key, name):
        found = self.registry(key, name)
        return found[1] if found else "(none)"

    def key_exists(self, key):
        return self.run("reg.exe", "query", key)[0] == 0

    def service(self):
        """(state, service exit code) from sc query, or None when there is no such service."""
        status, out = self.run("sc.exe", "query", SERVICE)
        if status != 0:
            return None
        state = re.search(r"STATE\s*:\s*\d+\s+(\w+)", out)
        code = re.search(r"SERVICE_EXIT_CODE\s*:\s*(\d+)", out)
        return (state.group(1) if state else "?", int(code.group(1)) if code else None)

    def state(self):
        found = self.service()
        return found[0] if found else "(no service)"

    def wait_for_state(self, state, seconds):
        return wait_for(lambda: self.state() == state, seconds)


def failure_actions(wine):
    """The failure actions in the service's key, decoded: SERVICE_FAILURE_ACTIONS as the service
    manager keeps it (reset period, two unused words, count, an unused word, then type and delay
    of each action)."""
    found = wine.registry(SERVICE_KEY, "FailureActions")
    if not found:
        return "(none)"
    data = bytes.fromhex(found[1])
    reset, _, _, count, _ = struct.unpack_from("<5I", data)
    actions = [struct.unpack_from("<2I", data, 20 + 8 * i) for i in range(count)]
    steps = ", ".join(
        "%s after %d ms" % (SC_ACTIONS.get(kind, kind), delay) if kind else "then none"
        for kind, delay in actions)
    return "reset after %d s: %s" % (reset, steps)


@contextlib.contextmanager
def linux_listener(address, port):
    family = socket.AF_INET6 if ":" in address else socket.AF_INET
    with socket.socket(family, socket.SOCK_STREAM) as s:
        # As web servers do: the service's connections of a moment ago may linger (TIME_WAIT).
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind((address, port))
        s.listen()
        yield


@contextlib.contextmanager
def windows_holder(wine, probe, work, address, port, option, hold):
    """A Windows program that binds address:port (and listens, unless hold-unlistened) and holds
    it until this context ends."""
    output_path = os.path.join(work, "holder.out")
    with open(output_path, "wb") as output:
        holder = wine.start(probe, "bind", address, str(port), option, hold, output=output)
    try:
        def bound():
            with open(output_path, "rb") as f:
                return f.read().decode("utf-8", "replace").strip()
        said = wait_for(bound, 60)
        if not said.startswith("bound"):
            raise Missing("the holder could not bind %s:%d: %s" % (address, port, said))
        yield
    finally:
        holder.stdin.close()
        holder.wait(timeout=60)


def malformed_request():
    """A request the service refuses as malformed, which it logs as a warning; returns the status
    line it answered."""
    try:
        with socket.create_connection(("127.0.0.1", 80), timeout=20) as s:
            s.sendall(b"GET /data/2.5/weather HTTP/1.1\r\nHost localhost\r\n\r\n")
            reply = b""
            while b"\r\n" not in reply:
                chunk = s.recv(4096)
                if not chunk:
                    break
                reply += chunk
            return reply.split(b"\r\n", 1)[0].decode("latin-1")
    except OSError as error:
        return "no answer (%s)" % error


class FakeSite(InTheBackground):
    """A site's weather service on loopback: answers the program's query with the XML the
    service writes for `celsius` at the position asked, and notes each request's target and
    Host field."""

    def __init__(self, celsius):
        self.seen = []
        seen = self.seen

        class Site(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):  # pylint: disable=invalid-name  # http.server's name
                seen.append((self.path, self.headers.get("Host")))
                query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
                lat, lon = query.get("lat", ["?"])[0], query.get("lon", ["?"])[0]
                body = ('<?xml version="1.0" encoding="UTF-8"?>\n<current>\n'
                        f'  <position lat="{lat}" lon="{lon}"/>\n'
                        f'  <temperature value="{celsius}" unit="celsius"/>\n'
                        '  <lastupdate value="2024-01-31T14:15Z"/>\n</current>\n').encode()
                self.send_response(200)
                self.send_header("Content-Type", "application/xml; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):  # pylint: disable=arguments-differ
                pass

        super().__init__(Site)


class Run:
    def __init__(self, checks, setup, build, work, env):
        self.report = Report(checks)
        self.work, self.build, self.setup, self.env = work, build, setup, env
        self.probe = os.path.join(build, "gradwandler_service_probe.exe")
        self.planted_tool = os.path.join(build, "gradwandler_planted_tool.exe")
        for f in (self.setup, self.probe, self.planted_tool):
            if not os.path.isfile(f):
                raise Missing("%s is missing (make windows-installer)" % f)
        for tool in ("wine", "wineboot", "wineserver", "localedef"):
            if shutil.which(tool) is None:
                raise Missing("%s is missing (scripts/install-deps windows)" % tool)
        os.makedirs(self.work, exist_ok=True)
        self.downloads = os.path.join(self.work, "Downloads")
        self.events = []  # every event of the service seen, for the message table's check
        self.program = SERVICE_EXE  # the service's program, wherever the setup put it

    def check(self, description, actual, expected):
        return self.report.check(description, actual, expected)

    def german_locale(self):
        """de_DE.UTF-8 compiled into the work folder (LOCPATH), so that Wine runs in German."""
        return german_locale(os.path.join(self.work, "locale"))

    def install(self, *flags):
        """Runs the setup silently from the Downloads folder, beside the planted tools, and in it
        as Explorer starts a program on a double click: CreateProcess looks for a bare name in
        the current folder before System32."""
        setup = os.path.join(self.downloads, os.path.basename(self.setup))
        status, out = self.wine.run(setup, "/S", *flags, cwd=self.downloads)
        if status != 0:
            self.report.say("the setup said (%d): %s" % (status, out.strip()[-2000:]))
        return status

    def planted_tools_that_ran(self):
        ran = sorted(f[:-len(".ran")] + ".exe" for f in os.listdir(self.downloads)
                     if f.endswith(".ran"))
        return " ".join(ran) or "none"

    def configure(self, start, command_line):
        """The administrator's change of start type and command line."""
        status, out = self.wine.run(self.probe, "configure", SERVICE, start, command_line)
        if status != 0:
            raise Missing("cannot configure the service: %s" % out.strip())

    def stop_service(self):
        if self.wine.state() != "STOPPED":
            self.wine.run("sc.exe", "stop", SERVICE)
            self.wine.wait_for_state("STOPPED", 60)

    def main(self):
        locale_dir = self.german_locale()
        prefix = os.path.join(self.work, "prefix")
        self.wine = Wine(prefix, locale_dir, os.path.join(self.work, "events.log"), self.env)
        self.report.say("making a fresh Wine prefix for the service's checks")
        self.wine.boot(init=True)
        # A new prefix's first session ends with its service manager started anew, which may
        # miss a service started just then; the checks begin with Windows started once more.
        self.wine.boot()
        try:
            for part in (self.fresh_install, self.running_service, self.start_failures,
                         self.message_table, self.upgrades, self.site_service, self.uninstall):
                # A part that cannot go on (no service to configure, say) is one failure; the
                # next part still runs.
                try:
                    part()
                except (Missing, OSError, subprocess.SubprocessError) as error:
                    self.report.fail(part.__name__, "could not go on: %s" % error)
        finally:
            self.wine.shutdown()

    def fresh_install(self):
        os.makedirs(self.downloads, exist_ok=True)
        shutil.copy(self.setup, self.downloads)
        for name in PLANTED:
            shutil.copy(self.planted_tool, os.path.join(self.downloads, name))
        self.report.say("installing from a folder with %s beside the setup, with /D="
                        % " ".join(PLANTED))
        self.install(r"/D=C:\users\Public\Gradwandler")
        self.check("planted system tools that the setup started", self.planted_tools_that_ran(),
                   "none")
        drive_c = os.path.join(self.wine.env["WINEPREFIX"], "drive_c")
        installed = os.path.isfile(os.path.join(drive_c, "Program Files", "Gradwandler",
                                                "gradwandler-wetterdienst.exe"))
        moved = os.path.exists(os.path.join(drive_c, "users", "Public", "Gradwandler"))
        self.check("installed with /D=C:\\users\\Public\\Gradwandler",
                   "Program Files: %s, the /D= folder: %s" % (
                       "yes" if installed else "no", "made" if moved else "not made"),
                   "Program Files: yes, the /D= folder: not made")
        image_path = self.wine.registry_value(SERVICE_KEY, "ImagePath")
        self.check("the service's command line", image_path, '"%s" %s' % (SERVICE_EXE, ARGUMENTS))
        # The checks of the service itself run the program wherever it went.
        self.program = image_path.split('"')[1] if image_path.startswith('"') else SERVICE_EXE
        self.check("the service's account and start type",
                   "%s, start %s" % (self.wine.registry_value(SERVICE_KEY, "ObjectName"),
                                     self.wine.registry_value(SERVICE_KEY, "Start")),
                   r"NT AUTHORITY\LocalService, start 0x2")
        # Wine's sc knows neither privs nor sidtype and its service manager keeps neither: the
        # installer wrote them into the service's key, as the manager keeps them, which is
        # where these checks read them. That Windows then starts the service with that token
        # (one privilege, write-restricted) Wine cannot show: it runs every service as the
        # same user, with one token.
        self.check("the service's required privileges and service SID type",
                   "%s, SID type %s" % (
                       self.wine.registry_value(SERVICE_KEY, "RequiredPrivileges"),
                       self.wine.registry_value(SERVICE_KEY, "ServiceSidType")),
                   "SeChangeNotifyPrivilege, SID type 0x3")
        self.check("the service's failure actions", failure_actions(self.wine),
                   "reset after 86400 s: restart after 5000 ms, restart after 60000 ms, "
                   "restart after 600000 ms, then none")
        self.check("failure actions also on an exit with an error",
                   self.wine.registry_value(SERVICE_KEY, "FailureActionsOnNonCrashFailures"), "0x1")
        self.check("the event source",
                   "%s, types %s" % (self.wine.registry_value(EVENT_SOURCE_KEY, "EventMessageFile"),
                                     self.wine.registry_value(EVENT_SOURCE_KEY, "TypesSupported")),
                   "%s, types 0x7" % SERVICE_EXE)
        self.check("the service after a fresh install",
                   "RUNNING" if self.wine.wait_for_state("RUNNING", 60) else self.wine.state(),
                   "RUNNING")

    def running_service(self):
        # Its events since it started: one for each address it listens on.
        def listening():
            return [e for e in self.wine.events_since(0) if "lauscht auf" in (e.text or "")]
        infos = wait_for(lambda: len(listening()) >= 2 and listening(), 30) or listening()
        self.check("the running service's events: listening", describe_events(infos),
                   ", ".join(["information 0x40000001 on trace"] * 2))
        offset = self.wine.events_offset()
        self.check("a malformed request's answer", malformed_request(),
                   "HTTP/1.1 400 Fehlerhafte HTTP-Anfrage")
        warned = wait_for(lambda: self.wine.events_since(offset), 30)
        self.check("the running service's events: a malformed request", describe_events(warned),
                   "warning 0x80000002 on warn")
        self.events += infos + warned
        # Windows' SO_REUSEADDR would let this bind succeed beside a listener without exclusive
        # use; Wine's sockets are Linux's, which never let a second socket bind beside a
        # listener, so under Wine this holds either way.
        for address in ("127.0.0.1", "::1"):
            status, out = self.wine.run(self.probe, "bind", address, "80", "reuse")
            self.check("another program binding %s port 80 with SO_REUSEADDR while the service "
                       "listens" % address, out.strip(), "refused 10013")

    def start_failures(self):
        self.stop_service()
        # What Wine shows of an event's text ends after some 290 characters; these come first.
        taken = ("%s ist belegt: ein anderes Programm hält diesen Port, vielleicht ein Webserver "
                 "oder HTTP.sys (IIS)")
        then = ("Der Dienst beendet sich mit Fehler 3; Windows startet ihn nach den "
                "Wiederherstellungsoptionen des Dienstes erneut")
        both = "--listen 127.0.0.1 --listen ::1 --port 80"
        cases = [
            # (what, a holder of the port, the arguments, the event's text, the exit status)
            ("a Linux web server listens on 127.0.0.1:80",
             lambda: linux_listener("127.0.0.1", 80), both, [taken % "127.0.0.1:80", then], 3),
            ("a Windows program holds port 80 on every address for exclusive use",
             lambda: windows_holder(self.wine, self.probe, self.work, "0.0.0.0", 80, "exclusive",
                                    "hold"),
             both, [taken % "127.0.0.1:80", then], 3),
            ("a Windows program holds [::1]:80 bound for sharing (SO_REUSEADDR)",
             lambda: windows_holder(self.wine, self.probe, self.work, "::1", 80, "reuse",
                                    "hold-unlistened"),
             both, [taken % "[::1]:80", then], 3),
            ("an address this machine does not have (fe80::1)", contextlib.nullcontext,
             "--listen fe80::1 --port 80",
             ["kann nicht auf [fe80::1]:80 lauschen: bind: Ungültiges Argument"], 1),
            ("a refused flag (--port 70000)", contextlib.nullcontext, "--port 70000",
             ["Kommandozeile abgewiesen: --port muss zwischen 0 und 65535 liegen"], 2),
        ]
        for what, holder, arguments, expected, status in cases:
            self.configure("demand", '"%s" --windows-service %s' % (self.program, arguments))
            with holder():
                offset = self.wine.events_offset()
                self.wine.run("sc.exe", "start", SERVICE)
                stopped = self.wine.wait_for_state("STOPPED", 60)
                if not stopped:
                    self.stop_service()
                events = self.wine.events_since(offset)
            self.events += events
            self.check("%s: the service's events" % what, describe_events(events),
                       "error 0xc0000003 on err")
            text = events[0].text if len(events) == 1 else ""
            self.check("%s: the event's text" % what,
                       " … ".join(part for part in expected if part in text) or repr(text),
                       " … ".join(expected))
            self.check("%s: the text's characters" % what,
                       "replaced" if "\ufffd" in text else "intact", "intact")
            found = self.wine.service()
            self.check("%s: the service" % what, "%s with %s" % found if found else "(no service)",
                       "STOPPED with %d" % status)

    def message_table(self):
        """What Event Viewer shows for each event ID the service used: the message file the event
        source names, its message for the ID, formatted with the event's string."""
        sample = "Prüfzeile: Größe, Maß und Übermaß"
        for event_id in sorted({e.id for e in self.events}):
            status, out = self.wine.run(self.probe, "event-text", SERVICE, "%#x" % event_id, sample)
            self.check("Event Viewer's text of event %#x" % event_id, out.strip(), sample)

    def upgrades(self):
        """The setup run again over a service an administrator changed: its start type and its
        arguments stay, its program becomes this installation's, in quotes, and it runs
        afterwards only if it ran before."""
        elsewhere = r"C:\Gradwandler-0.0\gradwandler-wetterdienst.exe"
        elsewhere_with_spaces = r"C:\Program Files (x86)\Gradwandler\gradwandler-wetterdienst.exe"
        arguments = ARGUMENTS + " --cache-time 300"
        quoted = lambda program: '"%s" %s' % (program, arguments)
        unquoted = lambda program: "%s %s" % (program, arguments)
        cases = [
            # (what, start type, command line, running before)
            ("set to start on demand, stopped", "demand", quoted(SERVICE_EXE), False),
            ("disabled", "disabled", quoted(SERVICE_EXE), False),
            ("automatic start, stopped by hand", "auto", quoted(SERVICE_EXE), False),
            ("automatic start, running", "auto", quoted(SERVICE_EXE), True),
            ("its program in an earlier installation's folder", "demand", quoted(elsewhere), False),
            # Read up to the first space, "C:\Program" would have been taken for the program.
            ("its program named without quotes, a path with spaces", "demand",
             unquoted(SERVICE_EXE), False),
            ("its program without quotes, in another folder with spaces", "demand",
             unquoted(elsewhere_with_spaces), False),
            ("its program without quotes, in another folder", "demand", unquoted(elsewhere),
             False),
            ("its program without quotes and no arguments", "demand", SERVICE_EXE, False),
        ]
        for what, start, command_line, running in cases:
            self.stop_service()
            self.configure(start, command_line)
            if running:
                self.wine.run("sc.exe", "start", SERVICE)
                self.wine.wait_for_state("RUNNING", 60)
            self.install()
            if running:
                self.wine.wait_for_state("RUNNING", 60)
            kept = arguments if command_line != SERVICE_EXE else ""
            # The setup has ended: a service it was to leave stopped is stopped now.
            self.check("upgrade of a service %s: start type, command line, state" % what,
                       "start %s, %s, %s" % (self.wine.registry_value(SERVICE_KEY, "Start"),
                                             self.wine.registry_value(SERVICE_KEY, "ImagePath"),
                                             self.wine.state()),
                       'start %#x, %s, %s' % (STARTS[start],
                                              ('"%s" %s' % (SERVICE_EXE, kept)).rstrip(),
                                              "RUNNING" if running else "STOPPED"))
        self.check("planted system tools that the upgrades started", self.planted_tools_that_ran(),
                   "none")
        self.check("after the upgrades: the required privileges and service SID type",
                   "%s, SID type %s" % (
                       self.wine.registry_value(SERVICE_KEY, "RequiredPrivileges"),
                       self.wine.registry_value(SERVICE_KEY, "ServiceSidType")),
                   "SeChangeNotifyPrivilege, SID type 0x3")

    def site_service(self):
        """/SITESERVICE=URL on a silent install, as software distribution gives it: the site's
        service in the registry, read by the service at its start; an upgrade without the
        option keeps it."""
        with FakeSite("4.25") as site:
            self.stop_service()
            # The upgrade keeps the service's arguments: the installed ones, not the refused flag
            # that the start failures left.
            self.configure("auto", '"%s" %s' % (SERVICE_EXE, ARGUMENTS))
            self.install("/SITESERVICE=" + site.url)
            self.check("/SITESERVICE=URL in the registry",
                       self.wine.registry_value(SETTINGS_KEY, "SiteService"), site.url)
            self.wine.run("sc.exe", "start", SERVICE)
            self.wine.wait_for_state("RUNNING", 60)
            wait_for(lambda: weather_value(WEATHER) == "4.25", 30, 0.2)
            self.check("the service's answer, from the site that /SITESERVICE= named",
                       weather_value(WEATHER), "4.25")
            self.check("what the site was asked, and under which host",
                       site.seen[:1], [(WEATHER[len("http://127.0.0.1"):],
                                        site.url[len("http://"):])])
            self.stop_service()
            self.install()
            self.check("an upgrade without /SITESERVICE= keeps the site's service",
                       self.wine.registry_value(SETTINGS_KEY, "SiteService"), site.url)
            self.install("/SITESERVICE=")
            self.check("/SITESERVICE= with nothing after it clears the site's service",
                       self.wine.registry_value(SETTINGS_KEY, "SiteService"), "")

    def uninstall(self):
        self.stop_service()
        drive_c = os.path.join(self.wine.env["WINEPREFIX"], "drive_c")
        install_dir = os.path.join(drive_c, "Program Files", "Gradwandler")
        # The uninstaller copies itself away and returns at once.
        self.wine.run(INSTALL_DIR + r"\uninstall.exe", "/S")
        wait_for(lambda: not os.path.exists(install_dir), 60)
        self.check("after uninstalling: the service, the event source",
                   "service %s, event source %s" % (
                       "present" if self.wine.service() else "gone",
                       "present" if self.wine.key_exists(EVENT_SOURCE_KEY) else "gone"),
                   "service gone, event source gone")


def run_checks(checks, setup, build, work, env):
    """The checks, reported to `checks`, Wine on the X screen of `env`."""
    Run(checks, setup, build, work, env).main()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--setup", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    checks = Checks("windows-test")
    run_checks(checks, args.setup, args.build, args.work, os.environ)
    return checks.finish()


if __name__ == "__main__":
    main_guard("windows-test", main)
