# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The installed program and its weather service, started inside package-test's Debian root.

Usage (inside the root, in a network and process namespace of its own, loopback up):
  python3 /root/drivers/start.py LAYOUT.json PACKAGES_FILE WINDOW_SECONDS

Starts a fake Open-Meteo and the weather service the way its socket unit does
(systemd-socket-activate on the unit's addresses, the flags from
/etc/default/gradwandler-wetterdienst), then Xvfb and /usr/bin/gradwandler. Checks that the
window comes up at the client size of LAYOUT.json (the layout tool's output for this build),
that every library the program loaded comes from a package in PACKAGES_FILE (those installed
with the program, before the test tools), that a click on Button1 brings the fetched temperature
into all three gauges, and that without the service the click gives the error box and the
program goes on. Where to click and which pixels to read comes from LAYOUT.json; the window has
no frame (no window manager), so its coordinates are the client area's.
Prints one line per check; exits 0, or 1 when a check failed or something is
missing (gwtest.report).
"""

import json
import re
import shlex
import subprocess
import sys
import time

from gwtest.desktop import Desktop, wait_for_program_window
from gwtest.layout import Layout
from gwtest.netns import wait_until_listening
from gwtest.open_meteo import FakeOpenMeteo
from gwtest.pixels import XlibWindow, wait_for_colours
from gwtest.report import Checks, Failed, Missing, expect, main_guard, wait_for

NAME = "start-test"
SOCKET_UNIT = "/lib/systemd/system/gradwandler-wetterdienst.socket"
SERVICE_UNIT = "/lib/systemd/system/gradwandler-wetterdienst.service"
DEFAULTS = "/etc/default/gradwandler-wetterdienst"
FILLS = ["#ff0000", "#ffff00", "#008000"]
WHITE = "#ffffff"
# The program's position, as it asks Open-Meteo through the service.
ASKED = "latitude=50.83&longitude=12.85&current=temperature_2m"


def start_service(upstream):
    """The service as its socket unit starts it; returns the process and the addresses."""
    # An administrator's way of giving the service flags.
    options = f"--upstream {upstream.url}"
    with open(DEFAULTS, "w", encoding="utf-8") as f:
        f.write(f'WETTERDIENST_OPTIONS="{options}"\n')
    with open(SOCKET_UNIT, encoding="utf-8") as f:
        addresses = re.findall(r"^ListenStream=(\S+)$", f.read(), re.M)
    if not addresses:
        raise Missing(f"{SOCKET_UNIT} names no ListenStream")
    with open(SERVICE_UNIT, encoding="utf-8") as f:
        exec_start = re.search(r"^ExecStart=(.*)$", f.read(), re.M)
    if not exec_start:
        raise Missing(f"{SERVICE_UNIT} has no ExecStart")
    # Like systemd, the command line splits $WETTERDIENST_OPTIONS at blanks.
    command = shlex.split(exec_start.group(1).replace("${WETTERDIENST_OPTIONS}", options)
                          .replace("$WETTERDIENST_OPTIONS", options))
    listen = [a for address in addresses for a in ("-l", address)]
    log = open("/root/service.log", "wb")  # pylint: disable=consider-using-with
    process = subprocess.Popen(["systemd-socket-activate", *listen, *command],
                               stdin=subprocess.DEVNULL, stdout=log, stderr=log)
    return process, addresses


def loaded_libraries(pid):
    with open(f"/proc/{pid}/maps", encoding="utf-8") as f:
        return sorted({line.split()[5] for line in f
                       if len(line.split()) >= 6 and re.search(r"\.so(\.|$)", line.split()[5])})


def owners(libraries):
    """The package of each library, by dpkg's record; dpkg records some under /lib, which is a
    link to /usr/lib, so both spellings are asked."""
    spellings = {lib: {lib, re.sub(r"^/usr/lib/", "/lib/", lib)} for lib in libraries}
    asked = sorted(set().union(*spellings.values()))
    out = subprocess.run(["dpkg-query", "-S", *asked], capture_output=True, text=True,
                         check=False).stdout
    owner_of = {}
    for line in out.splitlines():
        package, _, path = line.partition(": ")
        owner_of[path] = re.split(r"[:,]", package)[0]
    return {lib: next((owner_of[s] for s in spellings[lib] if s in owner_of), None)
            for lib in libraries}


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    layout_path, packages_path, window_seconds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(layout_path, encoding="utf-8") as f:
        layout = Layout(json.load(f))
    with open(packages_path, encoding="utf-8") as f:
        with_program = set(f.read().split())
    checks = Checks(NAME)
    gauges = layout.gauges
    with FakeOpenMeteo("12.5") as upstream:
        service, addresses = start_service(upstream)
        try:
            checks.run(lambda: expect(wait_until_listening(80, 10), True,
                                      " ".join(addresses)), name="the_services_socket_listens")
            with Desktop("1280x1024", work="/root/desktop") as desktop:
                log = "/root/gradwandler.log"
                with open(log, "wb") as out:
                    program = subprocess.Popen(["/usr/bin/gradwandler"], env=desktop.env,
                                               stdin=subprocess.DEVNULL, stdout=out, stderr=out)
                try:
                    window = wait_for_program_window(desktop, program, window_seconds, log)
                    run(checks, desktop, layout, gauges, window, program, with_program,
                        upstream, service)
                finally:
                    program.kill()
                    program.wait()
        finally:
            if service.poll() is None:
                service.kill()
                service.wait()
    return checks.finish()


def run(checks, desktop, layout, gauges, window, program, with_program, upstream, service):
    # pylint: disable=too-many-arguments,too-many-locals
    pixels = XlibWindow(window, desktop.env["DISPLAY"])

    def click(point):
        desktop.run("xdotool", "mousemove", "--window", str(window), str(point[0]),
                    str(point[1]), "click", "1")

    def window_size():
        _, _, width, height = desktop.geometry(window)
        return expect(f"{width}x{height}", "%dx%d" % layout.client)

    def loaded_libraries_come_from_the_packages_dependencies():
        libraries = loaded_libraries(program.pid)
        foreign = [f"{lib} ({pkg or 'no package'})" for lib, pkg in owners(libraries).items()
                   if pkg not in with_program]
        if foreign:
            raise Failed("loaded from packages it does not depend on: " + ", ".join(foreign))
        return f"all {len(libraries)} loaded libraries"

    # At 30 °C the columns stand above the 20 °C row; 12.5 °C (12, half to even) leaves it white.
    at_20 = [g.column(20) for g in gauges]
    at_12 = [g.fill(12) for g in gauges]
    above_12 = [g.bore(12) for g in gauges]

    def the_columns_at_30():
        seen = wait_for_colours(pixels, at_20, FILLS, 20)
        return expect(seen, FILLS, " ".join(seen))

    def button1_brings_12_5_as_12_into_the_gauges():
        clicked = time.monotonic()
        click(layout.center("query_button"))
        seen = wait_for_colours(pixels, at_20, [WHITE] * 3, 30)
        elapsed = (time.monotonic() - clicked) * 1000
        if seen != [WHITE] * 3:
            raise Failed(f"the 20 °C row shows {' '.join(seen)}, not the white bores of 12 °C")
        below, above = pixels.colours(at_12), pixels.colours(above_12)
        expect(below + above, FILLS + [WHITE] * 3, " ".join(below + above))
        return f"within {elapsed:.0f} ms"

    def the_fake_open_meteo_was_asked_for_the_position():
        asked = [r for r in upstream.requests if r.endswith(ASKED)]
        return expect(bool(asked), True, ", ".join(upstream.requests) or "nothing asked")

    def without_the_service_the_error_box():
        service.kill()
        service.wait()
        before = pixels.colours(at_20 + at_12)
        click(layout.center("query_button"))
        box = desktop.find_window(30, exclude=(window,))
        if box is None:
            raise Failed("no error box after a click without the service")
        desktop.run("xdotool", "windowfocus", "--sync", str(box))
        desktop.key("Return")
        if not wait_for(lambda: box not in desktop.windows(), 10):
            raise Failed("the error box did not close on Enter")
        if program.poll() is not None:
            raise Failed("gradwandler ended after the error box")
        after = pixels.colours(at_20 + at_12)
        expect(after, before, "gauges changed: " + " ".join(after))
        return "values and gauges stayed, the program went on"

    for check in (window_size, loaded_libraries_come_from_the_packages_dependencies,
                  the_columns_at_30, button1_brings_12_5_as_12_into_the_gauges,
                  the_fake_open_meteo_was_asked_for_the_position,
                  without_the_service_the_error_box):
        checks.run(check)


if __name__ == "__main__":
    main_guard(NAME, main)
