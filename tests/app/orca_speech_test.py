#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Usage: orca_speech_test.py GRADWANDLER LAYOUT_TOOL

The window as a blind user hears it: the real program under a real screen reader, Orca, on an
Xvfb desktop with openbox, a D-Bus session and accessibility bus of the test's own, German
locale, and speech-dispatcher of its own speaking into a null output module (libao's null driver)
that writes down what it was given. Orca writes every utterance into its debug log ("SPEECH
OUTPUT: '...'"); the test drives the window with xdotool and reads back what Orca said at each
step: the scale list's name and its text read once, the user-scale fields tied to "Eigene
Einheit", each field's value once and whole with the linked values after it, a step with Up and a
typed value heard as the new value and then as what it gave the other fields, once, a click on an
arrow as well, no field left "nicht mehr ausgewählt", the gauges' name kept current; and that
the speech reached speech-dispatcher.

Orca refuses to start beside another Orca of the same user; it runs in a process namespace of its
own where unshare allows one. Exits 77 (skipped) when Orca or speech-dispatcher is not installed
(scripts/install-deps test installs them). Waits for lines in the log, never for fixed times.
With GW_ORCA_LOG set, Orca's whole debug log is written there at the end, for a look at which
reports made Orca say what.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

from gwtest.desktop import Desktop, require
from gwtest.layout import Layout, at
from gwtest.locales import GERMAN, german_locale
from gwtest.processes import end
from gwtest.report import FAILED, SKIPPED, Failed, Missing, Steps, wait_for

# Orca's start (Python, GTK, the accessibility bus) takes seconds, more on a loaded machine; a
# step's speech comes within a fraction of a second when idle. Eleven steps and the start fit the
# ctest time-out (tests/app/CMakeLists.txt).
START_SECONDS = 60
STEP_SECONDS = 15
# "SPEECH OUTPUT: 'text'" and the voice after it, alone or in a list.
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)' ?(?:[{\[].*)?$", re.M)

# speech-dispatcher's one output module: its generic module with a command that makes no sound
# and only writes down what it was given to say, one line each.
# The module still opens an audio output: libao's, whose driver (~/.libao) is the null one.
SPEECHD_CONF = """\
AddModule "stumm" "sd_generic" "stumm.conf"
DefaultModule stumm
AudioOutputMethod "libao"
LogLevel 3
"""
NULL_MODULE_CONF = """\
GenericExecuteSynth "printf '%s\\\\n' \\'$DATA\\' >> {transcript}"
GenericLanguage "de" "de" "utf-8"
AddVoice "de" "MALE1" "de"
"""


def decoded(line):
    try:
        return line.decode("utf-8")
    except UnicodeDecodeError:
        return line.decode("latin-1")


class Log:
    """Orca's debug log, read from where the last step left it. Orca writes it through Python's
    buffered file, which holds a file's last lines back for kilobytes, but a terminal's line by
    line: so the log goes to a pseudo-terminal, read here as it comes."""

    def __init__(self):
        self.master, slave = os.openpty()
        self.path = os.ttyname(slave)
        self.slave = slave
        self.lines, self.offset, self.end = [], 0, 0
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            with self.lock:
                self.lines.append(chunk.decode("utf-8", errors="replace").replace("\r", ""))

    def text(self):
        with self.lock:
            return "".join(self.lines)

    def mark(self):
        self.offset = self.end = len(self.text())

    def go_on(self):
        """The next mark where the last wait ended: what Orca said after it is the next step's."""
        self.offset = self.end

    def since(self):
        return self.text()[self.offset:]

    def spoken(self, start=None, end=None):
        text = self.text()[self.offset if start is None else start:end]
        return [m.group(1) for m in SPEECH.finditer(text)]

    def wait_spoken(self, *wanted, seconds=STEP_SECONDS):
        """The utterances since the mark, once each regex of `wanted` matches one of them, up to
        the last utterance that one of them matches."""
        found = []

        def heard():
            text = self.text()
            matches = list(SPEECH.finditer(text, self.offset))
            said = [m.group(1) for m in matches]
            if not all(any(re.search(w, s) for s in said) for w in wanted):
                return False
            last = max(i for i, s in enumerate(said) if any(re.search(w, s) for w in wanted))
            found[:] = said[:last + 1]
            self.end = matches[last].end()
            return True
        if not wait_for(heard, seconds):
            raise Failed(f"Orca did not say {' and '.join(f'/{w}/' for w in wanted)} within "
                         f"{seconds} s; it said {self.spoken()}")
        return found


def orca_wrapper(env):
    """A process namespace for Orca, so that no other Orca of the user keeps it from starting."""
    options = ["--pid", "--mount-proc", "--kill-child"]
    if os.geteuid() != 0:
        options = ["--map-current-user"] + options
    wrapper = ["unshare", *options, "--"]
    try:
        works = subprocess.run([*wrapper, "true"], env=env, capture_output=True, timeout=30,
                               check=False).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        works = False
    return wrapper if works else []


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, layout_tool = sys.argv[1:]
    for tool in ("orca", "speech-dispatcher"):
        if shutil.which(tool) is None:
            print(f"orca_speech_test: skipped, {tool} is not installed (scripts/install-deps "
                  "test installs orca and speech-dispatcher)")
            return SKIPPED
    require("dbus-daemon", "xdotool", program, layout_tool)
    layout = Layout.load(layout_tool)
    steps = Steps("orca_speech", "start")
    with tempfile.TemporaryDirectory(prefix="orca-speech-") as work, \
            Desktop(wm=True, work=os.path.join(work, "desktop")) as desktop:
        home = os.path.join(work, "home")
        config = os.path.join(home, ".config")
        speechd = os.path.join(work, "speechd")
        transcript = os.path.join(work, "speechd-heard.txt")
        os.makedirs(os.path.join(speechd, "modules"))
        os.makedirs(config)
        with open(os.path.join(home, ".libao"), "w", encoding="utf-8") as f:
            f.write("default_driver=null\n")
        with open(os.path.join(speechd, "speechd.conf"), "w", encoding="utf-8") as f:
            f.write(SPEECHD_CONF)
        with open(os.path.join(speechd, "modules", "stumm.conf"), "w", encoding="utf-8") as f:
            f.write(NULL_MODULE_CONF.format(transcript=transcript))
        env = dict(desktop.env, HOME=home, XDG_CONFIG_HOME=config,
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   LANG=GERMAN, LOCPATH=german_locale(os.path.join(work, "locale")),
                   GSETTINGS_BACKEND="memory", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        for name in ("LC_ALL", "LANGUAGE", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
            env.pop(name, None)
        processes = []
        log = None

        def start(argv, log_name):
            with open(os.path.join(work, log_name), "wb") as log:
                process = subprocess.Popen(  # pylint: disable=consider-using-with
                    argv, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
            processes.append(process)
            return process

        try:
            ready, told = os.pipe()
            bus = subprocess.Popen(  # pylint: disable=consider-using-with
                ["dbus-daemon", "--session", "--nofork", f"--print-address={told}"],
                env=env, pass_fds=(told,), stdin=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
            processes.append(bus)
            os.close(told)
            with os.fdopen(ready) as address:
                env["DBUS_SESSION_BUS_ADDRESS"] = address.readline().strip()
            if not env["DBUS_SESSION_BUS_ADDRESS"]:
                raise Missing("dbus-daemon gave no address")

            # speech-dispatcher of the test's own, on a socket that Orca's client is pointed at.
            socket = os.path.join(work, "speechd.sock")
            os.makedirs(os.path.join(work, "speechd-log"))
            start(["speech-dispatcher", "--run-single", "--timeout", "0",
                   "--communication-method", "unix_socket", "--socket-path", socket,
                   "--config-dir", speechd, "--log-dir", os.path.join(work, "speechd-log"),
                   "--pid-file", os.path.join(work, "speechd.pid")], "speechd.out")
            if not wait_for(lambda: os.path.exists(socket), START_SECONDS):
                raise Missing(f"speech-dispatcher did not open {socket}")
            env["SPEECHD_ADDRESS"] = f"unix_socket:{socket}"

            log = Log()
            orca = start([*orca_wrapper(env), "orca", "--user-prefs", os.path.join(work, "orca"),
                          "--debug-file", log.path], "orca.out")
            if not wait_for(lambda: log.spoken() or orca.poll() is not None, START_SECONDS) \
                    or not log.spoken():
                with open(os.path.join(work, "orca.out"), encoding="utf-8",
                          errors="replace") as f:
                    steps.fail(f"Orca did not come up within {START_SECONDS} s: {f.read()[-800:]}")
            steps.passed(f"Orca said {log.spoken()}")

            steps.begin("the_scale_list_is_named")
            log.mark()
            started = log.offset
            start([program], "program.out")
            said = log.wait_spoken(r"^Skala\b", seconds=START_SECONDS)
            steps.passed(str(said))

            def notices_right(said, notice, after):
                """The linked values heard once, when `notice` (a regex) is given, after the
                utterance `after` matches, and never else: a notice shown for each key was read
                with the latest text each time, twice, or before the value it follows."""
                notices = [i for i, s in enumerate(said) if s.startswith("Benachrichtigung")]
                if notice is None:
                    if notices:
                        raise Failed(f"a notice not asked for (one from before, late?): {said}")
                    return
                if len(notices) != 1 or not re.search(notice, said[notices[0]]):
                    raise Failed(f"not one notice /{notice}/: {said}")
                value = next((i for i, s in enumerate(said) if re.search(after, s)), None)
                if value is None or value > notices[0]:
                    raise Failed(f"the notice before /{after}/: {said}")

            def step(name, keys, wanted, check=None, notice=None):
                """Sends `keys`, waits for `wanted` (a regex or a tuple of them, the first the
                value a notice follows) and the notice, checks. Nothing Orca says leaves a field
                "nicht mehr ausgewählt": the focus leaving drops a selection no user made."""
                steps.begin(name)
                log.go_on()
                desktop.run("xdotool", *keys)
                wanted = wanted if isinstance(wanted, tuple) else (wanted,)
                try:
                    said = log.wait_spoken(*wanted, *((notice,) if notice else ()))
                    if check is not None:
                        check(said)
                    notices_right(said, notice, wanted[0])
                    if any("nicht mehr ausgewählt" in s for s in said):
                        raise Failed(f"a deselection heard: {said}")
                except Failed as failure:
                    steps.fail(str(failure))
                steps.passed(str(said))
                return said

            def read_once(value):
                def check(said):
                    # The value whole, once: neither its selection read before the field nor a
                    # reading without its last character.
                    readings = [s for s in said if re.search(rf"(^| ){re.escape(value)}( |\.|$)", s)]
                    if len(readings) != 1:
                        raise Failed(f"{value!r} read {len(readings)} times: {said}")
                    if any(re.search(rf"(^| ){re.escape(value[:-1])} ausgewählt", s) for s in said):
                        raise Failed(f"{value!r} read without its last character: {said}")
                return check

            step("the_check_box", ["key", "Tab"], r"^Eigene Einheit ")
            steps.begin("the_scale_list_read_once")
            # Up to the check box's reading, which Orca comes to after every report the start
            # made: the list's text once, not once more as a selection the user made.
            said = log.spoken(started, log.end)
            if len([s for s in said if "°Fahrenheit" in s]) != 1 or "ausgewählt" in said:
                steps.fail(f"the list's text read more than once: {said}")
            steps.passed(str(said))
            for value, label in (("42", "Siedetemperatur"), ("-14", "Schmelztemperatur"),
                                 ("°Quarn", "Name"), ("°Q", "Einheitenzeichen")):
                step(f"user_scale_field_{label}", ["key", "Tab"],
                     rf"^{re.escape(value)} ausgewählt", read_once(value))
                if not any(s.startswith(f"Eigene Einheit: {label}") for s in log.spoken()):
                    steps.fail(f"the field is not tied to Eigene Einheit: {log.spoken()}")
            step("entering_celsius", ["key", "Tab"], r"^86 °Fahrenheit, 303 Kelvin", read_once("30"))
            # The new value, and what it gave the other two fields.
            step("up_in_celsius", ["key", "Up"], r"^31$",
                 notice=r"^Benachrichtigung 88 °Fahrenheit, 304 Kelvin\.$")
            step("entering_the_scale_field", ["key", "Tab"],
                 r"^°Fahrenheit: 31 °Celsius, 304 Kelvin", read_once("88"))
            # Typed fast: the value as Orca reads it, then the linked values, once.
            step("typing_a_value", ["type", "--delay", "50", "50"], r"^50$",
                 notice=r"^Benachrichtigung °Fahrenheit: 10 °Celsius, 283 Kelvin\.$")

            # A click on Kelvin's upper arrow: the focus moves into the field, which steps.
            window = desktop.find_window(STEP_SECONDS)
            if window is None:
                steps.fail("the window is not found on the screen")
            origin = desktop.geometry(window)[:2]
            arrows = layout.rect("kelvin_spin")
            up = at(origin, (arrows.x + arrows.width // 2, arrows.y + arrows.height // 4))
            step("arrow_click_in_kelvin",
                 ["mousemove", "--sync", str(up[0]), str(up[1]), "click", "1"],
                 r"^Kelvin 28[34] Einstellknopf",
                 notice=r"^Benachrichtigung 11 °Celsius, 52 °Fahrenheit\.$")

            # A change from elsewhere, a scale picked in the list: all three values are heard.
            lists = layout.rect("scale_list")
            on_list = at(origin, (lists.x + lists.width // 3, lists.y + lists.height // 2))
            step("picking_a_scale", ["mousemove", "--sync", str(on_list[0]), str(on_list[1]),
                                     "click", "1", "key", "Down"],
                 r"^°R", notice=r"^Benachrichtigung 11 °Celsius, -?\d+ °R\S*, 284 Kelvin\.$")

            steps.begin("the_gauges_follow")
            # Orca hears the gauges' new name (it speaks it when the user reviews them).
            log.offset = 0
            for shown in ("30 °C, 86 °F, 303 K", "31 °C, 88 °F, 304 K", "10 °C, 50 °F, 283 K",
                          "11 °C, 52 °F, 284 K"):
                if f"object:property-change:accessible-name for [filler | Thermometer: {shown}]" \
                        not in log.since():
                    steps.fail(f"no name change of the gauges to 'Thermometer: {shown}' reached "
                               "Orca")
            steps.passed("Thermometer: 30 °C, 86 °F, 303 K ... 11 °C, 52 °F, 284 K")

            steps.begin("speech_dispatcher_got_it")
            def heard():
                # The generic module passes the text on in the character set of its locale,
                # which need not be the one the test gave it.
                try:
                    with open(transcript, "rb") as f:
                        lines = f.read().splitlines()
                except OSError:
                    return []
                return [decoded(line) for line in lines]
            wanted = ("31", "Benachrichtigung 88 °Fahrenheit, 304 Kelvin.")
            if not wait_for(lambda: all(w in heard() for w in wanted), STEP_SECONDS):
                steps.fail(f"speech-dispatcher's null module was not given {wanted}: "
                           f"{heard()[-20:]}")
            steps.passed(f"{len(heard())} utterances, {wanted} among them")
        finally:
            for process in reversed(processes):
                end(process)
            if os.environ.get("GW_ORCA_LOG") and log is not None:
                with open(os.environ["GW_ORCA_LOG"], "w", encoding="utf-8") as f:
                    f.write(log.text())
    print("orca_speech_test: PASS", flush=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Missing as missing:
        print(f"orca_speech_test: {missing}", file=sys.stderr)
        sys.exit(FAILED)
