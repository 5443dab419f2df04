# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""A stand-in for Open-Meteo on loopback, for the drivers and benchmarks that ask the weather
service (or, through it, the program's button) for the current temperature.

The reply's body is open_meteo_forecast.json beside this file, the one copy of Open-Meteo's
answer in the project (the C++ benchmarks read it too), with $temperature standing for the
JSON text of current.temperature_2m and $unit for its unit.

As a program (python3 -m gwtest.open_meteo TEMPERATURE [REQUESTS_FILE] [--port PORT]
[--limiter] [--refusal-file FILE]): answers every GET with the forecast for TEMPERATURE, prints
its port once it listens, and appends each request target to REQUESTS_FILE when one is given.

Open-Meteo's own refusals, as its source gives them (RateLimiter.swift,
ConcurrencyGroupLimiter.swift; the body {"error": true, "reason": ...}, no Retry-After):
  --limiter            per client address one call runs and four more wait (each held for
                       --hold seconds), and a sixth at once gets 429 "Too many concurrent
                       requests", as the free API does;
  --refusal-file FILE  while FILE names a refusal (minutely, hourly, daily, concurrent,
                       overloaded, bad_request, unauthorized), every call gets it; the file is read
                       anew for each call, so a driver switches the refusals on and off.
Refused calls are noted in REQUESTS_FILE as well: they are calls all the same.
"""

import argparse
import collections
import http.server
import json
import os
import string
import threading
import time

BODY_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "open_meteo_forecast.json")


def forecast_body(temperature, unit="°C"):
    """Open-Meteo's reply to the service's request, as bytes."""
    with open(BODY_FILE, encoding="utf-8") as f:
        template = string.Template(f.read().strip())
    return template.substitute(temperature=temperature, unit=unit).encode()


# Open-Meteo's refusals: status and reason, word for word.
REFUSALS = {
    "minutely": (429, "Minutely API request limit exceeded. Please try again in one minute."),
    "hourly": (429, "Hourly API request limit exceeded. Please try again in the next hour."),
    "daily": (429, "Daily API request limit exceeded. Please try again tomorrow."),
    "concurrent": (429, "Too many concurrent requests"),
    "overloaded": (503, "The service is overloaded"),
    "bad_request": (400, "Cannot initialize CurrentVariable from invalid String value"),
    "unauthorized": (401, "API key required. Please add &apikey= to the URL."),
}


def refusal_body(reason):
    return json.dumps({"error": True, "reason": reason}).encode()


class Limiter:
    """Open-Meteo's ConcurrencyGroupLimiter for its free API: per address one call running,
    up to five in all (the rest waiting in turn); beyond that, refused. `most` is the most
    calls of one address that were in at once, `refused` how many were refused."""
    RUNNING = 1
    HARD = 5

    def __init__(self, hold):
        self.hold = hold
        self.condition = threading.Condition()
        self.inside = collections.Counter()  # per address: running and waiting
        self.running = collections.Counter()
        self.most = 0
        self.refused = 0

    def enter(self, address):
        """False when the address has HARD calls in already."""
        with self.condition:
            if self.inside[address] >= self.HARD:
                self.refused += 1
                return False
            self.inside[address] += 1
            self.most = max(self.most, self.inside[address])
            self.condition.wait_for(lambda: self.running[address] < self.RUNNING)
            self.running[address] += 1
        time.sleep(self.hold)
        return True

    def leave(self, address):
        with self.condition:
            self.running[address] -= 1
            self.inside[address] -= 1
            self.condition.notify_all()


def refusal_named(refusal_file):
    """The refusal the file names now, or None."""
    if not refusal_file:
        return None
    try:
        with open(refusal_file, encoding="utf-8") as f:
            return REFUSALS.get(f.read().strip())
    except OSError:
        return None


def handler(body, requests_file=None, seen=None, limiter=None, refusal_file=None):
    noted = threading.Lock()  # one thread per connection: one line at a time into the file

    class Forecast(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):  # pylint: disable=invalid-name  # http.server's name
            if seen is not None:
                seen.append(self.path)
            if requests_file:
                with noted, open(requests_file, "a", encoding="utf-8") as f:
                    f.write(self.path + "\n")
            address = self.client_address[0]
            refusal = refusal_named(refusal_file)
            if refusal is not None:
                self.refuse(refusal)
            elif limiter is None:
                self.answer(200, body)
            elif not limiter.enter(address):
                self.refuse(REFUSALS["concurrent"])
            else:
                try:
                    self.answer(200, body)
                finally:
                    limiter.leave(address)

        def refuse(self, refusal):
            self.answer(refusal[0], refusal_body(refusal[1]))

        def answer(self, status, content):
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(content)))
            self.end_headers()
            self.wfile.write(content)

        def log_message(self, *args):  # pylint: disable=arguments-differ
            pass
    return Forecast


class Server(http.server.ThreadingHTTPServer):
    """A thread per connection, and a listening queue long enough for many at once: a service
    keeps its connections alive, and several services (a site's instances) ask at once."""
    request_queue_size = 128
    daemon_threads = True


class InTheBackground:
    """An HTTP stand-in on loopback, served on a thread of the driver while the `with` block
    runs: `url` and `port` to hand to the service."""

    def __init__(self, handler_class, port=0):
        self.server = Server(("127.0.0.1", port), handler_class)
        self.port = self.server.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


class FakeOpenMeteo(InTheBackground):
    """The stand-in for Open-Meteo: `requests` the targets it was asked for."""

    def __init__(self, temperature, port=0, unit="°C", limiter=None, refusal_file=None):
        self.requests = []
        self.limiter = limiter
        super().__init__(handler(forecast_body(temperature, unit), seen=self.requests,
                                 limiter=limiter, refusal_file=refusal_file), port)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("temperature")
    parser.add_argument("requests_file", nargs="?")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--limiter", action="store_true",
                        help="Open-Meteo's limit of calls at once per address")
    parser.add_argument("--hold", type=float, default=0.05,
                        help="seconds each call runs under --limiter")
    parser.add_argument("--refusal-file", help="names the refusal every call gets, if any")
    args = parser.parse_args()
    limiter = Limiter(args.hold) if args.limiter else None
    server = Server(("127.0.0.1", args.port),
                    handler(forecast_body(args.temperature), args.requests_file, limiter=limiter,
                            refusal_file=args.refusal_file))
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
