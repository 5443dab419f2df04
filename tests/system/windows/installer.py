# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""6. The installer's round trip in a fresh Wine prefix: installing, the service, the installed
program, strangers on port 80, uninstalling."""

import contextlib
import os
import re
import select
import socket
import threading
import time

from gwtest import clipboard
from gwtest.open_meteo import FakeOpenMeteo
from gwtest.report import Missing, expect, wait_for
from gwtest.wine import Wine

from session import (FILLS, INSTALLED, SERVICE, SERVICE_ARGUMENTS, SERVICE_KEY, SERVICE_MISSING,
                     UNINSTALL_KEY, WHITE, WINDOW_SECONDS, listening_on_80, non_empty,
                     weather_value)


def check(run):
    # A fresh prefix, as a new machine: nothing of the earlier steps' prefix may help.
    run.wine = wine = Wine(os.path.join(run.work, "installer-prefix"), run.desktop.env)
    run.say("making a fresh Wine prefix for the installer")
    wine.make_prefix(os.path.join(run.work, "wineboot-installer.log"))
    wine.keep_server()
    drive_c = os.path.join(wine.prefix, "drive_c")
    install_dir = os.path.join(drive_c, "Program Files", "Gradwandler")
    shortcut = os.path.join(drive_c, "ProgramData", "Microsoft", "Windows", "Start Menu",
                            "Programs", "Gradwandler.lnk")
    version = re.sub(r"^gradwandler-|-setup\.exe$", "", os.path.basename(run.setup))

    def state():
        status, out = wine.run("sc.exe", "query", SERVICE)
        found = re.search(r"STATE\s*:\s*\d+\s+(\w+)", out)
        return found.group(1) if status == 0 and found else ""

    def state_is(expected, seconds):
        return wait_for(lambda: state() == expected, seconds, 0.2)

    run.say("installing %s silently (%d KiB)" % (os.path.basename(run.setup),
                                                 os.path.getsize(run.setup) // 1024))

    def silent_install():
        status, out = wine.run(run.setup, "/S")
        return expect(status, 0, "exit %d" % status if status else "exit 0")

    def installed_files_missing():
        missing = [f for f in ("gradwandler.exe", "gradwandler-wetterdienst.exe",
                               "uninstall.exe", "README.md",
                               "licences/Gradwandler-GPL-3.0-or-later.txt",
                               "licences/README.txt", "licences/Boost-LICENSE_1_0.txt")
                   if not non_empty(os.path.join(install_dir, f))]
        return expect(" ".join(missing) or "none", "none")

    def start_menu_shortcut():
        return expect("present" if non_empty(shortcut) else "missing", "present")

    def uninstall_entry():
        value = lambda name: wine.registry_value(UNINSTALL_KEY, name)
        return expect(f"{value('DisplayName')} {value('DisplayVersion')}, {value('Publisher')}",
                      f"Gradwandler {version}, The Gradwandler developers")

    def uninstall_entrys_icon():
        return expect(wine.registry_value(UNINSTALL_KEY, "DisplayIcon"),
                      INSTALLED + r"\gradwandler.exe,0")

    def uninstall_entrys_quiet_uninstall():
        return expect(wine.registry_value(UNINSTALL_KEY, "QuietUninstallString"),
                      f'"{INSTALLED}\\uninstall.exe" /S')

    def uninstall_entrys_size_is_the_installed_size():
        size_kb = int(wine.registry_value(UNINSTALL_KEY, "EstimatedSize") or "0", 0)
        on_disk = sum(os.path.getsize(os.path.join(d, f))
                      for d, _, files in os.walk(install_dir) for f in files)
        return expect(f"{size_kb // 1024} MiB", f"{on_disk // 1024 // 1024} MiB")

    for check in (silent_install, installed_files_missing, start_menu_shortcut,
                  uninstall_entry, uninstall_entrys_icon, uninstall_entrys_quiet_uninstall,
                  uninstall_entrys_size_is_the_installed_size):
        run.check(check)

    with FakeOpenMeteo("12.5") as upstream:
        # The installer starts the service at once; Wine's service manager does not always
        # carry that out (it may be restarting itself just then), so what it shows is told,
        # not checked. An administrator then points the service at the stand-in (its
        # command line in the registry: Wine's `sc config` cannot change it) and Windows
        # starts again, which must bring the service up with it: it starts automatically.
        state_is("RUNNING", 10)
        run.say(f"the service right after installing: {state() or '(none)'}")

        def the_services_command_line():
            return expect(wine.registry_value(SERVICE_KEY, "ImagePath"),
                          f'"{INSTALLED}\\gradwandler-wetterdienst.exe" {SERVICE_ARGUMENTS}')

        def the_services_account():
            return expect(wine.registry_value(SERVICE_KEY, "ObjectName"),
                          r"NT AUTHORITY\LocalService")

        run.check(the_services_command_line)
        run.check(the_services_account)
        wine.run("reg.exe", "add", SERVICE_KEY, "/v", "ImagePath", "/t", "REG_EXPAND_SZ",
                 "/f", "/d", f'"{INSTALLED}\\gradwandler-wetterdienst.exe" '
                 f"{SERVICE_ARGUMENTS} --upstream {upstream.url}")
        wine.kill()
        wine.server("-w")
        wine.boot(log=os.path.join(run.work, "wineboot-restart.log"))
        wine.keep_server()

        def the_service_after_a_start_of_windows():
            state_is("RUNNING", 30)
            return expect(state(), "RUNNING")

        def the_service_listens_on():
            wait_for(listening_on_80, 30)
            return expect(listening_on_80(), "127.0.0.1:80 [::1]:80")

        def the_services_answer_from_the_stand_in():
            wait_for(lambda: weather_value() == "12.5", 30, 0.2)
            return expect(weather_value(), "12.5")

        def the_service_stopped_and_started():
            wine.run("sc.exe", "stop", SERVICE)
            state_is("STOPPED", 15)
            stopped = state()
            wine.run("sc.exe", "start", SERVICE)
            state_is("RUNNING", 30)
            return expect(f"{stopped} {state()}", "STOPPED RUNNING")

        for check in (the_service_after_a_start_of_windows, the_service_listens_on,
                      the_services_answer_from_the_stand_in,
                      the_service_stopped_and_started):
            run.check(check)
        installed_program(run, shortcut, upstream)

    # The program is closed first, as a user would before uninstalling it (taskkill without
    # /F asks its window to close).
    wine.run("taskkill.exe", "/IM", "gradwandler.exe")
    wait_for(lambda: not run.desktop.windows(), 10)
    # The uninstaller copies itself away and returns at once; wait for its work.
    wine.run(os.path.join(install_dir, "uninstall.exe"), "/S")
    wait_for(lambda: not os.path.exists(install_dir), 60)

    def gone(present):
        return "present" if present else "gone"

    def installation_folder_after_uninstalling():
        return expect(gone(os.path.exists(install_dir)), "gone")

    def start_menu_shortcut_after_uninstalling():
        return expect(gone(os.path.exists(shortcut)), "gone")

    def uninstall_entry_after_uninstalling():
        return expect(gone(wine.key_exists(UNINSTALL_KEY)), "gone")

    def service_after_uninstalling():
        return expect(gone(wine.run("sc.exe", "query", SERVICE)[0] == 0), "gone")

    def service_key_after_uninstalling():
        return expect(gone(wine.key_exists(SERVICE_KEY)), "gone")

    def port_80_after_uninstalling():
        wait_for(lambda: not listening_on_80(), 10)
        return expect(listening_on_80(), "", listening_on_80() or "free")

    for check in (installation_folder_after_uninstalling,
                  start_menu_shortcut_after_uninstalling, uninstall_entry_after_uninstalling,
                  service_after_uninstalling, service_key_after_uninstalling,
                  port_80_after_uninstalling):
        run.check(check)
    wine.kill()


def installed_program(run, shortcut, upstream):
    """The installed program, started through its shortcut, asks the installed service, and
    nobody else on localhost:80."""
    run.wine.run("start", "/unix", shortcut)
    window = run.desktop.find_window(WINDOW_SECONDS)
    if window is None:
        run.checks.fail("the_installed_programs_window", "did not appear")
        return
    run.origin = run.desktop.geometry(window)[:2]
    gauges = run.layout.gauges
    # The columns stand at 30 °C, above the 20 °C row; 12.5 °C (12) leaves it white.
    level = gauges[0].column(20)

    def the_installed_programs_column_at_30():
        seen = run.wait_colours([level], [FILLS[0]])
        return expect(seen, [FILLS[0]], " ".join(seen))

    def the_gauges_after_button1():
        clicked = time.monotonic()
        run.click(run.layout.center("query_button"))
        run.wait_colours([level], [WHITE], 30)
        run.say("click to value: %d ms" % ((time.monotonic() - clicked) * 1000))
        points = [gauges[0].fill(12), gauges[0].bore(12), gauges[1].fill(12),
                  gauges[2].fill(12)]
        seen = run.colours(*points)
        return expect(seen, [FILLS[0], WHITE, FILLS[1], FILLS[2]], " ".join(seen))

    run.check(the_installed_programs_column_at_30)
    run.check(the_gauges_after_button1,
              name="the_gauges_after_button1_12_5_from_the_fake_open_meteo_via_the_service")
    strangers_on_port_80(run, window, upstream)
    for pid in os.listdir("/proc"):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if b"gradwandler-wetterdienst.exe" not in f.read():
                    continue
            with open(f"/proc/{pid}/status", encoding="utf-8") as f:
                rss = re.search(r"^VmRSS:\s*(.*)$", f.read(), re.M)
            if rss:
                run.say(f"the service's resident memory under Wine: {rss.group(1)}")
                break
        except (OSError, ValueError):
            continue


def strangers_on_port_80(run, window, upstream):
    """Port 80 is no privileged port on Windows: while the service does not listen, anybody
    may. The program then sends its query to nobody: its button shows the connection error
    box, and the listener receives not one byte. The listeners: a Linux program, and the
    installed service's own executable started by a user with an upstream of its own (the
    same image as the service's; what tells it apart is that the service manager does not
    know its process)."""
    wine = run.wine
    wine.run("sc.exe", "stop", SERVICE)
    if not wait_for(lambda: run.service_state() == "STOPPED", 30, 0.2):
        run.checks.fail("strangers_on_port_80", "the service does not stop")
        return
    by_hand = INSTALLED + r"\gradwandler-wetterdienst.exe"
    asked_before = len(upstream.requests)

    @contextlib.contextmanager
    def the_service_started_by_a_user():
        log = os.path.join(run.work, "by-hand.log")
        process = wine.start(by_hand, "--listen", "127.0.0.1", "--listen", "::1", "--port",
                             "80", "--upstream", upstream.url, log=log)
        try:
            if not wait_for(lambda: listening_on_80() == "127.0.0.1:80 [::1]:80", 30, 0.2):
                raise Missing("the service's executable, started by hand, does not listen")
            yield lambda: "upstream asked %d times" % (len(upstream.requests) - asked_before)
        finally:
            wine.run("taskkill.exe", "/F", "/IM", "gradwandler-wetterdienst.exe")
            process.wait(timeout=60)
            wait_for(lambda: not listening_on_80(), 30, 0.2)

    @contextlib.contextmanager
    def a_linux_program():
        with Stranger("127.0.0.1", 80) as stranger:
            yield stranger.told

    cases = [
        ("a_linux_program_on_127_0_0_1_80", a_linux_program, "1 connection, 0 bytes"),
        ("the_services_executable_started_by_a_user", the_service_started_by_a_user,
         "upstream asked 0 times"),
    ]
    for name, stranger, nothing in cases:
        with stranger() as told:
            box = error_box_after_button1(run, window)
            received = told()
        # The box wraps a long message; its words are what counts.
        run.check(lambda: expect(" ".join(box.split()), SERVICE_MISSING),
                  name=f"{name}_the_programs_error_box")
        run.check(lambda: expect(received, nothing), name=f"{name}_what_it_received")
    wine.run("sc.exe", "start", SERVICE)
    wait_for(lambda: run.service_state() == "RUNNING", 30, 0.2)


def error_box_after_button1(run, window):
    """The text of the box that a click on Button1 brings (Ctrl+C copies a message box's
    text on Windows), closed again; or what came instead."""
    run.click(run.layout.center("query_button"))
    box = run.desktop.find_window(30, exclude=(window,))
    if box is None:
        return "no box"
    text = clipboard.copied_after(run.desktop.env, lambda: run.desktop.key("ctrl+c"))
    run.desktop.key("Return")
    wait_for(lambda: box not in run.desktop.windows(), 10)
    # Title, text (wrapped over lines of its own where long), buttons, each between lines
    # of dashes.
    blocks, block = [], []
    for line in text.replace("\r", "").splitlines() + ["---"]:
        if line.startswith("---"):
            if any(part.strip() for part in block):
                blocks.append("\n".join(part for part in block if part.strip()))
            block = []
        else:
            block.append(line)
    return blocks[1] if len(blocks) >= 2 else text


class Stranger:
    """A Linux program listening on ADDRESS:PORT that takes every connection and counts what it
    receives, until the context ends."""

    def __init__(self, address, port):
        self.socket = socket.socket(socket.AF_INET6 if ":" in address else socket.AF_INET)
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.socket.bind((address, port))
        self.socket.listen()
        self.connections = self.bytes = 0
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.serve, daemon=True)

    def serve(self):
        while not self.stop.is_set():
            if not select.select([self.socket], [], [], 0.1)[0]:
                continue
            connection, _ = self.socket.accept()
            self.connections += 1
            with connection:
                while not self.stop.is_set():
                    if not select.select([connection], [], [], 0.1)[0]:
                        continue
                    data = connection.recv(4096)
                    if not data:
                        break
                    self.bytes += len(data)

    def told(self):
        return "%d connection%s, %d bytes" % (self.connections,
                                              "" if self.connections == 1 else "s", self.bytes)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join(timeout=10)
        self.socket.close()
