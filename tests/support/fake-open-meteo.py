# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""A stand-in for Open-Meteo on loopback, for the tests that click the weather button.

Usage: python3 fake-open-meteo.py TEMPERATURE [REQUESTS_FILE] [--limiter] [--refusal-file FILE]

Answers every forecast request with TEMPERATURE, prints its port once it listens, and appends
each request target to REQUESTS_FILE when one is given; --limiter and --refusal-file give
Open-Meteo's own refusals (gwtest.open_meteo tells how). The server and its reply are
gwtest.open_meteo's; this file is the entry point the C++ tests' drivers are given.
"""

from gwtest import open_meteo

open_meteo.main()
