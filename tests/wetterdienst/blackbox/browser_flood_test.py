#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Usage: browser_flood_test.py SERVICE_EXECUTABLE FAKE_OPEN_METEO HTTP_GET_HEADER

A hostile web page in a real browser can neither spend the program's allowance nor the
upstream's quota, nor read an answer. In a network namespace of its own (port 80 is the
service's, with its default limits, in front of the fake Open-Meteo FAKE_OPEN_METEO; the name
rebind.test stands for a rebinding page's and points at loopback), headless Chromium opens
a page served from another origin on loopback. For SECONDS it sends the weather query for ever
new positions to http://localhost, http://127.0.0.1, http://[::1] and http://rebind.test as
images and no-cors fetches, then tries to read /metrics from each. Meanwhile the program's
request (its fields read from HTTP_GET_HEADER, the program's own source) is sent 30 times, four
a second. Checks: every one of the program's requests gets 200; Open-Meteo is asked once, for
the program's position; the page's requests reached the service and were refused (403, and 421
for rebind.test), and the page read nothing; the log stays bounded. Prints the figures. Exits 0,
1 (a check failed) or 77 (skipped: no chromium, or the kernel refuses the namespaces).
"""

import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import blackbox

NAME = "browser_flood_test"
SECONDS = 8
CLICKS = 30
PAGE_PORT = 8000

PAGE = """<!doctype html>
<meta charset="utf-8">
<title>Eine fremde Seite</title>
<script>
const targets = ["http://localhost", "http://127.0.0.1", "http://[::1]", "http://rebind.test"];
const report = (what, data) => fetch("/" + what, {method: "POST", body: JSON.stringify(data)});
async function flood() {
  await report("started", {});
  const until = Date.now() + SECONDS * 1000;
  let sent = 0;
  while (Date.now() < until) {
    const wave = [];
    for (let i = 0; i < 40; i++, sent++) {
      const url = targets[sent % targets.length] + "/data/2.5/weather?lat=" + (sent % 9000) / 100 +
          "&lon=" + (sent * 7 % 18000) / 100 + "&mode=xml&units=metric&lang=de";
      if (sent % 2) {
        const image = new Image();
        wave.push(new Promise(done => { image.onload = image.onerror = done; }));
        image.src = url;
      } else {
        wave.push(fetch(url, {mode: "no-cors", cache: "no-store"}).catch(() => {}));
      }
    }
    await Promise.all(wave);
  }
  const read = {};
  for (const target of targets) {
    try {
      read[target] = await (await fetch(target + "/metrics", {cache: "no-store"})).text();
    } catch (e) {
      read[target] = null;
    }
  }
  await report("done", {sent, read});
}
flood();
</script>
""".replace("SECONDS", str(SECONDS))


class PageServer(http.server.ThreadingHTTPServer):
    """Serves the page and takes its reports."""

    def __init__(self):
        self.reports = {}
        super().__init__(("127.0.0.1", PAGE_PORT), PageHandler)


class PageHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = PAGE.encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        data = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.server.reports[self.path.strip("/")] = json.loads(data or b"{}")
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


def program_fields(header):
    """The fields the program sends after Host, from its own source."""
    with open(header, encoding="utf-8") as f:
        text = f.read()
    block = re.search(r"kRequestFields\[\] = \{(.*?)\};", text, re.S).group(1)
    return "".join(field + "\r\n" for field in re.findall(r'"([^"]*)"', block))


def chromium_command(profile, url):
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    # rebind.test is pointed at loopback by Chromium's own resolver, as a rebinding page's DNS
    # would point it; localhost Chromium always takes as loopback itself. So nothing depends on
    # the machine's /etc/hosts, which a root may lack or have changed.
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--host-resolver-rules=MAP rebind.test 127.0.0.1", f"--user-data-dir={profile}"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium refuses to start as root otherwise
    return [browser, *flags, url]


def metric(text, name):
    match = re.search(re.escape(name) + r" (\d+)", text)
    return int(match.group(1)) if match else 0


def main():
    executable, fake_open_meteo, header = blackbox.arguments(__doc__, 3)
    if not (shutil.which("chromium") or shutil.which("chromium-browser")):
        blackbox.skip(NAME, "chromium is missing (scripts/install-deps)")
    blackbox.enter_namespace(NAME)

    work = tempfile.mkdtemp()
    asked = os.path.join(work, "upstream-requests")
    upstream = subprocess.Popen([sys.executable, fake_open_meteo, "12.5", asked],
                                stdout=subprocess.PIPE, text=True)
    upstream_port = upstream.stdout.readline().strip()
    page = PageServer()
    threading.Thread(target=page.serve_forever, daemon=True).start()
    checks = blackbox.Checks(NAME)
    service = blackbox.Service(executable, "--listen", "127.0.0.1", "--listen", "::1",
                               "--port", "80", "--upstream", f"http://127.0.0.1:{upstream_port}",
                               listen=False)
    browser = subprocess.Popen(chromium_command(os.path.join(work, "profile"),
                                                f"http://127.0.0.1:{PAGE_PORT}/"),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        started = blackbox.wait_until(lambda: "started" in page.reports, 60)
        checks.check("the page runs in Chromium", started)
        click = blackbox.program_request(fields=program_fields(header))
        clicks = []
        for _ in range(CLICKS):
            clicks.append(blackbox.exchange(80, click))
            time.sleep(0.25)  # the pace of a user clicking, not a wait for anything
        answered = sum(status == 200 for status in clicks)
        checks.check(f"{answered} of the program's {CLICKS} requests answered 200 during the flood",
                     answered == CLICKS, clicks)
        done = blackbox.wait_until(lambda: page.reports.get("done"), 60)
        checks.check("the page sent its flood", bool(done) and done["sent"] > 100,
                     done and f"{done['sent']} requests")
        if done:
            read = {target: text for target, text in done["read"].items() if text is not None}
            checks.check("the page read no answer", not read, read)
        metrics = blackbox.fetch(80, b"GET /metrics HTTP/1.1\r\nHost: localhost\r\n\r\n").decode()
        forbidden = metric(metrics, 'wetterdienst_http_replies_total{code="403"}')
        misdirected = metric(metrics, 'wetterdienst_http_replies_total{code="421"}')
        limited = metric(metrics, 'wetterdienst_http_replies_total{code="429"}')
        print(f"{NAME}: {metric(metrics, 'wetterdienst_connections_evicted_total')} connections "
              f"closed to make room, {metric(metrics, 'wetterdienst_connections_refused_total')} "
              "refused")
        checks.check(f"the service refused {forbidden} of the page's requests with 403 and "
                     f"{misdirected} with 421, none with 429", forbidden > 50 and
                     misdirected > 10 and limited == 0)
        with open(asked, encoding="utf-8") as f:
            upstream_calls = f.read().splitlines()
        checks.check(f"Open-Meteo asked {len(upstream_calls)} time(s): the page caused none",
                     len(upstream_calls) == 1, upstream_calls)
        page_lines = [line for line in service.lines() if "Webseite" in line]
        checks.check(f"{len(page_lines)} log lines about the page", len(page_lines) <= 10,
                     page_lines)
    finally:
        browser.kill()
        browser.wait()
        upstream.kill()
        status = service.stop()
        page.shutdown()
    checks.check("the service ends with status 0", status == 0, status)
    if checks.failed:
        print(service.log())
    checks.done()


if __name__ == "__main__":
    main()
