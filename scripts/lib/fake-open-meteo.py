# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""A stand-in for Open-Meteo on loopback, for the tests that click the weather button.

Usage: python3 fake-open-meteo.py TEMPERATURE [REQUESTS_FILE]

Answers every forecast request with TEMPERATURE, prints its port once it listens, and appends
each request target to REQUESTS_FILE when one is given.
"""

import http.server
import sys
import threading

temperature = sys.argv[1]
requests_file = sys.argv[2] if len(sys.argv) > 2 else None
noted = threading.Lock()
body = ('{"latitude":50.84,"longitude":12.86,"current_units":{"temperature_2m":"°C"},'
        '"current":{"time":"2026-12-16T12:00","interval":900,"temperature_2m":%s}}'
        % temperature).encode()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        if requests_file:
            with noted, open(requests_file, "a", encoding="utf-8") as f:
                f.write(self.path + "\n")
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    """A thread per connection, and a listening queue long enough for many at once: a service
    keeps its connections alive, and several services (a site's instances) ask at once."""
    request_queue_size = 128


server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
