# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Redis with its own TLS and a password, for the tests of rediss://: a CA made by the test
(the openssl command), a server certificate from it for the names and addresses asked for, a
real redis-server speaking TLS only (`--port 0 --tls-port`), and strangers that hold a port
and note every byte they get, in plain text or over TLS with a certificate of their own.
"""

import os
import socket
import ssl
import subprocess
import threading

import blackbox

WAIT = 20  # seconds any one condition may take


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def key_and_request(folder, name, subject):
    openssl("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
            "-keyout", f"{name}.key", "-out", f"{name}.csr", "-subj", subject, cwd=folder)


class Ca:
    """A CA of the test's own in `folder`: its certificate at `certificate`."""

    def __init__(self, folder, name="ca"):
        self.folder = folder
        self.name = name
        openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                "-keyout", f"{name}.key", "-out", f"{name}.crt", "-days", "2",
                "-subj", f"/CN=Gradwandler test {name}",
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign", cwd=folder)
        self.certificate = os.path.join(folder, f"{name}.crt")

    def server(self, name, alt_names):
        """A server certificate and key signed by this CA for `alt_names` (as
        subjectAltName: "IP:127.0.0.1", "DNS:localhost"); their paths."""
        key_and_request(self.folder, name, f"/CN={name}")
        with open(os.path.join(self.folder, f"{name}.ext"), "w", encoding="utf-8") as f:
            f.write("subjectAltName=" + ",".join(alt_names) + "\n"
                    "extendedKeyUsage=serverAuth\n")
        openssl("x509", "-req", "-in", f"{name}.csr", "-CA", f"{self.name}.crt",
                "-CAkey", f"{self.name}.key", "-CAcreateserial", "-out", f"{name}.crt",
                "-days", "2", "-extfile", f"{name}.ext", cwd=self.folder)
        return os.path.join(self.folder, f"{name}.crt"), os.path.join(self.folder, f"{name}.key")


def free_port(address="127.0.0.1"):
    with socket.socket() as s:
        s.bind((address, 0))
        return s.getsockname()[1]


class TlsRedis:
    """A real redis-server that speaks TLS only, on `port` of `bind`, with a server certificate
    of `ca` for `alt_names`, and `config` lines of its own (requirepass, user ...). Clients need
    no certificate of their own."""

    def __init__(self, ca, port, alt_names=("IP:127.0.0.1",), bind="127.0.0.1", config=(),
                 password=None, user=None):
        self.ca = ca
        self.port = port
        self.bind = bind
        self.password = password
        self.user = user
        cert, key = ca.server(f"redis-{port}", list(alt_names))
        conf = os.path.join(ca.folder, f"redis-{port}.conf")
        self.log = os.path.join(ca.folder, f"redis-{port}.log")
        with open(conf, "w", encoding="utf-8") as f:
            f.write("\n".join([f"bind {bind}", "port 0", f"tls-port {port}",
                               f"tls-cert-file {cert}", f"tls-key-file {key}",
                               f"tls-ca-cert-file {ca.certificate}", "tls-auth-clients no",
                               'save ""', "appendonly no", f"dir {ca.folder}",
                               f"logfile {self.log}", *config]) + "\n")
        self.process = subprocess.Popen([blackbox.program("redis-server"), conf],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not blackbox.wait_until(self.answers, WAIT):
            self.stop()
            with open(self.log, encoding="utf-8", errors="replace") as f:
                raise RuntimeError("redis-server with TLS did not start:\n" + f.read()[-2000:])

    def ask(self, *command, database=0):
        """One command over TLS, after AUTH with the test's password (and SELECT of
        `database`); Redis' replies as text, each of one line."""
        context = ssl.create_default_context(cafile=self.ca.certificate)
        context.check_hostname = False
        words = []
        if self.password is not None:
            words.append(["AUTH", *([self.user] if self.user else []), self.password])
        if database:
            words.append(["SELECT", str(database)])
        words.append(list(command))
        data = b"".join(b"*%d\r\n" % len(w) + b"".join(b"$%d\r\n%s\r\n" % (len(x.encode()),
                                                                            x.encode())
                                                         for x in w) for w in words)
        with socket.create_connection((self.bind.split()[0], self.port), timeout=2) as raw, \
                context.wrap_socket(raw) as s:
            s.sendall(data)
            reply = b""
            while reply.count(b"\r\n") < len(words):
                piece = s.recv(4096)
                if not piece:
                    break
                reply += piece
            return reply.decode(errors="replace")

    def answers(self):
        try:
            return "PONG" in self.ask("PING")
        except (OSError, ssl.SSLError):
            return False

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)


class Stranger:
    """Holds `port` of `address` as a stranger would while Redis is down: plain text, or TLS
    with a certificate of its own (`certificate`, `key`); `silent`, it answers nothing. Notes
    every byte a client sends it (after the handshake, over TLS: the plain text) in
    `received`."""

    def __init__(self, address, port, certificate=None, key=None, silent=False):
        self.silent = silent
        self.received = b""
        self.connections = 0
        self.handshakes = 0
        self._lock = threading.Lock()
        self._context = None
        if certificate:
            self._context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self._context.load_cert_chain(certificate, key)
        self._listener = socket.create_server((address, port))
        self.port = self._listener.getsockname()[1]
        self._listener.settimeout(0.1)
        self._stopping = threading.Event()
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        while not self._stopping.is_set():
            try:
                connection, _ = self._listener.accept()
            except socket.timeout:
                continue
            with self._lock:
                self.connections += 1
            threading.Thread(target=self._take, args=(connection,), daemon=True).start()

    def _take(self, connection):
        connection.settimeout(None if self.silent else 2)
        try:
            if self._context is not None:
                connection = self._context.wrap_socket(connection, server_side=True)
                with self._lock:
                    self.handshakes += 1
            while True:
                piece = connection.recv(4096)
                if not piece:
                    break
                with self._lock:
                    self.received += piece
                # What a Redis would answer, so that a client goes on to what comes next.
                if not self.silent:
                    connection.sendall(b"+OK\r\n")
        except (OSError, ssl.SSLError):
            pass
        finally:
            connection.close()

    def stop(self):
        self._stopping.set()
        self._thread.join(5)
        self._listener.close()
