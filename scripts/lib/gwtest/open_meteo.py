# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""A stand-in for Open-Meteo on loopback, for the drivers and benchmarks that ask the weather
service (or, through it, the program's button) for the current temperature.

The reply's body is open_meteo_forecast.json beside this file, the one copy of Open-Meteo's
answer in the project (the C++ benchmarks read it too), with $temperature standing for the
JSON text of current.temperature_2m and $unit for its unit.

As a program (python3 -m gwtest.open_meteo TEMPERATURE [REQUESTS_FILE] [--port PORT]): answers
every GET with the forecast for TEMPERATURE, prints its port once it listens, and appends each
request target to REQUESTS_FILE when one is given.
"""

import argparse
import http.server
import os
import string
import threading

BODY_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "open_meteo_forecast.json")


def forecast_body(temperature, unit="°C"):
    """Open-Meteo's reply to the service's request, as bytes."""
    with open(BODY_FILE, encoding="utf-8") as f:
        template = string.Template(f.read().strip())
    return template.substitute(temperature=temperature, unit=unit).encode()


def handler(body, requests_file=None, seen=None):
    noted = threading.Lock()  # one thread per connection: one line at a time into the file

    class Forecast(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):  # pylint: disable=invalid-name  # http.server's name
            if seen is not None:
                seen.append(self.path)
            if requests_file:
                with noted, open(requests_file, "a", encoding="utf-8") as f:
                    f.write(self.path + "\n")
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):  # pylint: disable=arguments-differ
            pass
    return Forecast


class Server(http.server.ThreadingHTTPServer):
    """A thread per connection, and a listening queue long enough for many at once: a service
    keeps its connections alive, and several services (a site's instances) ask at once."""
    request_queue_size = 128
    daemon_threads = True


class FakeOpenMeteo:
    """The stand-in on a thread of the driver: `url` to hand to the service, `requests` the
    targets it was asked for."""

    def __init__(self, temperature, port=0, unit="°C"):
        self.requests = []
        self.server = Server(
            ("127.0.0.1", port), handler(forecast_body(temperature, unit), seen=self.requests))
        self.port = self.server.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("temperature")
    parser.add_argument("requests_file", nargs="?")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    server = Server(("127.0.0.1", args.port),
                                    handler(forecast_body(args.temperature), args.requests_file))
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
