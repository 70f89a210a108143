"""The saves page of a client that hosts, on a virtual X display inside a network namespace of the test's
own (hosting announces the room on the LAN): a local game and a hosted game, each left through the pause
menu, and two more copies of the local save make four saves, of which the page shows the newest three;
the hosted one (a game with a second client, in the other namespace, and two bots), resumed, is hosted
again under its room code: its lobby opens, the running game follows, and the second client finds the
room on its join screen and goes back to its seat through the menu's resume button.
Without the right to make namespaces the test is skipped.
"""

import json
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "screens"))

from lobby_lan_test import GREEN, PANEL, NamespacedClients, make_client, room_code  # noqa: E402
from pelmora_player import attach, game  # noqa: E402
import saves_page_test  # noqa: E402

ROW_PITCH = 46
PAGE_X, PAGE_TOP, PAGE_W = 190, 140, 900  # the page's panel at 1280 x 720


menu_mode = saves_page_test.menu_mode


def frames_since(client, number):
    """Every probe frame the client wrote after the given frame number, in order."""
    found = []
    with open(client.probe_path, "rb") as stream:
        for line in stream.read().split(b"\n"):
            if not line.strip():
                continue
            try:
                data = json.loads(line.decode("utf-8"))
            except ValueError:
                continue  # the line being written
            if data["frame"] > number:
                found.append(data)
    return found


class HostedSaveTest(NamespacedClients):

    back_to_main = saves_page_test.SavesPageTest.back_to_main

    def leave_by_pause_menu(self, client):
        client.key("Escape")
        client.wait(lambda f: f.has(key="dialog.pause.menu"), "the pause menu")
        client.click_key("dialog.pause.menu")
        return self.back_to_main(client)

    def test_four_saves_show_three_rows_and_a_hosted_save_hosts_its_room_again(self):
        a_ns, b_ns = self.net.names
        host = attach(make_client(self, "saves-host", a_ns, "Alice"))
        saves = host.data_path("saves")

        # A local game, left at once: its autosave; and two copies of it under other names.
        host.click_key("menu.local_game")
        host.wait(menu_mode(1), "the set-up")
        host.click_key("menu.start")
        host.wait(lambda f: game(f) is not None, "the local game")
        self.leave_by_pause_menu(host)
        host.wait_file(os.path.join(saves, "local.pms"), "the local save")
        for name in ("copy-1", "copy-2"):
            shutil.copyfile(os.path.join(saves, "local.pms"), os.path.join(saves, name + ".pms"))

        # A hosted game of Alice, Bob (from the other namespace) and two bots, left by both through the
        # pause menu: the room closes, its save stays with the host, Bob keeps the way back to his seat.
        guest = attach(make_client(self, "saves-guest", b_ns, "Bob"))
        host.click_key("menu.host_game")
        code = room_code(host.wait(lambda f: f.screen == "lobby" and room_code(f), "the host's lobby"))
        guest.click_key("menu.join_game")
        frame = guest.wait(lambda f: f.screen == "join" and any(code in i.text for i in f.find(key="join.room_line")),
                           "the room on the guest's list")
        row = [i for i in frame.find(key="join.room_line") if code in i.text][0]
        guest.click([b for b in frame.find(key="join.join") if abs(b.rect[1] - row.rect[1]) < 1][0])
        guest.wait(lambda f: f.screen == "lobby" and f.has(key="lobby.waiting_host"), "the joined lobby")
        host.wait(lambda f: f.has(text="Bob"), "Bob seated")
        for n in (1, 2):
            host.click_key("lobby.add_bot")
            host.wait(lambda f, n=n: len(f.find(key="lobby.remove_bot")) == n, "%d bots" % n)
        # No bot takes Bob's seat while he is away: the game waits for him as it was saved.
        host.click_key("lobby.yes")
        host.wait(lambda f: f.has(kind="button", key="lobby.no"), "bot takeover off")
        host.click_key("lobby.start")
        # The bots place until one of the humans is to act (whoever begins); then the game stands still.
        playing = host.wait(lambda f: game(f) is not None and game(f)["actingSeat"] in (0, 1),
                            "the hosted game, a human to place")
        guest.wait(lambda f: game(f) is not None, "the guest's game")
        seats_before = game(playing)["seats"]
        self.assertEqual([s["name"] for s in seats_before][:2], ["Alice", "Bob"])
        self.leave_by_pause_menu(host)
        hosted = os.path.join(saves, "host-%s.pms" % code)
        host.wait_file(hosted, "the hosted save")
        self.assertEqual(sorted(os.listdir(saves)), sorted(["copy-1.pms", "copy-2.pms", "local.pms",
                                                            "host-%s.pms" % code]))
        self.leave_by_pause_menu(guest)
        guest.wait(lambda f: f.has(key="menu.resume"), "the guest's way back to its seat")
        self.assertEqual(guest.read_settings()["last_room_code"], code)

        # Four saves, three rows: the newest (the hosted game) first, then two of the local ones.
        host.click_key("menu.saves")
        frame = host.wait(menu_mode(2), "the saves page")
        replays_title = frame.one(key="saves.replays")
        rows = [i for i in frame.find(key="saves.line") if i.rect[1] < replays_title.rect[1]]
        self.assertEqual(len(rows), 3, frame.summary())
        self.assertEqual([round(i.rect[1] - 2) for i in rows],
                         [PAGE_TOP + 16 + 36 + ROW_PITCH * k for k in range(3)])
        self.assertTrue(rows[0].text.startswith(self.text["saves.kind_hosted"]), rows[0].text)
        self.assertIn("Alice", rows[0].text)
        for other in rows[1:]:
            self.assertTrue(other.text.startswith(self.text["saves.kind_local"]), other.text)
        self.assertEqual(len(frame.find(key="saves.resume")), 3)
        self.assertEqual(len(frame.find(key="saves.delete")), 3)
        self.assertTrue(frame.has(key="saves.no_replays"))
        image = host.screenshot("hosted_save_three_rows")
        resume_x = PAGE_X + PAGE_W - 300
        for k in range(3):
            top = PAGE_TOP + 16 + 36 + ROW_PITCH * k
            self.assertTrue(image.near(resume_x + 10, top + 19, GREEN, 8), "the resume button of row %d" % k)
        # Where a fourth row would be there is only the panel (translucent cream: its colour is read
        # beside the section's title).
        fourth = PAGE_TOP + 16 + 36 + ROW_PITCH * 3
        panel = image.pixel(resume_x + 75, PAGE_TOP + 20)
        self.assertTrue(image.near(resume_x + 75, PAGE_TOP + 20, PANEL, 12), panel)
        self.assertEqual(image.count((resume_x, fourth, 150, 38), GREEN, 20), 0, "a fourth resume button")
        self.assertGreater(image.count((resume_x, fourth, 150, 38), panel, 4), 150 * 38 * 0.95)

        # The hosted row's button says what resuming it does.
        resume = frame.find(key="saves.resume")[0]
        host.move(*resume.centre)
        host.wait(lambda f: f.has(kind="tooltip", key="saves.resume_hosted.tip"), "the hosted resume tooltip")

        # Resumed: the room is hosted again and the lobby is the screen after the click; the saved game
        # is running already, so the next frame goes on to the game screen.
        before = host.frame().number
        host.click(resume)
        resumed = host.wait(lambda f: game(f) is not None, "the resumed game")
        shown = [f["screen"] for f in frames_since(host, before) if f["screen"] != "menu"]
        self.assertEqual(shown[0], "lobby", "the screen after the click")
        self.assertEqual(set(shown[1:]), {"game"})
        self.assertEqual(game(resumed)["seats"], seats_before)
        self.assertEqual(game(resumed)["actingSeat"], game(playing)["actingSeat"])
        self.assertEqual(game(resumed)["canAct"], game(playing)["canAct"])
        host.screenshot("hosted_save_resumed")

        # Bob finds the room again, started, and goes back to his own seat by the menu's resume button.
        guest.click_key("menu.join_game")
        frame = guest.wait(lambda f: f.screen == "join" and any(code in i.text for i in f.find(key="join.room_line")),
                           "the resumed room on the guest's list")
        row = [i for i in frame.find(key="join.room_line") if code in i.text][0]
        join = [b for b in frame.find(key="join.join") if abs(b.rect[1] - row.rect[1]) < 1][0]
        self.assertFalse(join.enabled, "a started room cannot be joined from the list")
        self.assertIn("Alice", row.text)
        guest.click_key("menu.back")
        guest.wait(lambda f: f.screen == "menu" and f.has(key="menu.resume"), "the guest's menu")
        guest.click_key("menu.resume")
        back = guest.wait(lambda f: game(f) is not None, "the guest back in the game")
        self.assertEqual(game(back)["seats"], seats_before)
        guest.screenshot("hosted_save_guest_back")


if __name__ == "__main__":
    unittest.main()
