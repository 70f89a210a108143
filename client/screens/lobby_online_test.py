"""An online room between two signed-in clients: the real pelmora-server runs in the first of two
network namespaces joined by a virtual link; both clients start signed in from the account_token that a
small protocol client of the test registered. The host's lobby says the room is published, the guest's
join screen lists it under the online games (asked for every 5 s), unticking "listed" drops it from the
list and ticking it brings it back, and the guest joins over WebRTC with no ICE server at all.
"""

import os
import subprocess
import tempfile
import shutil
import time
import unittest

from lobby_lan_test import GREEN, NamespacedClients, labels, make_client, room_code

SERVER_PORT = 4242


class LobbyOnlineTest(NamespacedClients):

    def setUp(self):
        super().setUp()
        self.work = tempfile.mkdtemp(prefix="pelmora-online-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.start_server()

    def start_server(self):
        config = os.path.join(self.work, "server.ini")
        with open(config, "w") as stream:
            stream.write("[server]\nbind = 0.0.0.0\nport = %d\ntls = off\nhandshake_timeout = 5\n"
                         "idle_timeout = 60\n[accounts]\nargon2 = min\n[database]\npath = %s\nbackup_dir = %s\n"
                         "[webrtc]\nice_servers =\n[limits]\nhash_threads = 2\n" % (
                             SERVER_PORT, os.path.join(self.work, "data", "pelmora.db"),
                             os.path.join(self.work, "backups")))
        self.server_log = os.path.join(self.work, "server.log")
        log = open(self.server_log, "wb")
        self.addCleanup(log.close)
        server = subprocess.Popen(["ip", "netns", "exec", self.net.names[0], os.environ["PELMORA_SERVER"],
                                   "--config", config], stdout=log, stderr=subprocess.STDOUT)

        def stop():
            server.terminate()
            try:
                server.wait(timeout=20)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
        self.addCleanup(stop)
        deadline = time.monotonic() + 30
        while "écoute sur le port" not in self.read_log():
            self.assertIsNone(server.poll(), "the server ended: " + self.read_log())
            self.assertLess(time.monotonic(), deadline, "the server did not start: " + self.read_log())
            time.sleep(0.05)

    def read_log(self):
        with open(self.server_log, "rb") as stream:
            return stream.read().decode("utf-8", "replace")

    def register(self, username, display):
        result = subprocess.run(["ip", "netns", "exec", self.net.names[0], os.environ["PELMORA_TEST_ACCOUNT"],
                                 str(SERVER_PORT), username, "password-" + username, display],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        token = result.stdout.decode().strip()
        self.assertEqual(len(token), 64)
        return token

    def signed_in_client(self, name, namespace, player, username):
        settings = ("server_host = 10.99.0.1\nserver_port = %d\nserver_tls = 0\nice_servers =\n"
                    "account_token = %s\n" % (SERVER_PORT, self.register(username, player)))
        return make_client(self, name, namespace, player, settings=settings)

    def settings_text(self, client):
        with open(client.data_path("settings.ini"), encoding="utf-8") as stream:
            return stream.read()

    def online_line(self, frame, code):
        """The room line of the online section (below its title), or None."""
        for item in frame.find(key="join.room_line"):
            if item.rect[1] >= 294 and code in item.text:
                return item
        return None

    def test_online_room_listed_and_joined(self):
        a_ns, b_ns = self.net.names
        host = self.signed_in_client("online-host", a_ns, "Alice", "alice")
        guest = self.signed_in_client("online-guest", b_ns, "Bob", "bob")

        host.wait(lambda f: f.has(key="menu.account_signed_in"), "the host signed in")
        host.click_key("menu.host_game")
        frame = host.wait(lambda f: f.screen == "lobby" and f.has(key="lobby.published"), "the published room")
        code = room_code(frame)
        listed = frame.one(kind="checkbox", key="lobby.listed")
        host.screenshot("online_host_lobby")

        guest.wait(lambda f: f.has(key="menu.account_signed_in"), "the guest signed in")
        guest.click_key("menu.join_game")
        frame = guest.wait(lambda f: f.screen == "join" and f.has(key="join.online_games"), "the online section")
        self.assertFalse(frame.has(key="join.sign_in_hint"))
        frame = guest.wait(lambda f: self.online_line(f, code) is not None, "the room in the online list")
        shot = guest.screenshot("online_join_signed_in")
        row = self.online_line(frame, code)
        join = [b for b in frame.find(key="join.join") if abs(b.rect[1] - row.rect[1]) < 1][0]
        self.assertTrue(join.enabled)
        self.assertTrue(shot.near(join.rect[0] + 12, join.rect[1] + join.rect[3] / 2, GREEN, 8))

        # Not listed: the room leaves the list at its next refresh; listed again, it comes back.
        host.click(listed)
        self.assertIn("room_listed = 0\n", self.settings_text(host), "the setting is written at once")
        guest.wait(lambda f: self.online_line(f, code) is None, "the room gone from the list", timeout=30)
        host.click(host.frame().one(kind="checkbox", key="lobby.listed"))
        self.assertIn("room_listed = 1\n", self.settings_text(host))
        frame = guest.wait(lambda f: self.online_line(f, code) is not None, "the room listed again", timeout=30)

        row = self.online_line(frame, code)
        guest.click([b for b in frame.find(key="join.join") if abs(b.rect[1] - row.rect[1]) < 1][0])
        guest.wait(lambda f: f.screen == "lobby" and f.has(key="lobby.online_game"), "the online lobby",
                   timeout=90)
        host.wait(lambda f: "Bob" in labels(f), "Bob in the host's seats")
        guest.screenshot("online_joined_lobby")


if __name__ == "__main__":
    unittest.main()
