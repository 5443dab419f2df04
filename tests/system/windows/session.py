# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""What the Windows test's steps share: the run's state and its helpers, the colours and names
they expect."""

import glob
import os
import re
import subprocess
import tempfile
import urllib.request

from gwtest import clipboard
from gwtest.desktop import require
from gwtest.layout import Layout, at, dotted_runs, is_dotted
from gwtest.pixels import wait_for_colours
from gwtest.report import Checks, Failed, Missing, wait_for
from gwtest.wine import Wine, wait_for_probe

NAME = "windows-test"
WINDOW_SECONDS = 30
PAINT_SECONDS = 20
BLUE, WHITE, BLACK, CARD = "#0000ff", "#ffffff", "#000000", "#d6ffbd"
FILLS = ["#ff0000", "#ffff00", "#008000"]  # the Celsius, middle and kelvin columns
PANEL, FIELD = "#f0f0f0", "#ffffff"
SERVICE = "gradwandler-wetterdienst"
# The program's box when its own service is not what listens on localhost:80.
SERVICE_MISSING = ("Der Wetterdienst gradwandler-wetterdienst läuft nicht (keine Verbindung zu "
                   "localhost). Der Gradwandler-Installer richtet ihn ein; ist er installiert, "
                   "den Dienst „Gradwandler-Wetterdienst“ in der Diensteverwaltung starten.")
SERVICE_KEY = r"HKLM\System\CurrentControlSet\Services" "\\" + SERVICE
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Gradwandler"
INSTALLED = r"C:\Program Files\Gradwandler"
SERVICE_ARGUMENTS = "--windows-service --listen 127.0.0.1 --listen ::1 --port 80"
# The program's request for its position, as the service receives it from the button.
WEATHER = "http://127.0.0.1/data/2.5/weather?lat=50.84&lon=12.86&mode=xml&units=metric"


class Run:
    """What the steps share: the two builds, the checks' report, the desktop, Wine and the
    screenshot tool once the run has them, and where the program's client area is."""

    def __init__(self, windows_build, linux_build):
        self.win, self.linux = windows_build, linux_build
        self.exe = os.path.join(self.win, "gradwandler.exe")
        self.service_exe = os.path.join(self.win, "gradwandler-wetterdienst.exe")
        self.probe_exe = os.path.join(self.win, "gradwandler_window_probe.exe")
        self.shooter_tool = os.path.join(self.linux, "gradwandler_screenshot")
        self.layout_tool = os.path.join(self.linux, "gradwandler_layout")
        require("Xvfb", "xdotool", "xclip", "xwininfo", "wine", "wineserver", "wrestool",
                "icotool", "ss", "localedef", "x86_64-w64-mingw32-objdump", self.shooter_tool,
                self.layout_tool)
        for f in (self.exe, self.service_exe, self.probe_exe,
                  os.path.join(self.win, "gradwandler_service_probe.exe"),
                  os.path.join(self.win, "gradwandler_planted_tool.exe")):
            if not os.path.isfile(f):
                raise Missing(f"{f} is missing (make windows)")
        setups = glob.glob(os.path.join(self.win, "gradwandler-*-setup.exe"))
        if len(setups) != 1:
            raise Missing(f"no installer in {self.win} (make windows-installer)")
        self.setup = setups[0]
        self.checks = Checks(NAME)
        self.work = tempfile.mkdtemp(prefix="windows-test-")
        self.layout = Layout.load(self.layout_tool)
        self.desktop = self.wine = self.shooter = None
        self.origin = (0, 0)  # the client area's top-left corner on the screen

    def say(self, text):
        self.checks.say(text)

    def check(self, function, *args, name=None):
        return self.checks.run(function, *args, name=name)

    def colours(self, *points, layout_origin=None):
        origin = layout_origin or self.origin
        return self.shooter.colours([at(origin, p) for p in points])

    def wait_colours(self, points, expected, seconds=PAINT_SECONDS):
        return wait_for_colours(self.shooter, [at(self.origin, p) for p in points], expected,
                                seconds)

    def click(self, point, button=1):
        self.desktop.click(at(self.origin, point), button)

    def field(self, control, layout=None):
        """The text of the field of that id, through the clipboard."""
        return clipboard.field_text(self.desktop, at(self.origin, (layout or self.layout)
                                                     .center(control)))

    def start_program(self, exe=None):
        """Starts the program and waits for its window, whose client area is then at
        self.origin; returns the window's size."""
        log = os.path.join(self.work, "program.log")
        process = self.wine.start(exe or self.exe, log=log)
        window = self.desktop.find_window(WINDOW_SECONDS)
        if window is None:
            process.kill()
            with open(log, encoding="utf-8", errors="replace") as f:
                raise Missing(f"no window of {exe or self.exe}:\n{f.read()[-3000:]}")
        left, top, width, height = self.desktop.geometry(window)
        self.origin = (left, top)
        return width, height

    def stop_program(self):
        self.wine.kill()
        wait_for(lambda: not self.desktop.windows(), 30)

    def painted(self, layout=None, celsius=30):
        """Waits until the gauges show `celsius`: the pictures and the three fills."""
        layout = layout or self.layout
        points = [g.card_point() for g in layout.gauges] + [g.fill(celsius)
                                                            for g in layout.gauges]
        return self.wait_colours(points, [CARD] * 3 + FILLS)

    def unmanaged_prefix(self):
        """Wine leaves maximising and minimising to an X window manager when one runs (keeping a
        window without sizing border at its size) and cannot do either without one. Told to
        manage its windows itself (its X11 driver's Managed=N), it does both as Windows does,
        drawing the frames itself; a prefix of its own keeps the checks above on Wine's
        ordinary set-up."""
        wine = Wine(os.path.join(os.path.abspath(self.win), "wine-prefix-unmanaged"),
                    self.desktop.env)
        wine.keep_server()
        if wine.make_prefix(os.path.join(self.work, "wineboot-unmanaged.log")):
            self.say(f"made the Wine prefix {wine.prefix}")
            wine.run("reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/d", "N",
                     "/f")
            # The new prefix on disk, its server ended cleanly: waiting for the server to end by
            # itself could last for ever, its device processes sometimes never leaving.
            wine.kill()
            wine.keep_server()
        return wine

    def start_requested(self, how):
        """Starts the program as `start /max` or `start /min` asks; waits until Windows knows
        its window and returns its facts."""
        self.wine.run("start", f"/{how}", "/unix", os.path.abspath(self.exe))
        facts = wait_for_probe(self.wine, self.probe_exe, WINDOW_SECONDS)
        if facts is None:
            raise Missing(f"no window after start /{how}")
        self.origin = facts.client[:2]
        return facts

    def service_state(self):
        status, out = self.wine.run("sc.exe", "query", SERVICE)
        found = re.search(r"STATE\s*:\s*\d+\s+(\w+)", out)
        return found.group(1) if status == 0 and found else ""


def listening_on_80():
    out = subprocess.run(["ss", "-Hltn", "sport = :80"], capture_output=True, text=True,
                         check=False).stdout
    return " ".join(sorted(line.split()[3] for line in out.splitlines() if line.strip()))


def weather_value(url=WEATHER):
    """The temperature in the service's answer to the query at url, or what went wrong."""
    try:
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with opener.open(url, timeout=20) as reply:
            text = reply.read().decode("utf-8", "replace")
    except OSError as error:
        return str(error)
    found = re.search(r'<temperature value="([^"]*)"', text)
    return found.group(1) if found else text.splitlines()[0] if text else "(empty)"


def non_empty(path):
    return os.path.isfile(path) and os.path.getsize(path) > 0


def dotted_lines(run, layout):
    """The two dotted lines, at 100 and at 0 °C, in the gaps beside the pictures."""
    seen = [run.colours(*points) for points in dotted_runs(layout)]
    shown = "; ".join(" ".join(c) for c in seen)
    if not all(is_dotted(c, BLUE, WHITE) for c in seen):
        raise Failed(f"{shown}, expected blue and white alternating")
    return shown
