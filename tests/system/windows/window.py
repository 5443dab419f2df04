# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""3. The window: its client area, the three gauges at 30 °C, a typed value and a spin step,
the German context menu."""

from gwtest import clipboard
from gwtest.report import Failed, expect, wait_for

from session import BLACK, CARD, FILLS, WHITE, dotted_lines


def check(run):
    layout = run.layout
    gauges = layout.gauges
    size = run.start_program()

    def client_area():
        return expect("%dx%d" % size, "%dx%d" % layout.client)

    def the_three_pictures():
        seen = run.painted()[:3]
        return expect(seen, [CARD] * 3, " ".join(seen))

    def the_dotted_lines():
        return dotted_lines(run, layout)

    def the_column_lines_at_30():
        seen = run.colours(*(g.column(30) for g in gauges))
        return expect(seen, [BLACK] * 3, " ".join(seen))

    def the_fills_below_them():
        seen = run.colours(*(g.fill(30) for g in gauges))
        return expect(seen, FILLS, " ".join(seen))

    def the_bore_above_30():
        seen = run.colours(gauges[0].bore(30))
        return expect(seen, [WHITE], " ".join(seen))

    for check in (client_area, the_three_pictures, the_dotted_lines, the_column_lines_at_30,
                  the_fills_below_them, the_bore_above_30):
        run.check(check)

    run.click(layout.center("celsius_field"))
    run.desktop.key("ctrl+a")
    run.desktop.type("50")
    celsius = gauges[0]
    at_50 = [celsius.fill(50), celsius.bore(50), gauges[1].fill(50), gauges[2].fill(50)]
    run.wait_colours(at_50, [FILLS[0], WHITE, FILLS[1], FILLS[2]])

    def fahrenheit_after_typing_50():
        return expect(run.field("scale_field"), "122")

    def kelvin_after_typing_50():
        return expect(run.field("kelvin_field"), "323")

    def the_columns_at_50():
        seen = run.colours(*at_50)
        return expect(seen, [FILLS[0], WHITE, FILLS[1], FILLS[2]], " ".join(seen))

    for check in (fahrenheit_after_typing_50, kelvin_after_typing_50, the_columns_at_50):
        run.check(check)

    run.click(layout["celsius_spin"].upper_half())

    def celsius_after_a_spin_step():
        return expect(run.field("celsius_field"), "51")

    def kelvin_after_a_spin_step():
        return expect(run.field("kelvin_field"), "324")

    def the_column_at_51():
        seen = run.wait_colours([celsius.fill(51)], [FILLS[0]])
        return expect(seen, [FILLS[0]], " ".join(seen))

    def context_menu_in_german_k_copies():
        # Qt's German translation, built into the executable: in a field's context menu "K"
        # is the key of "&Kopieren" (in English it would be "&Copy"'s "C").
        def copy_through_the_menu():
            run.click(layout.center("kelvin_field"))
            run.desktop.key("ctrl+a")
            shown = set(run.desktop.windows(".*"))
            run.click(layout.center("kelvin_field"), button=3)
            # The menu takes the key once it is open: it is a window of its own.
            if not wait_for(lambda: set(run.desktop.windows(".*")) - shown, 10):
                raise Failed("no context menu opened")
            run.desktop.key("k")
        return expect(clipboard.copied_after(run.desktop.env, copy_through_the_menu),
                      "324")

    for check in (celsius_after_a_spin_step, kelvin_after_a_spin_step, the_column_at_51,
                  context_menu_in_german_k_copies):
        run.check(check)
    run.stop_program()
