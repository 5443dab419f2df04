# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Run by scripts/xvfb-screenshot --check while the program runs with accessibility on.

Finds the window's controls in the AT-SPI tree by their accessible names, as a screen reader
does, checks their roles, texts and label relations, then presses "Kelvin erhöhen" through
its accessible action and checks that the other fields follow; a right click into a field
opens its context menu in German; the middle field's description follows the scale list.
"""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

from gwtest.desktop import tool_env

FIELDS = [
    "Celsius", "Wert in der gewählten Skala", "Kelvin", "Skala", "Siedetemperatur",
    "Schmelztemperatur", "Name der eigenen Einheit", "Einheitenzeichen",
    "Geografische Länge", "Geografische Breite",
]
# The value fields with arrows are spin buttons, with the value a step changes.
SPIN_FIELDS = {"Celsius", "Wert in der gewählten Skala", "Kelvin"}
BUTTONS = ["Aktuelle Temperatur abfragen"] + [
    f"{subject} {verb}"
    for subject in ("Celsius", "Wert in der gewählten Skala", "Kelvin")
    for verb in ("erhöhen", "verringern")
]
# A text field's context menu, as Qt's German translation names its items.
CONTEXT_MENU = ["Rückgängig", "Wiederherstellen", "Ausschneiden", "Kopieren", "Einfügen",
                "Löschen", "Alles auswählen"]
# The user-scale fields' labels name the check box their fields belong to.
LABELLED = {"Celsius": "°Celsius", "Kelvin": "Kelvin",
            "Siedetemperatur": "Eigene Einheit: Siedetemperatur",
            "Einheitenzeichen": "Eigene Einheit: Einheitenzeichen", "Geografische Breite": "Breite"}

failures = []


def xdotool(*arguments):
    # xdotool returns at once; the bound only turns a hung X server into this check's error.
    subprocess.run(["xdotool", *arguments], env=tool_env(os.environ), check=True, timeout=20)


# How long a change may take to reach the accessibility tree: generous, since a loaded machine
# (the whole suite in parallel, sanitizers on) can delay the program and the bus by seconds; the
# waits end as soon as the change is seen. Six of them, one after the other, fit in the test's
# ctest time-out (tests/app/CMakeLists.txt) beside the 60 s for joining the bus.
DEADLINE_S = 10


def check(condition, message):
    if not condition:
        failures.append(message)


def field_role(name):
    return pyatspi.ROLE_SPIN_BUTTON if name in SPIN_FIELDS else pyatspi.ROLE_TEXT


def find_application(name, seconds=60):
    deadline = time.time() + seconds
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.3)
    return None


def descendants(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def centre(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2


def check_context_menu(field):
    """A right click into the field opens its context menu in German, Qt's own texts included,
    as a screen reader hears it: Qt announces a popup menu only through its events (popups are
    no children of the application's node)."""
    if field is None:
        return
    heard = []

    def on_showing(event):
        if event.detail1 and event.source.getRole() == pyatspi.ROLE_POPUP_MENU:
            menu = event.source
            names = (menu.getChildAtIndex(i).name for i in range(menu.childCount))
            # An item's name ends in its shortcut after a tab ("Kopieren\tStrg+C").
            heard.extend(name.split("\t")[0] for name in names if name)
            pyatspi.Registry.stop()

    def click():
        x, y = centre(field)
        xdotool("mousemove", str(x), str(y), "click", "3")
        return False

    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    GLib.timeout_add(0, click)
    GLib.timeout_add_seconds(DEADLINE_S, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_showing, "object:state-changed:showing")
    check(heard == CONTEXT_MENU, f"the field's context menu reads {heard}")
    xdotool("key", "Escape")


def wait_for(read, expected, seconds=DEADLINE_S):
    deadline = time.time() + seconds
    value = read()
    while value != expected and time.time() < deadline:
        time.sleep(0.05)
        value = read()
    return value


def check_middle_field_names_its_scale(by_name):
    """The middle field's description is the scale its value is in, after every change of the
    list: a pick with the keyboard, the user scale picked, a typed text that selects none."""
    field = by_name.get((pyatspi.ROLE_SPIN_BUTTON, "Wert in der gewählten Skala"))
    scales = by_name.get((pyatspi.ROLE_TEXT, "Skala"))
    own = by_name.get((pyatspi.ROLE_CHECK_BOX, "Eigene Einheit"))
    if field is None or scales is None or own is None:
        return

    def described():
        # "°Fahrenheit: 30 °Celsius, 303 Kelvin": the scale, then the linked values.
        return field.description.split(":")[0]

    check(described() == "°Fahrenheit", f"at the start the middle field is {described()!r}")
    x, y = centre(scales)
    xdotool("mousemove", str(x), str(y), "click", "1", "key", "Down")
    seen = wait_for(described, "°Réaumur")
    check(seen == "°Réaumur", f"after Down in the list the middle field is {seen!r}")
    own.queryAction().doAction(0)  # the user scale, "°Quarn", becomes entry 4
    checked = wait_for(lambda: own.getState().contains(pyatspi.STATE_CHECKED), True)
    check(checked, "Eigene Einheit did not become checked")
    xdotool("mousemove", str(x), str(y), "click", "1", "key", "Down", "Down", "Down")
    seen = wait_for(described, "°Quarn")
    check(seen == "°Quarn", f"with the user scale picked the middle field is {seen!r}")
    xdotool("type", "x")
    seen = wait_for(described, "keine Skala gewählt")
    check(seen == "keine Skala gewählt", f"with a typed scale the middle field is {seen!r}")


def main():
    app = find_application("de.gradwandler.Gradwandler")
    if app is None:
        print("check_accessibility: the program does not appear on the accessibility bus",
              file=sys.stderr)
        return 1
    nodes = list(descendants(app))
    by_name = {}
    for node in nodes:
        if node.getState().contains(pyatspi.STATE_SHOWING):
            by_name.setdefault((node.getRole(), node.name), node)

    check(any(n.getRole() == pyatspi.ROLE_FILLER and n.name == "Gradwandler"
              for n in app), "no window named Gradwandler")
    for name in FIELDS:
        check((field_role(name), name) in by_name, f"no text field named {name!r}")
    for name in BUTTONS:
        check((pyatspi.ROLE_PUSH_BUTTON, name) in by_name, f"no button named {name!r}")
    check((pyatspi.ROLE_CHECK_BOX, "Eigene Einheit") in by_name, "no check box Eigene Einheit")
    combos = [n for n in nodes if n.getRole() == pyatspi.ROLE_COMBO_BOX]
    check(len(combos) == 1, f"{len(combos)} combo boxes instead of one")
    # On Linux Qt gives a combo box its text as its name; the list's label names it.
    if combos:
        labels = [target.name for relation in combos[0].getRelationSet()
                  if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
        check(labels == ["Skala"], f"the scale list is labelled by {labels}")

    for field, label in LABELLED.items():
        node = by_name.get((field_role(field), field))
        if node is None:
            continue
        labels = [target.name for relation in node.getRelationSet()
                  if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
        check(label in labels, f"{field!r} is labelled by {labels}, not {label!r}")

    def value(name):
        node = by_name.get((field_role(name), name))
        return text_of(node) if node is not None else None

    # The start state, set by the activation that runs even without a window manager.
    check(value("Skala") == "°Fahrenheit", f"scale list shows {value('Skala')!r}")
    start = (value("Celsius"), value("Wert in der gewählten Skala"), value("Kelvin"))
    check(start == ("30", "86", "303"), f"start values {start}")

    up = by_name.get((pyatspi.ROLE_PUSH_BUTTON, "Kelvin erhöhen"))
    if up is not None:
        up.queryAction().doAction(0)
        wait_for(lambda: value("Kelvin"), "304")
        after = (value("Celsius"), value("Wert in der gewählten Skala"), value("Kelvin"))
        check(after == ("31", "88", "304"), f"after Kelvin erhöhen: {after}")
        # The gauges' name says what they show, and the fields are spin buttons with values.
        gauges = [n for n in nodes if n.name.startswith("Thermometer")]
        seen = wait_for(lambda: gauges[0].name if gauges else None,
                        "Thermometer: 31 °C, 88 °F, 304 K")
        check(seen == "Thermometer: 31 °C, 88 °F, 304 K", f"the gauges are named {seen!r}")

    celsius = by_name.get((pyatspi.ROLE_SPIN_BUTTON, "Celsius"))
    if celsius is not None:
        value = celsius.queryValue()
        check((value.currentValue, value.minimumValue, value.maximumValue) == (31, -32, 102),
              f"Celsius's value {value.currentValue} in {value.minimumValue}..{value.maximumValue}")
    check_context_menu(celsius)
    check_middle_field_names_its_scale(by_name)

    for failure in failures:
        print(f"check_accessibility: {failure}", file=sys.stderr)
    if not failures:
        print(f"check_accessibility: {len(FIELDS)} fields, {len(BUTTONS)} buttons, the list, "
              "the check box, labels and a step through the tree as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
