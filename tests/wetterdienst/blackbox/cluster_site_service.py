# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The cluster test's checks of desktops in front of the site (--site-service).

Two desktops' services, each as a desktop runs it, ask the site through its haproxy: one given
--site-service on its command line, the other the variable WETTERDIENST_SITE_SERVICE, as the
systemd unit passes it from /etc/default/gradwandler-wetterdienst. Both are asked at once for
a position nobody asked before: the site makes one Open-Meteo call for the two, and both answer
its value. Asked again, each answers from its own cache: the site sees no new lookup.

Both desktops reach haproxy from 127.0.0.1 (a loopback connection's source is the loopback
route's, whichever 127/8 address it goes to); haproxy's PROXY header names that address to the
instances, so here the site counts the two desktops as one client. On a network each desktop
comes from an address of its own.
"""

import concurrent.futures
import re

import blackbox

# A position of its own: the other checks ask latitudes from 10 to 59.
POSITION = "lat=77.77&lon=12.85"


def start_desktop(executable, site, through_variable):
    """One desktop's service in front of `site`; the one place its command line is made."""
    if through_variable:
        return blackbox.Service(executable, environment={"WETTERDIENST_SITE_SERVICE": site})
    return blackbox.Service(executable, "--site-service", site)


def ask(desktop):
    """The status and the temperature of one request of the program's to a desktop."""
    data = blackbox.fetch(desktop.port, blackbox.program_request(POSITION)).decode(
        errors="replace")
    status = re.match(r"HTTP/1\.1 (\d+)", data)
    value = re.search(r'<temperature value="([^"]*)"', data)
    return (int(status.group(1)) if status else data[:80]), (value.group(1) if value else None)


def site_lookups(instances):
    """Weather lookups the site's running instances have made, every source together."""
    total = 0
    for instance in instances:
        if instance.process.poll() is not None:
            continue
        total += sum(int(float(value)) for name, value in blackbox.metrics(instance.port).items()
                     if name.startswith("wetterdienst_cache_lookups_total"))
    return total


def run(checks, upstream, haproxy, instances):
    """Two desktops in front of the site behind `haproxy` (the same executable as the site's
    `instances`); returns the Open-Meteo calls they cost for one position."""
    executable = instances[0].process.args[0]
    site = f"http://127.0.0.1:{haproxy.port}"
    desktops = [start_desktop(executable, site, through_variable) for through_variable in
                (False, True)]
    try:
        checks.check("a desktop's service names the site it asks",
                     all(any("fragt den Wetterdienst des Standorts unter " + site in line
                             for line in d.lines()) for d in desktops),
                     [d.lines()[-1:] for d in desktops])
        calls, lookups = upstream.calls(), site_lookups(instances)
        with concurrent.futures.ThreadPoolExecutor(len(desktops)) as pool:
            first = list(pool.map(ask, desktops))
        spent = upstream.calls() - calls
        checks.check("two desktops asking the site for one new position cost one Open-Meteo call",
                     spent == 1, spent)
        checks.check("both desktops answer 200 with the same value",
                     all(status == 200 for status, _ in first) and
                     first[0][1] is not None and first[0][1] == first[1][1], first)
        checks.check("the site looked the position up once for each desktop",
                     site_lookups(instances) - lookups == 2, site_lookups(instances) - lookups)
        lookups = site_lookups(instances)
        again = [ask(d) for d in desktops]
        checks.check("asked again, each desktop answers from its own cache",
                     again == first and site_lookups(instances) == lookups and
                     all(blackbox.metrics(d.port).get(
                         'wetterdienst_cache_lookups_total{source="hit"}') == "1"
                         for d in desktops),
                     (again, site_lookups(instances) - lookups))
        checks.check("the desktops make no Open-Meteo call of their own",
                     upstream.calls() - calls == 1, upstream.calls() - calls)
        print(f"{checks.name}: figure: Open-Meteo calls from two desktops with --site-service "
              f"for one position: {spent}", flush=True)
        return spent
    finally:
        for desktop in desktops:
            desktop.stop()
