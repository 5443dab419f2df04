# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Where the window's controls and gauges are, from the program's own layout tool.

build/gradwandler_layout builds the real window on Qt's offscreen platform and prints its
layout as JSON: the client area's size, every control's id, objectName, rectangle and centre,
and each gauge's
picture, bore, 0 degree row and rows per degree, all in the client area's coordinates. A driver
adds the client area's absolute position (from X, or from Windows under Wine, where the window's
pixels are the same) to point at them; no driver types a coordinate of its own. A driver names
a control by its id in the window's table (src/form/window_table.h: celsius_field, query_button,
...); the objectName that UI automation sees (Edit5, Button1, ...) comes with it from the tool.
"""

import json
import subprocess
from dataclasses import dataclass

from .report import Missing


@dataclass(frozen=True)
class Rect:
    x: int
    y: int
    width: int
    height: int

    @classmethod
    def of(cls, data):
        return cls(data["x"], data["y"], data["width"], data["height"])

    @property
    def right(self):  # the last column inside
        return self.x + self.width - 1

    @property
    def bottom(self):  # the last row inside
        return self.y + self.height - 1

    @property
    def center(self):
        return (self.x + self.width // 2, self.y + self.height // 2)

    def moved(self, origin):
        return Rect(self.x + origin[0], self.y + origin[1], self.width, self.height)

    def scaled(self, factor):
        return Rect(int(self.x * factor), int(self.y * factor), int(self.width * factor),
                    int(self.height * factor))

    def box(self):
        """x, y, width, height: the screenshot tool's rectangle."""
        return (self.x, self.y, self.width, self.height)


@dataclass(frozen=True)
class Control:
    id: str  # the control's key in the window's table
    name: str  # its objectName
    cls: str
    rect: Rect
    center: tuple

    def upper_half(self):
        """The middle of the upper half (a spin control's up arrow)."""
        return (self.center[0], self.rect.y + self.rect.height // 4)


@dataclass(frozen=True)
class Gauge:
    scale: str
    card: Rect  # the picture
    tube: Rect  # the bore, where the column rises
    zero_row: int
    rows_per_degree: int

    @property
    def axis(self):
        return self.tube.center[0]

    def column_row(self, celsius):
        """The row of the column line at that temperature."""
        return self.zero_row - self.rows_per_degree * celsius

    def column(self, celsius):
        """The point of the column line at that temperature."""
        return (self.axis, self.column_row(celsius))

    def fill(self, celsius):
        """A point of the column one degree below its line: coloured while the temperature is
        at or above `celsius`."""
        return (self.axis, self.column_row(celsius) + self.rows_per_degree)

    def bore(self, celsius):
        """A point of the bore one degree above that temperature's line: white while the
        temperature is below `celsius` + 1."""
        return (self.axis, self.column_row(celsius) - self.rows_per_degree)

    @property
    def hundred_row(self):
        return self.column_row(100)

    def card_point(self):
        """A point of the picture's card, left of the tube, halfway down the bore."""
        return ((self.card.x + self.tube.x) // 2 - self.tube.width, self.tube.center[1])


class Layout:
    def __init__(self, data):
        self.client = (data["client"]["width"], data["client"]["height"])
        self.controls = {c["id"]: Control(c["id"], c["objectName"], c["class"],
                                          Rect.of(c["rect"]), (c["center"]["x"], c["center"]["y"]))
                         for c in data["controls"]}
        self.gauges = [Gauge(g["scale"], Rect.of(g["rect"]), Rect.of(g["tube"]), g["zeroLineY"],
                             g["pixelsPerDegree"]) for g in data["gauges"]]

    @classmethod
    def load(cls, tool, client=None, env=None):
        """The layout at the design size, or with `client` (width, height) as the client area
        (a maximised window)."""
        argv = [tool] + ([f"--client={client[0]}x{client[1]}"] if client else [])
        try:
            done = subprocess.run(argv, capture_output=True, text=True, timeout=60, check=False,
                                  env=env)
        except OSError as error:
            raise Missing(f"the layout tool {tool} cannot run: {error} (make build)") from error
        if done.returncode != 0:
            raise Missing(f"{' '.join(argv)} failed: {done.stderr.strip()}")
        return cls(json.loads(done.stdout))

    def __getitem__(self, control):
        """The control of that id."""
        return self.controls[control]

    def rect(self, control):
        return self.controls[control].rect

    def center(self, control):
        return self.controls[control].center

    def paint_box(self):
        return self.rect("gauge_area")


def dotted_runs(layout):
    """Runs of three pixels side by side on the two dotted lines, at 100 and at 0 °C, in the gaps
    left of the first two pictures: on a dotted line they alternate between blue and white."""
    gauges = layout.gauges
    gaps = [(layout.paint_box().x + gauges[0].card.x) // 2,
            (gauges[0].card.right + gauges[1].card.x) // 2]
    return [[(x + i, row) for i in range(3)]
            for row in (gauges[0].hundred_row, gauges[0].zero_row) for x in gaps]


def is_dotted(colours, dot="#0000ff", space="#ffffff"):
    return colours in ([dot, space, dot], [space, dot, space])


def at(origin, point):
    """A client-area point on the screen, the client area's top-left corner at `origin`."""
    return (origin[0] + point[0], origin[1] + point[1])


def scaled(point, factor):
    return (int(point[0] * factor), int(point[1] * factor))
