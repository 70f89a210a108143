"""The account screen under Xvfb against the real pelmora-server on loopback, as a new user meets it:
registration, sign-out, a wrong password, sign-in, a guest that upgrades, invite codes, profile edits,
the password change and the server settings."""

import json
import os
import shutil
import tempfile
import subprocess
import time
import unittest

from pelmora_texts import french
from pelmora_ui import Client, DriverError
from pelmora_server import Server, free_port

GREEN = (58, 130, 90)
RED = (186, 64, 52)
INK = (52, 40, 30)


def field(frame, ident):
    found = [item for item in frame.items if item.kind == "field" and item.field == ident]
    if not found:
        raise DriverError("no field %d in frame %d: %s" % (ident, frame.number, frame.summary()))
    return found[0]


def keys_of(client):
    """Every key of every probe frame written so far, frame by frame."""
    frames = []
    with open(client.probe_path, "rb") as stream:
        for line in stream:
            if line.strip():
                data = json.loads(line.decode("utf-8"))
                frames.append((data["clock"], [item["key"] for item in data["items"]]))
    return frames


class AccountScreenTest(unittest.TestCase):

    def server(self, extra="", accounts=""):
        server = Server(extra, accounts)
        self.addCleanup(server.cleanup)
        return server.start()

    def client(self, name, server, **settings):
        # "0": the settings file reads a flag as off only from "0".
        values = {"server_port": str(server.port), "server_tls": "0", "player_name": name, "ice_servers": ""}
        values.update(settings)
        client = Client(name, settings=values)
        self.addCleanup(client.cleanup)
        return client.start()

    def open_account(self, client):
        client.click_key("menu.account")
        return client.wait(lambda f: f.screen == "account" and f.has(key="account.status.connected"),
                           "the account screen connected")

    def fill(self, client, ident, text):
        """Focuses the field, empties it and types the text."""
        item = field(client.frame(), ident)
        client.click(item)
        # One key a frame: presses within one frame count once.
        for _ in range(len(item.text) + 1):
            client.key("BackSpace")
        if text:
            client._xdotool(["type", "--delay", "40", "--", text])
            client.frames(2)
        client.key("Tab")

    def assertColour(self, image, x, y, colour, what, tolerance=8):
        self.assertTrue(image.near(x, y, colour, tolerance),
                        "%s at (%d, %d) is %s, not %s (%s)" % (what, x, y, image.pixel(x, y), colour, image.path))

    def wait_picture(self, client, name, condition, what):
        """Screenshots until condition(image) holds; the last one is kept as NAME.png."""
        deadline = time.monotonic() + float(os.environ.get("PELMORA_UI_TIMEOUT", "60"))
        while True:
            image = client.screenshot(name)
            if condition(image):
                return image
            if time.monotonic() > deadline:
                self.fail("timed out waiting for %s (%s)" % (what, image.path))
            time.sleep(0.05)

    def sign_in_form(self, client):
        return client.wait(lambda f: f.has(key="account.sign_in"), "the sign-in form")

    def profile_page(self, client):
        return client.wait(lambda f: f.has(key="account.sign_out") and f.has(key="account.status.signed_in"),
                           "the profile page")

    def test_register_sign_out_wrong_password_and_sign_in(self):
        server = self.server()
        client = self.client("Aline", server)
        frame = self.open_account(client)
        # The status went through connecting (when the link was not up yet) to connected, nothing else.
        shown = []
        for _, keys in keys_of(client):
            for key in keys:
                if key.startswith("account.status.") and (not shown or shown[-1] != key):
                    shown.append(key)
        self.assertIn(shown, (["account.status.connecting", "account.status.connected"],
                              ["account.status.connected"]))
        panel = frame.find(kind="panel")[0]
        self.assertEqual([round(v) for v in panel.rect], [360, 64, 560, 420])

        client.click_key("account.register_mode")
        frame = client.wait(lambda f: f.has(key="account.create"), "the registration form")
        self.assertEqual([round(v) for v in frame.find(kind="panel")[0].rect], [360, 64, 560, 480])
        self.assertFalse(any(item.field == 34 for item in frame.items), "no invite field without an invite")
        self.fill(client, 30, "aline_b")
        self.fill(client, 31, "correct horse")
        self.fill(client, 32, "correct horsf")
        client.click_key("account.create")
        frame = client.wait(lambda f: f.has(key="account.mismatch"), "the mismatch")
        self.assertFalse(frame.has(key="account.status.signed_in"))
        client.frames(10)
        self.assertFalse(client.frame().has(key="account.sign_out"), "a mismatch sends nothing")

        # A 7-byte password keeps the create button disabled; 8 bytes enable it.
        self.fill(client, 31, "short77")
        self.assertFalse(client.frame().one(key="account.create").enabled)
        self.fill(client, 31, "correct horse")
        self.fill(client, 32, "correct horse")
        self.assertTrue(client.frame().one(key="account.create").enabled)
        client.click_key("account.create")
        frame = self.profile_page(client)
        self.assertTrue(frame.has(text="@aline_b"))
        self.assertTrue(frame.has(key="account.no_games"))
        image = client.screenshot("account-profile")
        status = frame.one(key="account.status.signed_in")
        self.assertIn("Aline", status.text)
        # The sign-out button is red; the back button and the leaderboard button standard.
        sign_out = frame.one(key="account.sign_out")
        self.assertColour(image, sign_out.rect[0] + 10, sign_out.rect[1] + sign_out.rect[3] / 2, RED, "sign out")

        client.click_key("account.sign_out")
        frame = client.wait(lambda f: f.has(key="account.create") or f.has(key="account.sign_in"), "the sign-in page")
        if frame.has(key="account.login_mode"):
            client.click_key("account.login_mode")
        frame = self.sign_in_form(client)
        # The name stays; the password was wiped once the registration succeeded.
        self.assertIn("aline_b", field(frame, 30).text)
        self.assertNotIn("*", field(frame, 31).text)

        self.fill(client, 31, "wrong password")
        client.click_key("account.sign_in")
        frame = client.wait(lambda f: f.has(key="server.error.bad_credentials"), "the refusal")
        self.assertFalse(frame.has(key="account.sign_out"))
        self.fill(client, 31, "correct horse")
        client.click_key("account.sign_in")
        frame = self.profile_page(client)
        self.assertFalse(frame.has(key="server.error.bad_credentials"), "sign-in clears the status")

        # Back leaves for the menu from the profile page.
        client.click_key("menu.back")
        client.wait(lambda f: f.screen == "menu", "the main menu")

    def test_guest_upgrades_and_comes_back_to_the_profile(self):
        server = self.server()
        client = self.client("Gaston", server)
        self.open_account(client)
        guest = client.frame().one(key="account.guest")
        self.assertIn("Gaston", guest.text)
        client.click(guest)
        frame = self.profile_page(client)
        self.assertTrue(frame.has(key="account.guest_badge"))
        self.assertTrue(frame.has(key="account.guest_no_stats"))
        self.assertFalse(frame.has(key="account.stats"))
        image = client.screenshot("account-guest")
        upgrade = frame.one(key="account.upgrade")
        self.assertColour(image, upgrade.rect[0] + 10, upgrade.rect[1] + upgrade.rect[3] / 2, GREEN, "upgrade")

        client.click(upgrade)
        frame = client.wait(lambda f: f.has(key="account.upgrade_tip") and f.has(key="account.password_confirm"),
                            "the upgrade page")
        self.assertEqual([round(v) for v in frame.find(kind="panel")[0].rect], [360, 64, 560, 430])
        self.fill(client, 30, "gaston")
        self.fill(client, 31, "eight888")
        self.fill(client, 32, "eight888")
        client.click_key("account.upgrade")
        frame = client.wait(lambda f: f.has(key="account.stats"), "the profile page with statistics")
        self.assertTrue(frame.has(text="@gaston"))
        self.assertFalse(frame.has(key="account.guest_badge"))

    def test_invite_codes_grow_the_forms(self):
        server = self.server(accounts="invite_code = letmein\n")
        client = self.client("Ines", server)
        self.open_account(client)
        client.click_key("account.register_mode")
        frame = client.wait(lambda f: any(i.field == 34 for i in f.items), "the invite field")
        self.assertEqual([round(v) for v in frame.find(kind="panel")[0].rect], [360, 64, 560, 560])
        create = frame.one(key="account.create")
        self.assertEqual(round(create.rect[1]), 64 + 372)
        self.fill(client, 30, "ines")
        self.fill(client, 31, "password1")
        self.fill(client, 32, "password1")
        client.click_key("account.create")
        client.wait(lambda f: f.has(key="server.error.registration_closed"), "the refusal without a code")
        self.fill(client, 34, "letmein")
        client.click_key("account.create")
        self.profile_page(client)

        # A guest upgrade on that server shows the invite field too, in a 500-high panel.
        client.click_key("account.sign_out")
        client.wait(lambda f: f.has(key="account.guest"), "the sign-in page")
        client.click_key("account.guest")
        self.profile_page(client)
        client.click_key("account.upgrade")
        frame = client.wait(lambda f: f.has(key="account.upgrade_tip"), "the upgrade page")
        self.assertEqual([round(v) for v in frame.find(kind="panel")[0].rect], [360, 64, 560, 500])
        self.assertEqual(round(frame.one(key="account.upgrade").rect[1]), 64 + 398)

    def test_profile_edits_saved_text_and_password_change(self):
        server = self.server()
        client = self.client("Paul", server)
        self.open_account(client)
        client.click_key("account.register_mode")
        self.fill(client, 30, "paul")
        self.fill(client, 31, "old password")
        self.fill(client, 32, "old password")
        client.click_key("account.create")
        frame = self.profile_page(client)

        # The display name: the save button is enabled only while the edit differs.
        self.assertFalse(frame.one(key="account.save_profile").enabled)
        self.fill(client, 39, "Paulo")
        client.click_key("account.save_profile")
        frame = client.wait(lambda f: f.has(text="Paulo", kind="label"), "the new name")
        self.assertEqual(client.read_settings().get("player_name"), "Paulo")
        self.assertFalse(frame.one(key="account.save_profile").enabled)

        # A colour and an avatar: the outlines move once the server's answer is in, however many frames
        # that takes. Each pick sends the profile's colour and avatar as the server last gave them, so the
        # avatar is picked only after the colour's answer has come.
        # In a 1280-wide window the page area starts at x = 90: swatch i at (220 + 40 i, 282), avatar
        # cell i at (220 + 40 (i mod 6), 324 + 40 (i div 6)).
        client.click_at(220 + 40 * 3 + 16, 282 + 16)
        self.wait_picture(client, "account-colour-picked",
                          lambda image: image.count((334, 296, 8, 4), INK, 40) > 4, "the outline of swatch 3")
        client.click_at(220 + 40 * 1 + 17, 324 + 40 + 17)
        # The top-left corner of avatar cell 7's outline, clear of its disc.
        image = self.wait_picture(client, "account-profile-edited",
                                  lambda image: image.count((260, 364, 8, 2), INK, 40) > 8, "the outline of avatar 7")
        # Colour 3 is orange in the normal palette; its swatch has the dark outline now, swatch 0 not; the
        # avatar outline moved off cell 0.
        self.assertColour(image, 220 + 120 + 16, 282 + 16, (238, 142, 30), "swatch 3")
        self.assertGreater(image.count((334, 296, 8, 4), INK, 40), 4, "outline of swatch 3")
        self.assertEqual(image.count((214, 296, 8, 4), INK, 40), 0, "swatch 0 keeps no outline")
        self.assertEqual(image.count((220, 324, 8, 2), INK, 40), 0, "avatar 0 keeps no outline")

        # The password page: 7 bytes keep the button disabled.
        client.click_key("account.change_password")
        client.wait(lambda f: f.has(key="account.old_password"), "the password page")
        self.fill(client, 35, "old password")
        self.fill(client, 31, "seven77")
        self.fill(client, 32, "seven77")
        self.assertFalse(client.frame().one(key="account.change_password").enabled)
        self.fill(client, 31, "new password")
        self.fill(client, 32, "new password")
        client.click_key("account.change_password")
        client.wait(lambda f: f.has(key="account.saved"), "the Ok to the change")
        client.wait(lambda f: not f.has(key="account.saved"), "the saved text to go", timeout=120)
        # The saved text goes 3 s after the frame that took the Ok, on the window clock. That frame ran
        # after the probe line of the frame before it, so the bounds hold at any frame rate: the text is
        # first drawn in frame j (the Ok was taken in j - 1, between the clocks of j - 2 and j - 1) and
        # last in g - 1.
        frames = keys_of(client)
        shown = [("account.saved" in keys) for _, keys in frames]
        last = max(i for i, on in enumerate(shown) if on)
        first = last
        while first > 0 and shown[first - 1]:
            first -= 1
        gone = last + 1
        self.assertGreaterEqual(first, 2)
        self.assertLess(gone, len(frames))
        clock = [c for c, _ in frames]
        self.assertGreater(clock[gone] - clock[first - 2], 3.0)
        self.assertLess(clock[gone - 2] - clock[first], 3.0)
        # The three password texts are wiped after the Ok.
        frame = client.frames(3)
        for ident in (35, 31, 32):
            self.assertNotIn("*", field(frame, ident).text)
        client.click_key("menu.back")
        self.profile_page(client)
        client.click_key("account.sign_out")
        client.wait(lambda f: f.has(key="account.login_mode") or f.has(key="account.sign_in"), "the sign-in page")
        if client.frame().has(key="account.login_mode"):
            client.click_key("account.login_mode")
        self.sign_in_form(client)
        self.fill(client, 31, "old password")
        client.click_key("account.sign_in")
        client.wait(lambda f: f.has(key="server.error.bad_credentials"), "the old password refused")
        self.fill(client, 31, "new password")
        client.click_key("account.sign_in")
        self.profile_page(client)

    def test_statistics_achievements_recent_games_and_leaderboard(self):
        server = self.server()
        tool = os.path.join(os.path.dirname(os.environ["PELMORA_CLIENT"]), "pelmora-record-games")
        run = subprocess.run([tool, str(server.port), "secret-pass", "ann_r", "ben_r", "cid_r"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        held = json.loads(run.stdout.decode())
        client = Client("Ann", env={"TZ": "UTC"},
                        settings={"server_port": str(server.port), "server_tls": "0", "ice_servers": ""})
        self.addCleanup(client.cleanup)
        client.start()
        self.open_account(client)
        self.fill(client, 30, "ann_r")
        self.fill(client, 31, "secret-pass")
        client.click_key("account.sign_in")
        frame = client.wait(lambda f: f.has(key="account.stats") and f.has(key="account.recent_line"),
                            "the statistics")
        own = [row for row in held["leaderboard"] if row["username"] == "ann_r"][0]
        # The grid: cell i at (590 + 290 (i mod 2), 112 + 26 (i div 2)), 290 wide, in a 1280-wide window.
        expected = [str(own["rating"]), "2", "1", "50", "8", "1", "1", "0"]
        for i, value in enumerate(expected):
            x, y = 590 + 290 * (i % 2), 112 + 26 * (i // 2)
            texts = [item.text for item in frame.items if item.kind == "label" and abs(item.rect[1] - y) < 0.5
                     and x <= item.rect[0] < x + 290]
            self.assertTrue(any(t == value or t.endswith(" " + value) for t in texts), "cell %d: %r" % (i, texts))
        image = client.screenshot("account-statistics")
        # first_game, first_win and longest_road (held in the second game).
        for i, unlocked in enumerate([True, True, False, False, False, False, True, False, False, False, False]):
            x, y = 590 + 290 * (i % 2) + 8, 64 + 192 + 26 * (i // 2) + 12
            colour = (224, 176, 40) if unlocked else (190, 180, 168)
            self.assertColour(image, x, y, colour, "achievement dot %d" % i)
        # Recent games, newest first, dated in UTC.
        lines = frame.find(key="account.recent_line")
        self.assertEqual(len(lines), 2)
        for line, when in zip(lines, held["recent"]):
            self.assertIn(time.strftime("%d/%m/%Y", time.gmtime(when)), line.text)
        self.assertEqual([i.key for i in frame.items if i.key in ("account.won", "account.lost")],
                         ["account.lost", "account.won"])

        client.click_key("account.leaderboard")
        frame = client.wait(lambda f: f.has(key="leaderboard.rank") and not f.has(key="leaderboard.empty"),
                            "the leaderboard rows")
        names = [item.text for item in frame.items if item.kind == "label" and abs(item.rect[0] - 212) < 0.5]
        self.assertEqual(names, [row["displayName"] for row in held["leaderboard"]])
        self.assertNotIn("cid_r", names, "no row without a game")
        ratings = [item.text for item in frame.items if item.kind == "label" and abs(item.rect[0] - 695) < 0.5
                   and item.rect[1] >= 150]
        self.assertEqual(ratings, [str(row["rating"]) for row in held["leaderboard"]])
        image = client.screenshot("account-leaderboard")
        row = [row["username"] for row in held["leaderboard"]].index("ann_r")
        other = 1 - row
        band = image.pixel(106, 150 + 32 * row + 13)
        plain = image.pixel(106, 150 + 32 * other + 13)
        blended = tuple(p * 205 / 255 + g * 50 / 255 for p, g in zip(plain, GREEN))
        self.assertTrue(all(abs(a - b) <= 6 for a, b in zip(band, blended)), "band %s, plain %s" % (band, plain))
        client.click_key("menu.back")
        client.wait(lambda f: f.has(key="account.stats"), "the profile again")

    def test_tls_with_the_test_ca_and_without_it(self):
        certs = tempfile.mkdtemp(prefix="pelmora-certs-")
        self.addCleanup(shutil.rmtree, certs, True)

        def openssl(*args):
            subprocess.run(["openssl"] + list(args), cwd=certs, check=True, timeout=60,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        for name in ("ca", "server"):
            openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", name + ".key")
        openssl("req", "-x509", "-new", "-key", "ca.key", "-subj", "/CN=Pelmora Test CA", "-days", "30",
                "-out", "ca.pem")
        openssl("req", "-new", "-key", "server.key", "-subj", "/CN=localhost", "-out", "server.csr")
        with open(os.path.join(certs, "server.ext"), "w") as stream:
            stream.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n")
        openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                "-days", "30", "-extfile", "server.ext", "-out", "server.pem")
        server = Server()
        server.config_base = server.config
        server.config = lambda: server.config_base().replace(
            "tls = off\n", "tls = on\ncert = %s\nkey = %s\n" % (os.path.join(certs, "server.pem"),
                                                                   os.path.join(certs, "server.key")))
        self.addCleanup(server.cleanup)
        server.start()
        client = self.client("Tess", server, server_host="localhost", server_tls="1",
                             server_ca_file=os.path.join(certs, "ca.pem"))
        self.open_account(client)
        # Without the CA file the system's authorities do not know the server's certificate.
        client.click_key("account.server_settings")
        client.wait(lambda f: f.has(key="account.server_apply"), "the server page")
        self.fill(client, 38, "")
        client.click_key("account.server_apply")
        frame = client.wait(lambda f: f.has(key="account.status.unreachable"), "the certificate failure")
        text = frame.one(key="account.status.unreachable").text
        self.assertTrue(text.endswith(french("failure.certificate")), text)
        self.assertEqual(client.read_settings().get("server_ca_file"), "")

    def test_server_settings_ports_and_reconnection(self):
        server = self.server()
        client = self.client("Sara", server)
        self.open_account(client)
        client.click_key("account.server_settings")
        frame = client.wait(lambda f: f.has(key="account.server_apply"), "the server page")
        self.assertTrue(frame.one(key="account.server_apply").enabled)
        for text in ["0", "-1", "70000", ""]:
            self.fill(client, 37, text)
            self.assertFalse(client.frame().one(key="account.server_apply").enabled, "port %r" % text)
        self.fill(client, 37, "80x")
        self.assertTrue(client.frame().one(key="account.server_apply").enabled)
        client.click_key("account.server_apply")
        client._wait_until(lambda: client.read_settings().get("server_port") == "80", "port 80 in the settings")
        # TLS is off on a loopback host: no warning; another host shows it.
        self.assertFalse(client.frame().has(key="account.server_tls_warning"))
        self.fill(client, 36, "192.0.2.1")
        self.assertTrue(client.frame().has(key="account.server_tls_warning"))
        self.fill(client, 36, "127.0.0.1")
        self.assertFalse(client.frame().has(key="account.server_tls_warning"))

        # A closed port: unreachable, with the connect failure.
        closed = free_port()
        self.fill(client, 37, str(closed))
        client.click_key("account.server_apply")
        frame = client.wait(lambda f: f.has(key="account.status.unreachable"), "the unreachable status")
        self.assertTrue(frame.one(key="account.status.unreachable").text.endswith(french("failure.connect")))
        self.assertEqual(client.read_settings().get("server_port"), str(closed))
        # The right port reconnects.
        self.fill(client, 37, str(server.port))
        client.click_key("account.server_apply")
        client.wait(lambda f: f.has(key="account.status.connected"), "connected again")
        self.assertEqual(client.read_settings().get("server_port"), str(server.port))


if __name__ == "__main__":
    unittest.main()
