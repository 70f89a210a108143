"""The saves and replays page in one client, as a user meets it: a local game started from the menu and
left through the pause menu is listed with its kind, date, seats and turn; resuming it restores the game;
a game of bots played to its end appears among the replays with its winner and opens the replay bar;
a damaged file in the saves folder changes nothing; deleting a save and a replay reloads both lists.
The client runs with TZ=UTC so that the dates can be checked.
"""

import os
import re
import time
import unittest

from pelmora_ui import Client
from lobby_lan_test import GREEN, texts

DATE = re.compile(r"\d\d/\d\d \d\d:\d\d")


def menu_mode(mode):
    return lambda f: f.screen == "menu" and f.mode == mode


class SavesPageTest(unittest.TestCase):

    def setUp(self):
        self.text = texts()

    def start(self, name, args=()):
        client = Client(name, args=args, env={"TZ": "UTC"})
        self.addCleanup(client.cleanup)
        folder = os.path.join(client.config_dir, "pelmora")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "settings.ini"), "w") as stream:
            stream.write("language = en\n")
        return client.start()

    def back_to_main(self, client):
        """Back on the main panel: the menu shows the mode it was left in, so its back button is pressed."""
        frame = client.wait(lambda f: f.screen == "menu", "the menu")
        while frame.mode != 0:
            client.click_key("menu.back")
            frame = client.frames(2)
        return frame

    def parse_line(self, text):
        """kind, date, names, turn of a "saves.line" text (without the winner part)."""
        pattern = re.escape(self.text["saves.line"])
        for n in range(4):
            pattern = pattern.replace(re.escape("{%d}" % n), "(.*?)" if n < 3 else r"(\d+)")
        match = re.match(pattern, text)
        self.assertIsNotNone(match, text)
        return match.groups()

    def lines(self, frame):
        return [item for item in frame.find(key="saves.line")]

    def open_saves(self, client):
        client.click_key("menu.saves")
        return client.wait(menu_mode(2), "the saves page")

    def test_local_game_saved_resumed_finished_watched_and_deleted(self):
        client = self.start("saves", args=["--bot-delay", "0"])
        frame = self.open_saves(client)
        self.assertTrue(frame.has(key="saves.none"))
        self.assertTrue(frame.has(key="saves.no_replays"))
        self.back_to_main(client)

        # A local game of one human and three bots, left at once through the pause menu.
        client.click_key("menu.local_game")
        client.wait(menu_mode(1), "the set-up")
        client.click_key("menu.start")
        client.wait(lambda f: f.screen == "game", "the game")
        # The bots play until the human's first move is due; then the scores stand still.
        points_before = None
        for _ in range(50):
            points = [i.text for i in client.frames(15).find(key="hud.points")]
            if points == points_before:
                break
            points_before = points
        client.key("Escape")
        client.wait(lambda f: f.has(key="dialog.pause.menu"), "the pause menu")
        client.click_key("dialog.pause.menu")
        self.back_to_main(client)
        frame = self.open_saves(client)
        saves = self.lines(frame)
        self.assertEqual(len(saves), 1, frame.summary())
        line = saves[0].text
        kind, date, names, turn = self.parse_line(line)
        self.assertEqual(kind, self.text["saves.kind_local"])
        self.assertIn(date, {time.strftime("%d/%m %H:%M", time.gmtime(time.time() - d)) for d in (0, 60, 120)})
        bot = " " + self.text["player.bot_suffix"]
        self.assertEqual(names, ", ".join(["Player 1", "Player 2" + bot, "Player 3" + bot, "Player 4" + bot]))
        self.assertEqual(turn, "0")
        self.assertNotIn("\u2014", line, "no winner yet")
        shot = client.screenshot("saves_page_one_save")
        resume = frame.one(key="saves.resume")
        self.assertTrue(shot.near(resume.rect[0] + 12, resume.rect[1] + resume.rect[3] / 2, GREEN, 8))

        # A damaged file beside it is not listed and stays on disk.
        damaged = client.data_path("saves", "damaged.pms")
        with open(damaged, "wb") as stream:
            stream.write(b"PMSV\x02\x00garbage")
        self.back_to_main(client)
        frame = self.open_saves(client)
        self.assertEqual([i.text for i in self.lines(frame)], [line])
        self.assertTrue(os.path.exists(damaged))

        # Resume: the same game comes back.
        client.click_key("saves.resume")
        frame = client.wait(lambda f: f.screen == "game", "the resumed game")
        self.assertEqual([i.text for i in frame.find(key="hud.points")], points_before)
        client.key("Escape")
        client.wait(lambda f: f.has(key="dialog.pause.menu"), "the pause menu")
        client.click_key("dialog.pause.menu")
        self.back_to_main(client)

        # A game of four bots to its end: its replay is listed with the winner.
        client.click_key("menu.local_game")
        frame = client.wait(menu_mode(1), "the set-up")
        seat = frame.one(key="menu.seat_human")
        client.click(seat)
        client.wait(lambda f: not f.has(key="menu.seat_human"), "every seat a bot")
        client.click_key("menu.start")
        client.wait(lambda f: f.screen == "game", "the bots' game")
        frame = client.wait(lambda f: f.has(key="gameover.replay"), "the end of the game", timeout=400)
        client.click(frame.find(key="dialog.pause.menu")[-1])
        self.back_to_main(client)
        frame = self.open_saves(client)
        lines = [i.text for i in self.lines(frame)]
        replays = [t for t in lines if t.startswith(self.text["saves.kind_replay"])]
        self.assertEqual(len(replays), 1, lines)
        self.assertIn(" \u2014 " + self.text["saves.winner"].split("{0}")[0], replays[0])
        client.screenshot("saves_page_replay")

        # Watch: the replay bar.
        client.click_key("saves.watch")
        client.wait(lambda f: f.screen == "game" and f.has(key="replay.title"), "the replay bar")
        client.click_key("replay.quit")
        self.back_to_main(client)

        # A save beside the replay again (the finished game's autosave made way for its replay), then
        # delete the save and the replay: both lists are read again each time.
        client.click_key("menu.local_game")
        frame = client.wait(menu_mode(1), "the set-up")
        for _ in range(3):  # the first seat: simple, medium, hard, then human again
            seats = sorted((b for b in frame.find(kind="button") if b.key.startswith("menu.seat_")),
                           key=lambda b: b.rect[1])
            frame = client.click(seats[0])
        client.wait(lambda f: f.has(key="menu.seat_human"), "a human seat again")
        client.click_key("menu.start")
        client.wait(lambda f: f.screen == "game", "the game")
        client.key("Escape")
        client.wait(lambda f: f.has(key="dialog.pause.menu"), "the pause menu")
        client.click_key("dialog.pause.menu")
        self.back_to_main(client)
        frame = self.open_saves(client)
        self.assertEqual(len(frame.find(key="saves.resume")), 1, frame.summary())
        self.assertEqual(len(frame.find(key="saves.watch")), 1, frame.summary())
        client.screenshot("saves_page_save_and_replay")
        client.click(frame.find(key="saves.delete")[0])
        frame = client.wait(lambda f: f.has(key="saves.none"), "the save deleted")
        self.assertEqual(len(frame.find(key="saves.watch")), 1, "the replay stays")
        client.click(frame.one(key="saves.delete"))
        client.wait(lambda f: f.has(key="saves.no_replays") and f.has(key="saves.none"), "no replay left")
        self.assertEqual(os.listdir(client.data_path("replays")), [])
        self.assertEqual(os.listdir(client.data_path("saves")), ["damaged.pms"])

if __name__ == "__main__":
    unittest.main()
