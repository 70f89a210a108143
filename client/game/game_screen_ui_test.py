"""The game screen under Xvfb, in the real client: a demonstration game of bots from its first roll to a
seven, the game-over panel over its veil, and the finished game watched again with the replay bar
(play, pause, start, back, forward, the progress bar's edges and middle, the speed steps)."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testing"))

from pelmora_ui import Client  # noqa: E402

PANEL = (250, 244, 228)
HIGHLIGHT = (230, 214, 180)
RED = (186, 64, 52)
INK = (52, 40, 30)
W, H = 1280, 720
DICE_SUM = (W - 208, 94, 200, 28)
STATUS_BAR = ((W - 640) / 2, 8, 640, 44)
PLAYER_PANEL = (8, 8, 300, 4 * 62 + 12)

DEMO = ["--demo", "--seed", "5", "--bot-delay", "0.05", "--players", "4"]


def numbers(text):
    return [int(n) for n in re.findall(r"\d+", text)]


def inside(item, rect):
    x, y, w, h = item.rect
    return x >= rect[0] - 0.5 and y >= rect[1] - 0.5 and x + w <= rect[0] + rect[2] + 0.5 and \
        y + h <= rect[1] + rect[3] + 0.5


def dice_sum(frame):
    found = frame.find(key="#dice-sum")
    return int(found[0].text) if found else None


class GameScreenTest(unittest.TestCase):

    def start(self, name, args):
        client = Client(name, args=args)
        self.addCleanup(client.cleanup)
        return client.start()

    # The standard panel is cream at alpha 238, so the board shows through it a little.
    def assertCount(self, image, rect, colour, at_least, what, tolerance=18):
        n = image.count(rect, colour, tolerance)
        self.assertGreaterEqual(n, at_least, "%s: %d pixels of %s in %s (%s)" % (what, n, colour, rect, image.path))

    def test_first_roll_then_a_red_seven(self):
        client = self.start("game-first-roll", DEMO)
        frame = client.wait(lambda f: f.screen == "game" and dice_sum(f) is not None, "the first roll's sum", 120)
        self.assertTrue(frame.has(key="#status"))
        image = client.screenshot("game-first-roll")
        # The status bar and the dice panel are cream panels; the current player's row is highlighted.
        self.assertCount(image, (STATUS_BAR[0] + STATUS_BAR[2] - 60, 14, 50, 30), PANEL, 600, "status bar")
        self.assertCount(image, (W - 206, 100, 30, 20), PANEL, 300, "dice panel")
        self.assertCount(image, PLAYER_PANEL, HIGHLIGHT, 2000, "current player's row")
        # Every widget of the frame lies inside the window.
        for item in frame.items:
            x, y, w, h = item.rect
            self.assertTrue(x >= -0.5 and y >= -0.5 and x + w <= W + 0.5 and y + h <= H + 0.5, repr(item))
        # The bots roll on while the picture is taken: only a seven shown before and after it is in it.
        for _ in range(10):
            client.wait(lambda f: dice_sum(f) == 7, "a seven on the dice", 240)
            image = client.screenshot("game-seven")
            if image.shows(lambda f: dice_sum(f) == 7):
                break
            client.wait(lambda f: dice_sum(f) != 7, "the dice after the seven", 240)
        self.assertTrue(image.shows(lambda f: dice_sum(f) == 7), "every seven went before its screenshot")
        self.assertCount(image, DICE_SUM, RED, 12, "the red sum of a seven", tolerance=24)

    def test_game_over_veil_then_replay_controls(self):
        client = self.start("game-over", DEMO[:-2] + ["--players", "3", "--fast-forward", "20000"])
        frame = client.wait(lambda f: f.has(key="gameover.title"), "the game-over panel", 120)
        scores = frame.find(key="gameover.score")
        self.assertEqual(len(scores), 3)
        winner_points = max(numbers(s.text)[-1] for s in scores)
        self.assertGreaterEqual(winner_points, 10)
        veiled = client.screenshot("game-over")
        # The panel in the middle is cream; outside it the board lies under a black veil of alpha 90.
        self.assertCount(veiled, ((W - 560) / 2 + 12, H / 2 - 150 + 70, 40, 20), PANEL, 500, "game-over panel")
        probe = (1200, 450)  # open sea at the right, clear of every panel
        dark = veiled.pixel(*probe)

        client.click_key("gameover.replay")
        frame = client.wait(lambda f: f.has(key="replay.position"), "the replay bar", 60)
        self.assertFalse(frame.has(key="gameover.title"))
        # Paused at once, the replay bar's numbers stand still.
        client.click_key("replay.pause")
        frame = client.frames(3)
        position, total = numbers(frame.one(key="replay.position").text)[-2:]
        self.assertGreater(total, 100)
        frame = client.frames(10)
        self.assertEqual(numbers(frame.one(key="replay.position").text)[-2:], [position, total])
        bright = client.screenshot("replay-paused").pixel(*probe)
        # The same board point without the veil is brighter by about 255 / 165.
        self.assertGreater(sum(bright), sum(dark) * 1.3, "veil %s against %s" % (dark, bright))

        def shown_position():
            return numbers(client.frame().one(key="replay.position").text)[-2]

        def after(action):
            action()
            client.frames(3)
            return shown_position()

        self.assertEqual(after(lambda: client.click_key("replay.start")), 0)
        self.assertFalse(client.frame().one(key="replay.back").enabled)
        self.assertEqual(after(lambda: client.click_key("replay.forward")), 1)
        self.assertEqual(after(lambda: client.click_key("replay.forward")), 2)
        self.assertEqual(after(lambda: client.click_key("replay.back")), 1)
        # The progress bar: 14 units in from the bar's left edge, 28 narrower than the bar.
        # The bar is min(W - 392, 820) wide at the bottom right, 8 in from the edge, its top 104 up.
        bar_width = min(W - 392, 820)
        left, width = W - bar_width - 8 + 14, bar_width - 28
        y = H - 104 + 38
        self.assertEqual(after(lambda: client.click_at(left, y)), 0)
        self.assertEqual(after(lambda: client.click_at(left + width / 2, y)), (total + 1) // 2)
        # The last pixel of the bar: t = (width - 1) / width, which rounds to N for a replay below 396.
        self.assertLess(total, 396)
        self.assertEqual(after(lambda: client.click_at(left + width - 1, y)), total)
        # At the end the replay shows the game-over panel again; its replay button starts over, playing.
        frame = client.wait(lambda f: f.has(key="gameover.replay_again"), "the game-over panel of the replay")
        self.assertFalse(frame.one(key="replay.forward").enabled)
        self.assertEqual(len(frame.find(key="gameover.score")), 3)
        client.click_key("gameover.replay_again")
        client.frames(3)
        self.assertLess(shown_position(), total)
        client.click_key("replay.pause")
        # The speed steps 1, 2, 4, 8 and back to 1.
        speeds = []
        for _ in range(5):
            speeds.append(numbers(client.frame().one(key="replay.speed").text)[-1])
            client.click_key("replay.speed")
            client.frames(2)
        self.assertEqual(speeds, [1, 2, 4, 8, 1])
        # Playing moves the position on; quit leaves for the menu.
        client.click_key("replay.play")
        start = shown_position()
        client.frames(40)
        self.assertGreater(shown_position(), start)
        client.click_key("replay.quit")
        client.wait(lambda f: f.screen == "menu", "the main menu", 60)


    def assertLayout(self, frame, width, height):
        """No widget leaves the window, and no two enabled buttons overlap."""
        for item in frame.items:
            x, y, w, h = item.rect
            self.assertTrue(x >= -0.5 and y >= -0.5 and x + w <= width + 0.5 and y + h <= height + 0.5,
                            "%r leaves the %dx%d window" % (item, width, height))
        buttons = [b for b in frame.find(kind="button") if b.enabled]
        for i, a in enumerate(buttons):
            for b in buttons[i + 1:]:
                ax, ay, aw, ah = a.rect
                bx, by, bw, bh = b.rect
                overlap = min(ax + aw, bx + bw) - max(ax, bx) > 0.5 and min(ay + ah, by + bh) - max(ay, by) > 0.5
                self.assertFalse(overlap, "%r overlaps %r" % (a, b))

    def test_compact_rows_of_five_and_six_players(self):
        for players in (5, 6):
            client = self.start("game-%d-players" % players,
                                ["--demo", "--seed", "8", "--bot-delay", "0.05", "--players", str(players)])
            frame = client.wait(lambda f: f.screen == "game" and len(f.find(key="hud.points")) == players,
                                "%d player rows" % players, 120)
            points = frame.find(key="hud.points")
            # Rows of 48 units from 14 + 2, in seat order; the panel is players x 48 + 12 high.
            self.assertEqual([round(p.rect[1]) for p in points], [14 + 2 + 48 * i for i in range(players)])
            for _ in range(5):
                self.assertLayout(client.frames(8), W, H)
            client.screenshot("game-%d-players" % players)
            client.cleanup()

    def test_action_bar_at_ui_scale_one_and_a_half(self):
        # A 1920 x 1080 window at 100 % gives the UI scale 1.5; the logical window stays 1280 x 720.
        client = Client("game-scale", width=1920, height=1080, args=DEMO)
        self.addCleanup(client.cleanup)
        client.start()
        client.resize(1920, 1080)
        frame = client.wait(lambda f: f.screen == "game" and f.has(key="action.roll") and f.scale > 1.4,
                            "the action bar at the new scale", 120)
        self.assertAlmostEqual(frame.scale, 1.5, places=3)
        # Five columns of 124 at x0 = 1280 - 5 x 132 - 4 = 616, rows at 616 and 666, cells 42 high.
        expected = {"action.roll": (616, 616), "action.road": (748, 616), "action.settlement": (880, 616),
                    "action.city": (1012, 616), "action.buy_card": (1144, 616), "action.dev_cards": (616, 666),
                    "action.bank": (748, 666), "action.trade": (880, 666), "action.end_turn": (1144, 666)}
        for key, (x, y) in expected.items():
            item = frame.one(key=key, kind="label")
            # The label sits inside its button, whose cell is the Part's cell times 1.5.
            buttons = [b for b in frame.find(kind="button") if b.contains(item)]
            self.assertEqual(len(buttons), 1, key)
            bx, by, bw, bh = buttons[0].rect
            for actual, want in zip((bx, by, bw, bh), (x * 1.5, y * 1.5, 124 * 1.5, 42 * 1.5)):
                self.assertAlmostEqual(actual, want, delta=0.6, msg="%s: %s" % (key, buttons[0].rect))
        self.assertLayout(frame, 1920, 1080)
        client.screenshot("game-scale-150")


if __name__ == "__main__":
    unittest.main()
