"""Whole games in the real client, set up from the main menu and played to their end by mouse only: two
hot-seat human seats beside medium bots, the humans played by pelmora_player.MousePlayer. The first roll
and the game-over panel are photographed and their pixels probed."""

import re
import time
import unittest

from pelmora_player import MousePlayer, attach, game
from pelmora_ui import Client

PANEL = (250, 244, 228)
HIGHLIGHT = (230, 214, 180)
SEAT_COLOURS = [(204, 52, 44), (44, 98, 204), (236, 236, 228), (238, 142, 30), (60, 160, 70), (120, 72, 40)]
W, H = 1280, 720
STATUS_BAR = ((W - 640) / 2, 8, 640, 44)
PLAYER_PANEL = (8, 8, 300, 3 * 62 + 12)


def numbers(text):
    return [int(n) for n in re.findall(r"\d+", text)]


class MousePlayerTest(unittest.TestCase):

    def assertCount(self, image, rect, colour, at_least, what, tolerance=18):
        n = image.count(rect, colour, tolerance)
        self.assertGreaterEqual(n, at_least, "%s: %d pixels of %s in %s (%s)" % (what, n, colour, rect, image.path))

    def set_up_game(self, name, seats, board=None):
        """The local-game set-up by mouse: the player count, the seat kinds (keys), the board button."""
        client = attach(Client(name, args=["--seed", "3", "--bot-delay", "0.05"], settings={"language": "en"}))
        self.addCleanup(client.cleanup)
        client.start()
        client.wait(lambda f: f.screen == "menu" and f.mode == 0, "the main panel")
        client.click_key("menu.local_game")
        client.wait(lambda f: f.screen == "menu" and f.mode == 1, "the set-up")
        if board is not None:
            while not client.frame().has(kind="button", key=board):
                button = [b for b in client.frame().find(kind="button") if b.key.startswith("menu.board_")][0]
                before = button.key
                client.click(button)
                client.wait(lambda f: not f.has(kind="button", key=before), "the next board after %s" % before)

        def count():
            return int(client.frame().find(kind="stepper")[0].text)

        while count() != len(seats):
            stepper = client.frame().find(kind="stepper")[0]
            sign = "-" if count() > len(seats) else "+"
            before = count()
            client.click(client.frame().one(kind="button", text=sign, within=stepper))
            client.wait(lambda f: int(f.find(kind="stepper")[0].text) != before, "the player count to change")

        def seat_button(i):
            return [b for b in client.frame().find(kind="button") if b.key.startswith("menu.seat")][i]

        for i, key in enumerate(seats):
            for _ in range(4):
                if seat_button(i).key == key:
                    break
                before = seat_button(i).key
                client.click(seat_button(i))
                client.wait(lambda f: seat_button(i).key != before, "seat %d to change" % (i + 1))
            self.assertEqual(seat_button(i).key, key)
        client.click_key("menu.start")
        client.wait(lambda f: game(f) is not None, "the game screen")
        return client

    def play(self, client, name, players, humans):
        shots = {}

        def first_roll(frame):
            shots["roll"] = (frame, client.screenshot(name + "-first-roll"))

        player = MousePlayer(client)
        player.on_first_roll = first_roll
        started = time.monotonic()
        frame = player.play(timeout=540)
        elapsed = time.monotonic() - started

        # The first roll: the status bar and the dice panel are cream, the acting player's row highlighted.
        roll_frame, image = shots["roll"]
        self.assertCount(image, (STATUS_BAR[0] + STATUS_BAR[2] - 60, 14, 50, 30), PANEL, 600, "status bar")
        self.assertCount(image, (W - 206, 100, 30, 20), PANEL, 300, "dice panel")
        self.assertCount(image, (8, 8, 300, players * 62 + 12), HIGHLIGHT, 2000, "acting player's row")
        self.assertTrue(2 <= int(roll_frame.one(key="#dice-sum").text) <= 12)

        # The game-over panel names the seat with the most points, which has reached the goal.
        g = game(frame)
        self.assertTrue(g["over"])
        self.assertEqual(len(g["seats"]), players)
        best = max(g["seats"], key=lambda s: s["points"])
        self.assertGreaterEqual(best["points"], 10)
        title = frame.one(key="gameover.title")
        self.assertIn(best["name"], title.text)
        scores = frame.find(key="gameover.score")
        self.assertEqual(len(scores), players)
        self.assertEqual(max(numbers(s.text)[-1] for s in scores), best["points"])
        image = client.screenshot(name + "-game-over")
        # The winner's line is written in the winner's colour; the light seat colours stand too close to
        # the cream panel for a pixel probe to tell the letters from it.
        colour = SEAT_COLOURS[g["seats"].index(best)]
        if max(abs(a - b) for a, b in zip(colour, PANEL)) > 40:
            self.assertCount(image, title.rect, colour, 150, "the winner's line", tolerance=30)
        self.assertCount(image, ((W - 560) / 2 + 12, H / 2 - 150 + 70, 40, 20), PANEL, 500, "game-over panel")
        # The humans played: they placed their set-up settlements by mouse and rolled in their turns.
        for seat in g["seats"][:humans]:
            self.assertGreaterEqual(seat["points"], 2, seat["name"])
        self.assertGreaterEqual(player.rolls, humans)
        print("%s: %d clicks, %d rolls by the humans, %.0f s of play" % (name, player.clicks, player.rolls, elapsed))
        return g

    def test_base_game_two_humans_two_medium_bots(self):
        seats = ["menu.seat_human", "menu.seat_human", "menu.seat_bot_medium", "menu.seat_bot_medium"]
        client = self.set_up_game("mouse-base", seats)
        self.play(client, "mouse-base", 4, 2)

    def test_sea_game_two_humans_one_medium_bot(self):
        seats = ["menu.seat_human", "menu.seat_human", "menu.seat_bot_medium"]
        client = self.set_up_game("mouse-sea", seats, board="menu.board_sea_tol_vane")
        self.play(client, "mouse-sea", 3, 2)


if __name__ == "__main__":
    unittest.main()
