# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""5. Started maximised (start /max) and minimised (start /min), in a prefix whose Wine
manages its windows itself."""

from gwtest.layout import Layout
from gwtest.report import expect
from gwtest.wine import centred, probe

from session import BLACK, CARD, FIELD, FILLS, PANEL, WHITE, dotted_lines


def maximised(run):
    facts = run.start_requested("max")
    left, top, width, height = facts.client
    # The window's own layout at the maximised client area: Panel2 across the bottom, the
    # paint box and its gauges above it.
    layout = Layout.load(run.layout_tool, client=(width, height))
    panel, box = layout.rect("input_panel"), layout.paint_box()
    inset = 4
    run.painted(layout)

    def state_after_start_max():
        return expect(facts.state, "maximised")

    def maximised_client_area_fills_the_desktop():
        return expect(f"{width} wide, ending at row {top + height}",
                      f"{facts.desktop[0]} wide, ending at row {facts.desktop[1]}")

    def panel2_across_the_bottom_the_paint_box_above_it():
        seen = run.colours((panel.x + inset, panel.bottom - inset),
                           (panel.right - inset, panel.bottom - inset),
                           (panel.right - inset, panel.y + 1),
                           (box.right - inset, box.bottom - 1))
        return expect(seen, [PANEL] * 3 + [WHITE], " ".join(seen))

    def edit5_and_edit9_in_their_places():
        seen = run.colours(layout.center("celsius_field"), layout.center("latitude_field"))
        return expect(seen, [FIELD] * 2, " ".join(seen))

    def the_maximised_gauges_pictures():
        seen = run.colours(*(g.card_point() for g in layout.gauges))
        return expect(seen, [CARD] * 3, " ".join(seen))

    def the_maximised_gauges_dotted_lines():
        return dotted_lines(run, layout)

    def the_maximised_gauges_column_lines_at_30():
        seen = run.colours(*(g.column(30) for g in layout.gauges))
        return expect(seen, [BLACK] * 3, " ".join(seen))

    def the_maximised_gauges_fills():
        seen = run.colours(*(g.fill(30) for g in layout.gauges))
        return expect(seen, FILLS, " ".join(seen))

    for check in (state_after_start_max, maximised_client_area_fills_the_desktop,
                  panel2_across_the_bottom_the_paint_box_above_it,
                  edit5_and_edit9_in_their_places, the_maximised_gauges_pictures,
                  the_maximised_gauges_dotted_lines, the_maximised_gauges_column_lines_at_30,
                  the_maximised_gauges_fills):
        run.check(check)
    run.stop_program()


def minimised(run):
    facts = run.start_requested("min")
    screen_w, screen_h = run.desktop.screen_size()

    def state_after_start_min():
        return expect(f"{facts.state}, active: {facts.foreground}", "minimised, active: no")

    def the_screen_while_minimised():
        # Nothing of the window where it would stand, nor elsewhere: the bare screen.
        seen = run.shooter.colours([(screen_w // 2, screen_h // 2),
                                    (screen_w // 4, screen_h // 4)])
        return expect(seen, [BLACK] * 2, " ".join(seen))

    run.check(state_after_start_min)
    run.check(the_screen_while_minimised)
    restored = probe(run.wine, run.probe_exe, "restore")
    if restored is None:
        run.checks.fail("state_after_restoring", "Windows knows no window")
        run.stop_program()
        return
    run.origin = restored.client[:2]
    celsius = run.layout.gauges[0]

    def state_after_restoring():
        return expect(f"{restored.state}, active: {restored.foreground}",
                      "normal, active: yes")

    def restored_window_centred():
        _, _, w, h = restored.window
        return expect("%dx%d at %d,%d" % (w, h, *restored.window[:2]),
                      "%dx%d at %d,%d" % (w, h, *centred(restored)))

    def the_restored_gauges_at_30():
        points = [celsius.card_point(), celsius.column(30), celsius.fill(30)]
        seen = run.wait_colours(points, [CARD, BLACK, FILLS[0]])
        return expect(seen, [CARD, BLACK, FILLS[0]], " ".join(seen))

    def the_scale_list_once_restored():
        return expect(run.field("scale_list"), "°Fahrenheit")

    def fahrenheit_once_restored():
        return expect(run.field("scale_field"), "86")

    for check in (state_after_restoring, restored_window_centred, the_restored_gauges_at_30,
                  the_scale_list_once_restored, fahrenheit_once_restored):
        run.check(check)
    run.stop_program()
