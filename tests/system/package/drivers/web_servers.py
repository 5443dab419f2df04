# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The weather service beside nginx and Apache, inside package-test's Debian root.

Usage (inside the root, as root):
  python3 /root/drivers/web_servers.py links port-80|backend
      which of the two sockets is enabled, by the links that deb-systemd-helper makes
  python3 /root/drivers/web_servers.py triggered APT_LOG WEB_SERVER
      the apt run that installed WEB_SERVER fired the package's trigger after WEB_SERVER's own
      postinst, and the trigger printed its note
  python3 /root/drivers/web_servers.py time-trigger EXECUTABLE RUNS
      prints how long `postinst triggered EXECUTABLE` takes to hand port 80 over (the median of
      RUNS runs, the port-80 socket enabled again before each); a figure, not a check
  python3 /root/drivers/web_servers.py configure
      includes the nginx snippet in the default server and checks `nginx -t`, enables Apache's
      proxy_http and the package's conf and checks `apache2ctl configtest`
  python3 /root/drivers/web_servers.py proxies TEMPERATURE
      in a network namespace of its own (loopback up, and a veth link to a second namespace
      with a client on the network, 192.0.2.2 to this machine's 192.0.2.1): nginx, then
      Apache, in front of the service as its backend socket starts it, in front of a fake
      Open-Meteo answering TEMPERATURE (the program's request answered, the service's own
      refusals of web pages and rebinding names coming through); then in front of a stand-in
      backend on the same unix socket that echoes the request, to see what the web servers
      pass on. The socket file gets the owner, group and mode that the backend unit gives it
      (SocketUser=, SocketGroup=, SocketMode=), for the web servers' workers (www-data) to
      connect as under systemd.
Prints one PASS line per check, or the FAIL line of the first that fails and exits 1; the
trigger's time is a note, not a check. Runs on the gwtest library copied beside it.
"""

import http.client
import http.server
import json
import os
import re
import shlex
import shutil
import socket
import socketserver
import statistics
import subprocess
import sys
import threading
import time

from gwtest.netns import Peer, connects
from gwtest.open_meteo import FakeOpenMeteo
from gwtest.report import Steps

SOCKET = "gradwandler-wetterdienst.socket"
BACKEND = "gradwandler-wetterdienst-backend.socket"
UNITS = "/lib/systemd/system"
LINKS = {"port-80": "/etc/systemd/system/multi-user.target.wants/" + SOCKET,
         "backend": "/etc/systemd/system/sockets.target.wants/" + BACKEND}
POSTINST = "/var/lib/dpkg/info/gradwandler-wetterdienst.postinst"
NGINX_SITE = "/etc/nginx/sites-available/default"
INCLUDE = "include snippets/gradwandler-wetterdienst.conf;"
# The program's request, as its button sends it for Chemnitz.
WEATHER = "/data/2.5/weather?lat=50.833&lon=12.85&mode=xml&units=metric&lang=de"
MACHINE_ADDRESS = "192.0.2.1"
CLIENT_ADDRESS = "192.0.2.2"


steps = Steps("web-servers", "web_servers")
begin, passed, say, fail = steps.begin, steps.passed, steps.say, steps.fail


def run(*command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, check=False, **kwargs)
    if result.returncode != 0:
        fail(f"{' '.join(command)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result.stdout + result.stderr


def wait_for(condition, what, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    fail(f"gave up waiting for {what} after {seconds} s")


def links(expected):
    begin(f"only_the_{expected.replace('-', '_')}_socket_enabled")
    present = {name: os.path.islink(path) for name, path in LINKS.items()}
    if present != {name: name == expected for name in LINKS}:
        fail(f"expected only the {expected} socket enabled, found links: {present}")
    passed(LINKS[expected])


def triggered(log_path, web_server):
    begin(f"the_trigger_runs_after_{web_server}s_postinst")
    with open(log_path, encoding="utf-8", errors="replace") as f:
        log = f.read()
    setting_up = log.find(f"Setting up {web_server} ")
    trigger = log.find("Processing triggers for gradwandler-wetterdienst ")
    if setting_up < 0 or trigger < setting_up:
        fail(f"the package's trigger did not run after {web_server}'s postinst:\n{log}")
    if "leaves port 80 to the web server" not in log[trigger:]:
        fail(f"the trigger printed no note:\n{log[trigger:]}")
    passed("and printed its note")


def time_trigger(executable, runs):
    begin("a_timed_trigger_hands_port_80_over")
    env = dict(os.environ, DPKG_MAINTSCRIPT_PACKAGE="gradwandler-wetterdienst",
               DPKG_MAINTSCRIPT_NAME="postinst")
    times = []
    for _ in range(runs):
        run("systemctl", "disable", "--quiet", BACKEND)
        run("systemctl", "enable", "--quiet", SOCKET)
        start = time.monotonic()
        run("sh", POSTINST, "triggered", executable, env=env)
        times.append(time.monotonic() - start)
        if not os.path.islink(LINKS["backend"]) or os.path.islink(LINKS["port-80"]):
            fail("a timed trigger did not hand port 80 over")
    say(f"the trigger hands port 80 over in {statistics.median(times) * 1000:.0f} ms "
        f"(median of {runs}, no systemd running)")


def configure():
    begin("nginx_t_passes_with_the_snippet")
    with open(NGINX_SITE, encoding="utf-8") as f:
        site = f.read()
    # Into the server block that answers localhost: Debian's default server.
    site, count = re.subn(r"(\n\s*server_name _;\n)", r"\1\t" + INCLUDE + "\n", site, count=1)
    if count != 1:
        fail(f"no server_name line in {NGINX_SITE}")
    with open(NGINX_SITE, "w", encoding="utf-8") as f:
        f.write(site)
    run("nginx", "-t")
    passed(f"\"{INCLUDE}\" in the default server")
    begin("apache2ctl_configtest_passes_with_the_conf")
    run("a2enmod", "-q", "proxy_http")
    run("a2enconf", "-q", "gradwandler-wetterdienst")
    run("apache2ctl", "configtest")
    passed("proxy_http and the conf gradwandler-wetterdienst enabled")


# --- In a network namespace of its own --------------------------------------------------------

def get(path, headers=None, source=None, host="127.0.0.1"):
    """A GET to port 80 with exactly the given header fields (Host among them)."""
    connection = http.client.HTTPConnection(host, 80, timeout=30,
                                            source_address=(source, 0) if source else None)
    connection.putrequest("GET", path, skip_host=True, skip_accept_encoding=True)
    for name, value in (headers or {"Host": "localhost"}).items():
        connection.putheader(name, value)
    connection.endheaders()
    response = connection.getresponse()
    body = response.read().decode("utf-8", errors="replace")
    connection.close()
    return response.status, dict(response.getheaders()), body


class Server:
    """A process that serves on a port until stopped."""

    def __init__(self, name, start, stop=None, port=80):
        self.name, self.stop_command, self.port = name, stop, port
        self.process = subprocess.Popen(start, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        wait_for(lambda: connects(port), f"{name} to listen on port {port}")

    def stop(self):
        if self.stop_command:
            subprocess.run(self.stop_command, capture_output=True, check=False)
        self.process.terminate()
        self.process.wait()
        wait_for(lambda: not connects(self.port), f"{self.name} to free port {self.port}")


WEB_SERVERS = [
    ("nginx", ["nginx"], ["nginx", "-s", "stop"]),
    # apache2ctl reads Debian's envvars (user, run and log folders) itself.
    ("Apache", ["apache2ctl", "start"], ["apache2ctl", "stop"]),
]


def backend_unit():
    """The backend unit's unix socket, and its owner, group and mode."""
    with open(os.path.join(UNITS, BACKEND), encoding="utf-8") as f:
        unit = f.read()
    streams = re.findall(r"^ListenStream=(\S+)$", unit, re.M)
    if len(streams) != 1 or not streams[0].startswith("/"):
        fail(f"{BACKEND} listens on {streams}, not on one unix socket")
    settings = dict(re.findall(r"^(Socket(?:User|Group|Mode))=(\S+)$", unit, re.M))
    return streams[0], settings.get("SocketUser", "root"), settings.get("SocketGroup", "root"), \
        int(settings.get("SocketMode", "0666"), 8)


def unix_connects(path):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        try:
            s.connect(path)
            return True
        except OSError:
            return False


def as_the_unit_makes_it(path):
    """The socket file's owner, group and mode as systemd gives them from the unit."""
    _, user, group, mode = backend_unit()
    wait_for(lambda: os.path.exists(path), f"the socket {path}")
    shutil.chown(path, user, group)
    os.chmod(path, mode)


def start_service(upstream_port):
    """The service as its backend socket starts it: systemd-socket-activate on the socket's
    address, the service unit's ExecStart with the flags of /etc/default."""
    with open("/etc/default/gradwandler-wetterdienst", "w", encoding="utf-8") as f:
        f.write(f'WETTERDIENST_OPTIONS="--upstream http://127.0.0.1:{upstream_port}"\n')
    with open(os.path.join(UNITS, "gradwandler-wetterdienst.service"), encoding="utf-8") as f:
        exec_start = re.search(r"^ExecStart=(.*)$", f.read(), re.M).group(1)
    options = f"--upstream http://127.0.0.1:{upstream_port}"
    command = shlex.split(exec_start.replace("$WETTERDIENST_OPTIONS", options))
    path = backend_unit()[0]
    os.makedirs(os.path.dirname(path), mode=0o755, exist_ok=True)
    process = subprocess.Popen(["systemd-socket-activate", "-l", path] + command,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    as_the_unit_makes_it(path)
    return process


class Echo(http.server.BaseHTTPRequestHandler):
    """Answers every request with what arrived: its target and its header fields."""
    protocol_version = "HTTP/1.1"
    seen = []

    last_headers = {}

    def do_GET(self):
        Echo.seen.append(self.path)
        Echo.last_headers = dict(self.headers.items())
        body = json.dumps({"path": self.path, "headers": dict(self.headers.items())}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass

    def address_string(self):
        return "the web server"


def request_without_host(target):
    """The status of an HTTP/1.0 request to port 80 without a Host field."""
    with socket.create_connection(("127.0.0.1", 80), timeout=30) as connection:
        connection.sendall(f"GET {target} HTTP/1.0\r\n\r\n".encode())
        data = b""
        while b"\r\n" not in data:
            piece = connection.recv(4096)
            if not piece:
                break
            data += piece
    return int(data.split(b" ", 2)[1]) if data.startswith(b"HTTP/") else data


def check_through(name, temperature):
    begin(f"{name.lower()}_passes_the_programs_request_to_the_service")
    status, headers, body = get(WEATHER)
    if status != 200 or f'<temperature value="{temperature}" unit="celsius"/>' not in body:
        fail(f"{name}: the program's request gave {status}:\n{body}")
    cors = [h for h in headers if h.lower().startswith("access-control-")]
    if cors:
        fail(f"{name}: the answer carries CORS fields {cors}")
    passed(f"http://localhost{WEATHER} gives 200 with {temperature} °C")
    begin(f"{name.lower()}_passes_the_services_own_refusals")
    # The service's own screen of web pages and DNS rebinding works through the web server:
    # (fields sent, status expected from the service)
    cases = [({"Host": "localhost:80", "Sec-Fetch-Site": "none"}, 200),
             ({"Host": "rebound.example"}, 421),
             ({"Host": "localhost", "Origin": "http://rebound.example"}, 403),
             ({"Host": "localhost", "Sec-Fetch-Site": "cross-site"}, 403)]
    for sent, expected in cases:
        status, _, body = get(WEATHER, sent)
        if status != expected:
            fail(f"{name}: {sent} gave {status}, expected {expected} from the service:\n{body}")
    passed("a rebinding Host gets the service's 421, a page's Origin or Sec-Fetch-Site its 403")
    # A figure, not a check: what the web server makes of a request without Host (HTTP/1.0)
    # decides the service's answer (the Host it passes on: see the fields' check).
    say(f"{name}: an HTTP/1.0 request without Host gets {request_without_host(WEATHER)} from "
        "the service")


def check_headers(name):
    begin(f"{name.lower()}_passes_the_fields_on_unchanged")
    # (fields the client sends, the Host that nginx passes on: $host, the name without its
    # port); each other field must arrive unchanged, Apache's Host too.
    cases = [
        ({"Host": "localhost"}, "localhost"),
        ({"Host": "127.0.0.1:80"}, "127.0.0.1"),
        ({"Host": "[::1]"}, "[::1]"),
        ({"Host": "rebound.example", "Origin": "http://rebound.example",
          "Sec-Fetch-Site": "cross-site", "Sec-Fetch-Mode": "cors", "Sec-Fetch-Dest": "empty"},
         "rebound.example"),
        ({"Host": "localhost", "Sec-Fetch-Site": "none"}, "localhost"),
    ]
    for sent, nginx_host in cases:
        status, _, body = get(WEATHER, sent)
        if status != 200:
            fail(f"{name}: {sent} gave {status} from the echo:\n{body}")
        arrived = {k.lower(): v for k, v in json.loads(body)["headers"].items()}
        expected = dict(sent, Host=nginx_host) if name == "nginx" else sent
        for field, value in expected.items():
            if arrived.get(field.lower()) != value:
                fail(f"{name}: {field}: {value!r} arrived as {arrived.get(field.lower())!r}")
        if json.loads(body)["path"] != WEATHER:
            fail(f"{name}: the target arrived as {json.loads(body)['path']}")
    # HTTP/1.0 needs no Host, but the backend's HTTP/1.1 does.
    status = request_without_host(WEATHER)
    if status != 200 or "host" not in {k.lower() for k in Echo.last_headers}:
        fail(f"{name}: an HTTP/1.0 request without Host gave {status}, arriving with "
             f"{Echo.last_headers}")
    passed(f"Origin and Sec-Fetch-* arrive at the backend as sent, Host as sent "
           f"{'without its port' if name == 'nginx' else 'too'} ({len(cases)} requests); "
           f"one without Host arrives with Host: {Echo.last_headers.get('Host')}")
    begin(f"{name.lower()}_keeps_other_paths_and_the_network_out")
    # Exactly the weather path, and only for this machine's clients.
    Echo.seen.clear()
    for path in ("/data/2.5/weatherX?lat=1&lon=2", "/data/2.5/weather/x", "/healthz",
                 "/data/2.5/"):
        status, _, _ = get(path)
        if status != 404:
            fail(f"{name}: {path} gave {status}, not the web server's own 404")
    status = network_client.get(WEATHER)
    if status != "403":
        fail(f"{name}: a client from the network ({CLIENT_ADDRESS}) got {status}, not 403")
    if Echo.seen:
        fail(f"{name}: passed on what it must not: {Echo.seen}")
    passed("other paths stay the web server's (404), a network client gets 403")


class NetworkClient(Peer):
    """A host on the network, linked to this namespace."""

    def __init__(self):
        super().__init__(MACHINE_ADDRESS, CLIENT_ADDRESS)

    def get(self, path):
        """The status of a GET to this machine's network address, as a string."""
        return self.inside(sys.executable, "-c", (
            "import http.client, sys\n"
            f"c = http.client.HTTPConnection('{MACHINE_ADDRESS}', 80, timeout=30)\n"
            f"c.request('GET', sys.argv[1], headers={{'Host': 'localhost'}})\n"
            "print(c.getresponse().status)\n"), path).strip()


network_client = None


def proxies(temperature):
    global network_client  # pylint: disable=global-statement
    begin("the_service_behind_its_backend_socket")
    run("ip", "link", "set", "lo", "up")
    network_client = NetworkClient()
    path = backend_unit()[0]
    with FakeOpenMeteo(temperature) as upstream:
        service = start_service(upstream.port)
        wait_for(lambda: unix_connects(path), f"the backend socket to listen on {path}")
        for name, start, stop in WEB_SERVERS:
            server = Server(name, start, stop)
            check_through(name, temperature)
            server.stop()
        service.terminate()
        service.wait()
        wait_for(lambda: not unix_connects(path), f"the service to leave {path}")

    if os.path.exists(path):
        os.unlink(path)
    echo = socketserver.ThreadingUnixStreamServer(path, Echo)
    as_the_unit_makes_it(path)
    threading.Thread(target=echo.serve_forever, daemon=True).start()
    for name, start, stop in WEB_SERVERS:
        server = Server(name, start, stop)
        check_headers(name)
        server.stop()
    echo.shutdown()
    network_client.close()


def main():
    commands = {
        "links": lambda a: links(a[0]),
        "triggered": lambda a: triggered(a[0], a[1]),
        "time-trigger": lambda a: time_trigger(a[0], int(a[1])),
        "configure": lambda a: configure(),
        "proxies": lambda a: proxies(a[0]),
    }
    if len(sys.argv) < 2 or sys.argv[1] not in commands:
        print(__doc__, file=sys.stderr)
        return 2
    commands[sys.argv[1]](sys.argv[2:])
    return 0


if __name__ == "__main__":
    sys.exit(main())
