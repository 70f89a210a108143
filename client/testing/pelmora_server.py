"""The real pelmora-server for the screen tests: a child process on a free 127.0.0.1 port with a data
folder of its own, no ICE servers and no TLS unless asked; stopped by its own process id.

Environment: PELMORA_SERVER (the program); by default the pelmora-server of the build folder that holds
PELMORA_CLIENT.
"""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

from pelmora_ui import DriverError


def server_program():
    program = os.environ.get("PELMORA_SERVER")
    if not program:
        client = os.environ.get("PELMORA_CLIENT", "")
        build = os.path.dirname(os.path.dirname(os.path.abspath(client)))
        program = os.path.join(build, "server", "pelmora-server")
    if not os.path.exists(program):
        raise DriverError("no pelmora-server at %r" % program)
    return program


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Server:
    """One pelmora-server; `extra` is appended to its configuration file."""

    def __init__(self, extra="", accounts=""):
        self.accounts = accounts
        self.program = server_program()
        self.work = tempfile.mkdtemp(prefix="pelmora-server-")
        self.extra = extra
        self.port = 0
        self.process = None

    def config(self):
        return ("[server]\nbind = 127.0.0.1\nport = %d\ntls = off\nhandshake_timeout = 5\nidle_timeout = 30\n"
                "[accounts]\nargon2 = min\n%s"
                "[database]\npath = %s\nbackup_dir = %s\n"
                "[limits]\nhash_threads = 2\n"
                "[webrtc]\nice_servers =\n" % (self.port, self.accounts, os.path.join(self.work, "data", "pelmora.db"),
                                               os.path.join(self.work, "backups"))) + self.extra

    def log(self):
        try:
            with open(os.path.join(self.work, "server.log"), "rb") as stream:
                return stream.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def start(self):
        os.makedirs(os.path.join(self.work, "data"), exist_ok=True)
        for _ in range(3):
            self.port = free_port()
            path = os.path.join(self.work, "server.ini")
            with open(path, "w", encoding="utf-8") as stream:
                stream.write(self.config())
            log = open(os.path.join(self.work, "server.log"), "wb")
            self.process = subprocess.Popen([self.program, "--config", path], stdout=log, stderr=subprocess.STDOUT,
                                            stdin=subprocess.DEVNULL)
            log.close()
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                if "écoute sur le port" in self.log():
                    return self
                if self.process.poll() is not None:
                    break
                time.sleep(0.02)
            self.stop()
        raise DriverError("pelmora-server did not start:\n%s" % self.log()[-3000:])

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.kill(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.process = None

    def cleanup(self):
        self.stop()
        shutil.rmtree(self.work, ignore_errors=True)
