#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Usage: layout_tool_test.py LAYOUT_TOOL

What scripts read from gradwandler_layout: one JSON document with the client area, every control
(unique objectName and id, a centre inside its rectangle, each shown control inside the client
area; drivers name a control by its id and take its objectName from here) and the three gauges
left to right (the 0 degree line 100 degrees below the 100 degree line, the tube inside the
card). A few places are known from the window itself: the Celsius field and the query button
where a user finds them, the gauges' axes and rows on the design size. Exits 0 or 1 with the
facts that failed.
"""

import json
import subprocess
import sys


def inside(rect, x, y):
    return rect["x"] <= x < rect["x"] + rect["width"] and rect["y"] <= y < rect["y"] + rect["height"]


def contains(outer, inner):
    return (outer["x"] <= inner["x"] and outer["y"] <= inner["y"]
            and inner["x"] + inner["width"] <= outer["x"] + outer["width"]
            and inner["y"] + inner["height"] <= outer["y"] + outer["height"])


def check(layout):
    failures = []

    def expect(fact, what):
        if not fact:
            failures.append(what)

    client = layout["client"]
    expect(client == {"width": 1018, "height": 761}, f"client area {client}")
    whole = {"x": 0, "y": 0, **client}
    controls = layout["controls"]
    names = [c["objectName"] for c in controls]
    ids = [c["id"] for c in controls]
    expect(len(set(names)) == len(names), f"objectNames repeat: {names}")
    expect(len(set(ids)) == len(ids), f"ids repeat: {ids}")
    for c in controls:
        expect(c["id"] == c["id"].lower() and " " not in c["id"], f"id not snake_case: {c['id']}")
        expect(inside(c["rect"], c["center"]["x"], c["center"]["y"]), f"centre off {c['id']}")
        if c["visible"]:
            expect(contains(whole, c["rect"]), f"{c['id']} outside the client area")
    by_id = {c["id"]: c for c in controls}
    celsius = by_id.get("celsius_field", {})
    expect(celsius.get("class") == "QLineEdit", f"celsius_field: {celsius}")
    expect(celsius.get("rect") == {"x": 112, "y": 645, "width": 73, "height": 26},
           f"celsius_field's place: {celsius.get('rect')}")
    button = by_id.get("query_button", {})
    expect(button.get("accessibleName") == "Aktuelle Temperatur abfragen",
           f"query_button: {button}")
    for key in ("kelvin_field", "scale_field", "scale_list", "longitude_field", "latitude_field"):
        expect(key in by_id, f"no {key}")

    gauges = layout["gauges"]
    expect([g["scale"] for g in gauges] == ["celsius", "selected", "kelvin"],
           f"gauges: {[g['scale'] for g in gauges]}")
    expect([g["axisX"] for g in gauges] == [159, 477, 795], f"axes {[g['axisX'] for g in gauges]}")
    for g in gauges:
        expect(g["zeroLineY"] == 390 and g["hundredLineY"] == 90, f"rows of {g['scale']}")
        expect(g["zeroLineY"] - g["hundredLineY"] == 100 * g["pixelsPerDegree"],
               f"{g['scale']}: 100 degrees between the lines")
        expect(contains(g["rect"], g["tube"]), f"{g['scale']}: tube outside the card")
        expect(inside(g["tube"], g["axisX"], g["zeroLineY"]), f"{g['scale']}: 0 degrees off the tube")
    return failures


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 1
    # The tool answers within seconds; the bound, inside the test's ctest time-out of 60 s,
    # turns a hang into this driver's own error.
    run = subprocess.run([sys.argv[1]], capture_output=True, text=True, timeout=40, check=False)
    if run.returncode != 0:
        print(f"the tool failed ({run.returncode}): {run.stderr}", file=sys.stderr)
        return 1
    failures = check(json.loads(run.stdout))
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
