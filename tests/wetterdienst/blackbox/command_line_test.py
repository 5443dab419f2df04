#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Usage: command_line_test.py SERVICE_EXECUTABLE VERSION

The service's command line as a user meets it, in an environment without LANG: --version
prints the name and the project's VERSION and ends with status 0; a refused command line ends
with status 2, nothing on standard output and on standard error the German reason naming the
option, then the hint to --help. Each row one command line. Exits 0 or 1.
"""

import os
import subprocess
import sys

import blackbox

NAME = "command_line_test"
HINT = "Hilfe: gradwandler-wetterdienst --help\n"


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    executable, version = os.path.abspath(sys.argv[1]), sys.argv[2]
    checks = blackbox.Checks(NAME)
    refused = "gradwandler-wetterdienst: {}\n" + HINT
    cases = [
        # (command line, status, standard output, standard error)
        (["--version"], 0, f"gradwandler-wetterdienst {version}\n", ""),
        (["--colour=rot"], 2, "", refused.format("unbekannte Option --colour")),
        (["--port"], 2, "", refused.format("--port braucht einen Wert")),
        (["--port", "achtzig"], 2, "", refused.format("--port: ungültiger Wert „achtzig“")),
        (["--port", "70000"], 2, "", refused.format("--port muss zwischen 0 und 65535 liegen")),
        # A rate so small that its Retry-After would overflow.
        (["--rate", "1e-30"], 2, "",
         refused.format("--rate muss 0 (keine Grenze) sein oder zwischen 0.001 und 1000000 liegen")),
        # The API key never goes out in clear: refused before its file is read.
        (["--api-key-file", "/nonexistent/api-key", "--upstream", "http://127.0.0.1:9"], 2, "",
         refused.format("--api-key-file verlangt einen https-Upstream: über http ginge der "
                        "API-Schlüssel im Klartext hinaus (http://127.0.0.1:9); mit Schlüssel nur "
                        "--upstream https://customer-api.open-meteo.com (oder --upstream "
                        "weglassen)")),
    ]
    # Sanitiser settings pass, nothing else of the caller's environment does.
    environment = {k: v for k, v in os.environ.items()
                   if k.split("_")[0] in ("ASAN", "LSAN", "UBSAN")}
    for arguments, status, out, err in cases:
        # The timeout only keeps a service that wrongly went on serving from hanging the test.
        ended = subprocess.run([executable, *arguments], env=environment,
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                               check=False)
        said = ended.stderr.decode("utf-8", "replace")
        checks.check(f"{' '.join(arguments)}: status {status}", ended.returncode == status,
                     f"status {ended.returncode}")
        checks.check(f"{' '.join(arguments)}: standard output", ended.stdout.decode() == out,
                     repr(ended.stdout))
        checks.check(f"{' '.join(arguments)}: standard error", said == err, repr(said))
    checks.done()
    return 0


if __name__ == "__main__":
    sys.exit(main())
