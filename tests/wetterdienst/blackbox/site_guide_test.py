#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Usage: site_guide_test.py SERVICE_EXECUTABLE UNIT_DIR GUIDE

Follows the site administrator's guide GUIDE (docs/site-service.md) with real components: the
blocks it marks with an HTML comment `<!-- site-test: NAME -->` on the line before their fence
(which a reader of the page does not see) are read from the page and used as they stand:
  redis.conf, redis-tls,       Redis' lines, the block that makes the CA and Redis' certificate,
  redis-password               and the block that adds the instances' ACL user and prints the
                               instances' line for its password;
  instance-socket              the drop-in for the packaged socket (its port; checked with
                               `systemd-analyze verify` beside the units of UNIT_DIR);
  instance-ca                  the block that installs the CA on an instance;
  instance-options             the block that writes the instances' flags;
  instance-start               the commands that start an instance;
  instance-log                 the line an instance writes when it starts;
  haproxy.cfg                  the addition to Debian's /etc/haproxy/haproxy.cfg;
  haproxy-state, …-output      the command that reads haproxy's state, and what it prints.
Every `sh` block of the page must be valid shell (`sh -n`), and the exposure the page quotes
for the packaged unit must be what `systemd-analyze security --offline=yes` measures.

What differs here from a site, and why; nothing else of the page is changed:
  - One machine plays every one: in a network namespace of its own (as its root, through
    `unshare --map-root-user` when not root), the page's network 192.0.2.0/24 is on loopback,
    so that its addresses and ports (80, 6379, 8080) stand as printed.
  - The shell blocks, Redis' lines and the instances' flags have /etc/ and /run/ under this
    test's folder, and the blocks run with a `systemctl` and a `chown` that only note what
    they were asked: the test starts Redis, haproxy and the instances itself, and every file
    is its own. The CA made on Redis' machine is the one the instance's block installs.
  - Redis starts with the page's lines and the ACL user its block added, from the folder.
  - Each instance runs as the packaged unit runs it (`--systemd-sockets $WETTERDIENST_OPTIONS`,
    the options and the password from the flags file, as systemd reads it), but listening on
    the address haproxy's server line names instead of every address, the three machines being
    one here, and asking the fake Open-Meteo (`--upstream`). It runs in a user namespace of its
    own without root, as the unit's transient user does: started as root, the service would
    become `nobody`, which a namespace mapping only its own user has not.
  - haproxy runs in the foreground on a copy of this machine's Debian haproxy.cfg without its
    `user`, `group` and `chroot` lines (a normal user can switch neither user nor root) and its
    `log /dev/log` lines (the test's haproxy stays out of this machine's log), the admin socket
    under the folder, the page's addition at its end.
Then: Redis answers the page's user over TLS, verified against the page's CA for its address,
and refuses a client without it; a query for the desktops' name through haproxy reaches the
fake Open-Meteo once and is answered, from each instance in turn; the page's command prints what the page says; and once
haproxy has reset the connections it kept to the instances, with its health checks going on
meanwhile, every instance has written the page's one start line and nothing else. Waits for
conditions, never for fixed times. Exits 0, 1 (a check failed) or 77 (skipped: a component is
missing).
"""

import os
import re
import shlex
import shutil
import socket
import ssl
import subprocess
import tempfile

import blackbox
from gwtest.netns import run_in_own_network
from gwtest.open_meteo import FakeOpenMeteo

NAME = "site_guide_test"
WAIT = 20  # seconds any one condition may take
# haproxy closes its idle connections to a server every 5 s, a part of them at a time.
IDLE_CLOSE = 40
TEMPERATURE = "7.5"
POSITION = "lat=50.83&lon=12.85"
DEBIAN_HAPROXY = "/etc/haproxy/haproxy.cfg"
# The lines of Debian's haproxy.cfg a normal user's haproxy cannot have (see above).
DROPPED = re.compile(r"^\s*(user|group|chroot)\s|^\s*log\s+/dev/log\s")
MARK = re.compile(r"^<!-- site-test: ([\w.-]+) -->\s*$")
FENCE = re.compile(r"^(```+|~~~+)\s*([\w-]*)\s*$")
# haproxy is in /usr/sbin, which a normal user's PATH leaves out.
TOOL_PATH = os.environ.get("PATH", "/usr/bin:/bin") + ":/usr/sbin:/sbin"


def fenced_blocks(text):
    """Every fenced block of the page as (mark or None, language, text)."""
    lines = text.splitlines()
    blocks, i = [], 0
    while i < len(lines):
        fence = FENCE.match(lines[i])
        if not fence:
            i += 1
            continue
        end = next((j for j in range(i + 1, len(lines)) if lines[j].strip() == fence.group(1)),
                   None)
        if end is None:
            raise ValueError(f"the block at line {i + 1} has no end")
        mark = MARK.match(lines[i - 1]) if i > 0 else None
        blocks.append((mark.group(1) if mark else None, fence.group(2),
                       "\n".join(lines[i + 1:end]) + "\n"))
        i = end + 1
    return blocks


class Guide:
    """The page's marked blocks by name, and its text."""

    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            self.text = f.read()
        self.blocks = fenced_blocks(self.text)
        self.marked = {}
        for mark, _, text in self.blocks:
            if mark is not None:
                if mark in self.marked:
                    raise ValueError(f"two blocks are marked {mark}")
                self.marked[mark] = text
        for line in self.text.splitlines():
            if MARK.match(line) and not any(mark == MARK.match(line).group(1)
                                            for mark, _, _ in self.blocks):
                raise ValueError(f"the mark {line.strip()} is not right before a block")

    def __getitem__(self, name):
        if name not in self.marked:
            raise ValueError(f"the page has no block marked {name}")
        return self.marked[name]


class Folder:
    """The test's stand-ins for /etc and /run, and a systemctl that notes what it is asked."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="site-guide-")
        for sub in ("etc/redis", "etc/default", "run/haproxy", "bin"):
            os.makedirs(os.path.join(self.path, sub))
        self.calls = os.path.join(self.path, "systemctl-calls")
        for tool in ("systemctl", "chown"):
            stub = os.path.join(self.path, "bin", tool)
            with open(stub, "w", encoding="utf-8") as f:
                f.write(f'#!/bin/sh\necho "{tool} $*" >> {shlex.quote(self.calls)}\n')
            os.chmod(stub, 0o755)

    def placed(self, text):
        """A shell block with its /etc/ and /run/ paths under the folder."""
        return self.run_placed(re.sub(r"(?<![\w/])/etc/", self.path + "/etc/", text))

    def run_placed(self, text):
        """`text` with haproxy's admin socket under the folder."""
        return text.replace("/run/haproxy/", self.path + "/run/haproxy/")

    def run(self, block):
        """Runs a shell block of the page as root would paste it; its output."""
        env = dict(os.environ, PATH=os.path.join(self.path, "bin") + ":" + TOOL_PATH)
        done = subprocess.run(["sh", "-e", "-c", self.placed(block)], env=env, cwd=self.path,
                              capture_output=True, text=True, timeout=WAIT, check=False)
        if done.returncode != 0:
            raise RuntimeError(f"the block failed ({done.returncode}):\n{block}{done.stderr}")
        return done.stdout

    def systemctl_calls(self, tool="systemctl"):
        if not os.path.exists(self.calls):
            return []
        with open(self.calls, encoding="utf-8") as f:
            return [line.split(" ", 1)[1] for line in f.read().splitlines()
                    if line.split(" ", 1)[0] == tool]

    def file(self, *parts):
        return os.path.join(self.path, *parts)


def environment_file(path):
    """The variables of a file as systemd's EnvironmentFile= reads it (KEY=VALUE, a value
    optionally in double quotes)."""
    variables = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            key, value = line.split("=", 1)
            variables[key] = " ".join(shlex.split(value)) if value.startswith('"') else value
    return variables


def metrics(address, port):
    """An instance's /metrics, asked from loopback as its own administrator would."""
    return blackbox.metrics(port, address, source="127.0.0.1", timeout=10)


def redis_says(address, port, ca, commands):
    """Redis' first answer to `commands` over TLS, its certificate verified against `ca` for
    `address`, as an instance verifies it."""
    context = ssl.create_default_context(cafile=ca)
    try:
        with socket.create_connection((address, port), timeout=2) as raw, \
                context.wrap_socket(raw, server_hostname=address) as s:
            s.sendall(commands)
            answer = b""
            while answer.count(b"\r\n") < commands.count(b"\r\n"):
                piece = s.recv(256)
                if not piece:
                    break
                answer += piece
            return answer.decode(errors="replace")
    except (OSError, ssl.SSLError) as error:
        return str(error)


def main():
    executable, unit_dir, guide_path = blackbox.arguments(__doc__, 3)
    for tool in ("redis-server", "haproxy", "socat", "unshare", "ip"):
        if shutil.which(tool, path=TOOL_PATH) is None:
            blackbox.skip(NAME, f"{tool} is missing")
    if not os.path.exists(DEBIAN_HAPROXY):
        blackbox.skip(NAME, f"{DEBIAN_HAPROXY} is missing (haproxy's package is not installed)")
    run_in_own_network()
    os.environ["PATH"] = TOOL_PATH
    checks = blackbox.Checks(NAME)
    guide = Guide(guide_path)
    static_checks(checks, guide, unit_dir)
    subprocess.run(["ip", "addr", "add", "192.0.2.1/24", "dev", "lo"], check=True)
    folder = Folder()
    processes = []
    try:
        run(checks, guide, folder, executable, unit_dir, processes)
    finally:
        for process in reversed(processes):
            if isinstance(process, blackbox.Service):
                process.stop()
            elif process.poll() is None:
                process.terminate()
                process.wait(10)
        shutil.rmtree(folder.path, ignore_errors=True)
    checks.done()


def static_checks(checks, guide, unit_dir):
    """What needs nothing running: the shell blocks' syntax, the socket drop-in, the score."""
    for mark, language, text in guide.blocks:
        if language == "sh":
            done = subprocess.run(["sh", "-n", "-c", text], capture_output=True, text=True,
                                  check=False)
            checks.check(f"the sh block {mark or text.splitlines()[0]!r} is valid shell",
                         done.returncode == 0, done.stderr.strip())
    if shutil.which("systemd-analyze") is None:
        print(f"{NAME}: systemd-analyze is missing, the unit checks are left out")
        return
    with tempfile.TemporaryDirectory(prefix="site-guide-units-") as units:
        for unit in os.listdir(unit_dir):
            shutil.copy(os.path.join(unit_dir, unit), units)
        drop_in = os.path.join(units, "gradwandler-wetterdienst.socket.d")
        os.mkdir(drop_in)
        with open(os.path.join(drop_in, "site.conf"), "w", encoding="utf-8") as f:
            f.write(guide["instance-socket"])
        done = subprocess.run(["systemd-analyze", "verify", "--man=no",
                               "gradwandler-wetterdienst.socket"],
                              env=dict(os.environ, SYSTEMD_UNIT_PATH=units + ":"),
                              capture_output=True, text=True, check=False)
        said = done.stdout + done.stderr
        checks.check("the socket's drop-in passes systemd-analyze verify",
                     done.returncode == 0 and "gradwandler-wetterdienst" not in said, said.strip())
    done = subprocess.run(["systemd-analyze", "security", "--offline=yes", "--no-pager",
                           os.path.join(unit_dir, "gradwandler-wetterdienst.service")],
                          capture_output=True, text=True, check=False)
    measured = re.search(r"Overall exposure level for \S+: (\d+\.\d) (\w+)", done.stdout)
    quoted = re.search(r'rates it (\d+\.\d) "(\w+)"', guide.text)
    checks.check("the page quotes the packaged unit's exposure as measured",
                 measured is not None and quoted is not None
                 and measured.groups() == quoted.groups(),
                 (measured.groups() if measured else done.stdout[-200:],
                  quoted.groups() if quoted else "no figure on the page"))


def haproxy_config(guide, folder):
    """Debian's haproxy.cfg as this machine has it, less what a normal user cannot have, the
    page's addition at its end."""
    with open(DEBIAN_HAPROXY, encoding="utf-8") as f:
        debian = [line for line in f.read().splitlines() if not DROPPED.match(line)]
    path = folder.file("haproxy.cfg")
    with open(path, "w", encoding="utf-8") as f:
        f.write(folder.run_placed("\n".join(debian) + "\n\n" + guide["haproxy.cfg"]))
    return path


def start_redis(checks, guide, folder, processes):
    """Redis with the page's lines, certificate and the ACL user its block adds; the line it
    prints for the instances."""
    conf = folder.file("etc", "redis", "redis.conf")
    with open(conf, "w", encoding="utf-8") as f:
        f.write(folder.placed(guide["redis.conf"]))
    folder.run(guide["redis-tls"])
    tls = folder.file("etc", "redis", "tls")
    checks.check("the keys are readable by their owner alone",
                 all(os.stat(os.path.join(tls, key)).st_mode & 0o777 == 0o600
                     for key in ("ca.key", "redis.key")))
    checks.check("Redis' key is handed to Redis' user",
                 "redis:redis redis.key" in folder.systemctl_calls("chown"),
                 folder.systemctl_calls("chown"))
    printed = folder.run(guide["redis-password"]).strip()
    checks.check("the password block asks systemd to restart Redis",
                 "restart redis-server" in folder.systemctl_calls(), folder.systemctl_calls())
    password = printed.split("=", 1)[1] if printed.startswith("WETTERDIENST_REDIS_PASSWORD=") \
        else None
    checks.check("the password block prints the instances' line", password, printed)
    if password is None:
        raise RuntimeError("no password")
    lines = guide["redis.conf"].split()
    address = lines[lines.index("bind") + 1]
    port = int(lines[lines.index("tls-port") + 1])
    user = re.search(r"^user (\S+) on ", guide["redis-password"], re.M)
    checks.check("the password block adds a user for the instances", user)
    process = subprocess.Popen(["redis-server", conf], cwd=folder.path,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    processes.append(process)
    ca = os.path.join(tls, "ca.crt")
    auth = f"AUTH {user.group(1) if user else 'default'} {password}\r\nPING\r\n".encode()
    checks.check("Redis answers the page's user with the password, over TLS for its address",
                 blackbox.wait_until(lambda: redis_says(address, port, ca, auth)
                                     == "+OK\r\n+PONG\r\n", WAIT),
                 redis_says(address, port, ca, auth))
    checks.check("Redis refuses without it",
                 redis_says(address, port, ca, b"PING\r\n").startswith("-NOAUTH"),
                 redis_says(address, port, ca, b"PING\r\n"))
    return printed


def run(checks, guide, folder, executable, unit_dir, processes):
    password_line = start_redis(checks, guide, folder, processes)

    # The CA, copied from Redis' machine as the page says, installed as its block does.
    shutil.copy(folder.file("etc", "redis", "tls", "ca.crt"), folder.file("redis-ca.crt"))
    folder.run(guide["instance-ca"])

    # The instances' flags file, as the page writes it and tells to complete it.
    folder.run(guide["instance-options"])
    options_file = folder.file("etc", "default", "gradwandler-wetterdienst")
    checks.check("the flags file is readable by root only",
                 os.stat(options_file).st_mode & 0o777 == 0o600, oct(os.stat(options_file).st_mode))
    with open(options_file, "a", encoding="utf-8") as f:
        f.write(password_line + "\n")
    variables = environment_file(options_file)
    options = folder.placed(variables["WETTERDIENST_OPTIONS"]).split()
    allowed = options[options.index("--allow-host") + 1]
    with open(os.path.join(unit_dir, "gradwandler-wetterdienst.service"), encoding="utf-8") as f:
        exec_start = re.search(r"^ExecStart=(.*)$", f.read(), re.M).group(1).split()
    checks.check("the packaged unit starts the service with the flags file's options",
                 exec_start[1:] == ["--systemd-sockets", "$WETTERDIENST_OPTIONS"], exec_start)

    asked_before = len(folder.systemctl_calls())
    folder.run(guide["instance-start"])
    started = [call.split()[-1] for call in folder.systemctl_calls()[asked_before:]]
    checks.check("the start commands name the packaged socket",
                 started and all(os.path.exists(os.path.join(unit_dir, unit))
                                 for unit in started), started)

    # The instances, at the addresses and the port haproxy's server lines name; that port must
    # be the socket drop-in's.
    servers = re.findall(r"^\s*server\s+(\S+)\s+([\d.]+):(\d+)", guide["haproxy.cfg"], re.M)
    socket_port = re.findall(r"^ListenStream=(\d+)$", guide["instance-socket"], re.M)
    checks.check("haproxy's servers are at the socket's port",
                 servers and socket_port and all(port == socket_port[-1]
                                                 for _, _, port in servers),
                 (servers, socket_port))
    with FakeOpenMeteo(TEMPERATURE) as upstream:
        os.environ["WETTERDIENST_REDIS_PASSWORD"] = variables["WETTERDIENST_REDIS_PASSWORD"]
        instances = []
        for _, address, port in servers:
            instance = blackbox.Service(
                "unshare", "--user", executable, "--listen", address, "--port", port, *options,
                "--upstream", upstream.url, listen=False)
            processes.append(instance)
            instances.append((instance, address, int(port)))
        run_balancer(checks, guide, folder, processes, servers, instances, upstream, allowed)


def run_balancer(checks, guide, folder, processes, servers, instances, upstream, allowed):
    config = haproxy_config(guide, folder)
    done = subprocess.run(["haproxy", "-c", "-f", config], capture_output=True, text=True,
                          check=False)
    checks.check("haproxy -c accepts Debian's file with the page's addition",
                 done.returncode == 0, (done.stdout + done.stderr).strip()[-500:])
    haproxy = subprocess.Popen(["haproxy", "-db", "-f", config], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    processes.append(haproxy)

    # The page's command, and what the page says it prints.
    expected = guide["haproxy-state-output"]
    state = [""]

    def state_as_printed():
        try:
            state[0] = folder.run(guide["haproxy-state"])
        except RuntimeError as error:
            state[0] = str(error)
        return state[0] == expected
    checks.check("the page's command prints every instance UP, as the page shows",
                 blackbox.wait_until(state_as_printed, WAIT), state[0])

    # Queries for the desktops' name at the balancer's address, three for each instance: each
    # goes to the next instance, and the first one's fetch serves them all through Redis. haproxy
    # sends each desktop's first request over a connection of its own and keeps it afterwards.
    balancer = re.search(r"\bsource\s+([\d.]+)", guide["haproxy.cfg"]).group(1)
    port = int(re.search(r"^\s*bind\s+\S*:(\d+)", guide["haproxy.cfg"], re.M).group(1))
    request = blackbox.program_request(POSITION, host=allowed, fields="Connection: close\r\n")
    answers = [blackbox.fetch(port, request, timeout=10, address=balancer)
               for _ in range(3 * len(servers))]
    value = f'<temperature value="{TEMPERATURE}" unit="celsius"/>'.encode()
    checks.check("the desktops' query through haproxy is answered by every instance",
                 all(a.startswith(b"HTTP/1.1 200 ") and value in a for a in answers),
                 [a[:80] for a in answers])
    checks.check("Open-Meteo was asked once", len(upstream.requests) == 1, upstream.requests)
    checks.check("every instance shares the cache",
                 blackbox.wait_until(lambda: all(
                     metrics(address, p).get("wetterdienst_shared_cache_up") == "1"
                     for _, address, p in instances), WAIT))

    # haproxy resets the connections it kept once they have been idle a few seconds (more than
    # it has lately needed, every pool-purge-delay, 5 s). Once only the look at /metrics itself
    # is open at each instance, with haproxy's health checks going on meanwhile, each instance's
    # log holds the start line alone.
    open_now = {}

    def only_the_look_open(address, p):
        open_now[address] = metrics(address, p).get("wetterdienst_connections_open")
        return open_now[address] == "1"
    checks.check("haproxy has closed the connections it kept to the instances",
                 blackbox.wait_until(lambda: all(only_the_look_open(address, p)
                                                 for _, address, p in instances), IDLE_CLOSE, 0.2),
                 open_now)
    line = guide["instance-log"].strip()
    for instance, address, p in instances:
        said = line.replace("[::]:", f"{address}:").replace("https://api.open-meteo.com",
                                                             upstream.url)
        checks.check(f"the instance at {address} logs the page's start line alone",
                     instance.lines() == [said], instance.lines())


if __name__ == "__main__":
    main()
