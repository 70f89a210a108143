"""Whole games in the real client, set up from the main menu and played by mouse only: hot-seat human
seats beside medium bots, the humans played by pelmora_player.MousePlayer with a fixed seed (leaning
east in the sea game, so that its ships reach the gold fields of the far islands). Every probe
frame the client writes is checked for widgets that leave the window or overlap another enabled widget of
their panel; the dialogs the frames show are gathered; the first roll, a seven, the discard dialog, a trade
proposal, the open offers and the game-over panel are photographed and their pixels probed; the finished
game is watched again as a replay to its end. A two-seat game (one human, one bot) is played to its end
too, so that the smallest table's frames are held to the probe reader's way-forward check as well."""

import re
import time
import unittest

from pelmora_player import DIALOG_DISCARD, MousePlayer, action_button, attach, game
from pelmora_ui import Client

PANEL = (250, 244, 228)
HIGHLIGHT = (230, 214, 180)
INK = (52, 40, 30)
RED = (186, 64, 52)
SEAT_COLOURS = [(204, 52, 44), (44, 98, 204), (236, 236, 228), (238, 142, 30), (60, 160, 70), (120, 72, 40)]
W, H = 1280, 720
STATUS_BAR = ((W - 640) / 2, 8, 640, 44)
INTERACTIVE = ("button", "selectable", "checkbox", "stepper", "field")
GAME_SEED = {"base": "89", "sea": "21"}
PLAYER_SEED = {"base": 89, "sea": 21}
# The sea game's players lean east (to the right of the fixed camera), where the gold fields lie on
# the islands across the sea from the set-up island.
SEA_LEAN = (1.0, 0.0)
# What each game's seeds bring about: the dialogs opened (1 discard, 2 choice, 3 year of plenty,
# 4 monopoly, 5 development cards, 6 bank, 7 trade, 8 a bot's offer to a human, 9 the pause menu by
# Escape, 10 gold) and the open-offers panel's buttons used (author: trade.with, trade.cancel;
# responder: trade.accept, trade.reject). Together the two games open every dialog and use both sides
# of the panel.
BASE_DIALOGS = {1, 3, 4, 5, 6, 7, 8, 9}
BASE_OFFER_KEYS = {"trade.cancel", "trade.with"}
SEA_DIALOGS = {1, 2, 6, 7, 8, 9, 10}
SEA_OFFER_KEYS = {"trade.with", "trade.cancel", "trade.reject"}
EVERY_DIALOG = set(range(1, 11))
AUTHOR_KEYS = {"trade.with", "trade.cancel"}
RESPONDER_KEYS = {"trade.accept", "trade.reject"}


def numbers(text):
    return [int(n) for n in re.findall(r"\d+", text)]


def veiled(colour, alpha):
    """The colour under a black veil of that alpha."""
    return tuple(round(c * (1 - alpha / 255.0)) for c in colour)


def dark_pixels(image, rect, below=50):
    """How many pixels of the rectangle are darker, by `below` in the mean of their channels, than the
    rectangle's median: the letters of dark writing on a coloured band."""
    x0, y0, w, h = (int(round(v)) for v in rect)
    light = sorted(sum(image.pixel(x, y)) / 3.0 for y in range(y0, y0 + h) for x in range(x0, x0 + w))
    median = light[len(light) // 2]
    return sum(1 for v in light if v < median - below)


def _area(rect):
    return rect[2] * rect[3]


def _overlap(a, b):
    w = min(a[0] + a[2], b[0] + b[2]) - max(a[0], b[0])
    h = min(a[1] + a[3], b[1] + b[3]) - max(a[1], b[1])
    return w > 0.5 and h > 0.5 and w * h > 1.0


def layout_faults(frame):
    """The widgets of the frame that leave the window or overlap an enabled widget of their panel (the
    smallest panel that holds them; widgets outside every panel form one group)."""
    faults = []
    width, height = frame.window
    panels = [p for p in frame.items if p.kind == "panel"]
    groups = {}
    for item in frame.items:
        if item.kind not in INTERACTIVE:
            continue
        x, y, w, h = item.rect
        if x < -0.5 or y < -0.5 or x + w > width + 0.5 or y + h > height + 0.5:
            faults.append("%r leaves the %dx%d window" % (item, width, height))
        owners = [p for p in panels if p.contains(item)]
        owner = min(owners, key=lambda p: _area(p.rect)) if owners else None
        groups.setdefault(owner.rect if owner else None, []).append(item)
    for items in groups.values():
        for i, a in enumerate(items):
            for b in items[i + 1:]:
                if not (a.enabled or b.enabled) or a.contains(b) or b.contains(a):
                    continue  # a composite widget (a stepper and its buttons)
                if _overlap(a.rect, b.rect):
                    faults.append("%r overlaps %r" % (a, b))
    return faults


class FrameLog:
    """Listens to every probe frame the client writes: the dialogs shown, and the layout faults of each
    distinct layout."""

    def __init__(self, client):
        self.dialogs = set()
        self.faults = []
        self.frames = 0
        self.scales = set()
        self._checked = set()
        client.probe.on_frame.append(self)

    def __call__(self, frame):
        self.frames += 1
        g = game(frame)
        if g is None:
            return
        self.dialogs.add(g["dialog"])
        self.scales.add(round(frame.scale, 3))
        key = tuple((i.kind, i.rect, i.enabled) for i in frame.items if i.kind in INTERACTIVE or i.kind == "panel")
        if key in self._checked:
            return
        self._checked.add(key)
        for fault in layout_faults(frame):
            if len(self.faults) < 20:
                self.faults.append("frame %d (dialog %d): %s" % (frame.number, g["dialog"], fault))


class MousePlayerTest(unittest.TestCase):

    def assertCount(self, image, rect, colour, at_least, what, tolerance=18):
        n = image.count(rect, colour, tolerance)
        self.assertGreaterEqual(n, at_least, "%s: %d pixels of %s in %s (%s)" % (what, n, colour, rect, image.path))

    def set_up_game(self, name, seats, board=None, seed="3", width=W, height=H):
        """The local-game set-up by mouse: the player count, the seat kinds (keys), the board button."""
        client = attach(Client(name, width=width, height=height, args=["--seed", seed, "--bot-delay", "0.05"],
                               settings={"language": "en", "quality": "0"}))
        self.addCleanup(client.cleanup)
        log = FrameLog(client)
        client.start()
        if (width, height) != (W, H):
            client.resize(width, height)
        client.wait(lambda f: f.screen == "menu" and f.mode == 0, "the main panel")
        client.click_key("menu.local_game")
        client.wait(lambda f: f.screen == "menu" and f.mode == 1, "the set-up")

        def count():
            return int(client.frame().find(kind="stepper")[0].text)

        while count() != len(seats):
            stepper = client.frame().find(kind="stepper")[0]
            sign = "-" if count() > len(seats) else "+"
            before = count()
            client.click(client.frame().one(kind="button", text=sign, within=stepper))
            client.wait(lambda f: int(f.find(kind="stepper")[0].text) != before, "the player count to change")
        if board is not None:
            while not client.frame().has(kind="button", key=board):
                button = [b for b in client.frame().find(kind="button") if b.key.startswith("menu.board_")][0]
                before = button.key
                client.click(button)
                client.wait(lambda f: not f.has(kind="button", key=before), "the next board after %s" % before)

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
        return client, log

    def assertLayout(self, log):
        self.assertGreater(log.frames, 0)
        self.assertEqual(log.faults, [], "\n".join(log.faults))

    def play(self, client, log, name, players, humans, seed, lean=None):
        shots = {}

        def on_dialog(dialog, frame):
            if dialog == DIALOG_DISCARD and "discard" not in shots:
                shots["discard"] = (frame, client.screenshot(name + "-discard"))

        def on_choice(what, frame):
            # Taken while the game waits for the player's click: nothing moves before it.
            g = game(frame)
            sums = frame.find(key="#dice-sum")
            clear = g["dialog"] == 0 and not frame.has(key="trade.open_offers")
            if "roll" not in shots and sums and clear:
                shots["roll"] = (frame, client.screenshot(name + "-first-roll"))
            if "seven" not in shots and sums and sums[0].text == "7" and clear:
                shots["seven"] = (sums[0], client.screenshot(name + "-seven"))
            if what == "propose" and "trade" not in shots:
                shots["trade"] = (frame, client.screenshot(name + "-trade-proposal"))
            if what in ("offers:accept", "offers:reject", "offers:with") and "offers" not in shots:
                shots["offers"] = (player.offers_panel(frame), client.screenshot(name + "-open-offers"))

        player = MousePlayer(client, seed=seed, lean=lean)
        player.on_dialog = on_dialog
        player.on_choice = on_choice
        started = time.monotonic()
        frame = player.play()
        elapsed = time.monotonic() - started
        print("%s: %d clicks, %d rolls by the humans, %.0f s of play, %d frames, dialogs %s, clicked %s, "
              "trades with %d" % (name, player.clicks, player.rolls, elapsed, log.frames, sorted(log.dialogs),
                                  sorted(set(player.clicked)), len(player.trades_with)))

        # The first roll: the status bar and the dice panel are cream, the acting player's row highlighted.
        roll_frame, image = shots["roll"]
        self.assertCount(image, (STATUS_BAR[0] + STATUS_BAR[2] - 60, 14, 50, 30), PANEL, 600, "status bar")
        self.assertCount(image, (W - 206, 100, 30, 20), PANEL, 300, "dice panel")
        self.assertCount(image, (8, 8, 300, players * 62 + 12), HIGHLIGHT, 2000, "acting player's row")
        roll_sum = roll_frame.one(key="#dice-sum")
        self.assertTrue(2 <= int(roll_sum.text) <= 12)
        if roll_sum.text != "7":
            self.assertCount(image, roll_sum.rect, INK, 12, "the dice sum in ink", tolerance=30)
        # The hand's captions: dark ink on the light wool and grain bands, large enough to count.
        hand_top = H - 86.8 - 34 + 24
        for kind in (2, 3):
            band = (18 + 68 * kind + 4, hand_top + 0.75 * 86.8, 54, 0.17 * 86.8)
            dark = dark_pixels(image, band)
            self.assertGreaterEqual(dark, 25, "the caption of hand card %d: %d dark pixels (%s)" % (
                kind, dark, image.path))

        # The game-over panel names the seat with the most points, which has reached the goal; the rows
        # show the same points as the panel, hidden victory-point cards included.
        g = game(frame)
        self.assertTrue(g["over"])
        self.assertEqual(len(g["seats"]), players)
        best = max(g["seats"], key=lambda s: s["points"])
        self.assertGreaterEqual(best["points"], 10)
        title = frame.one(key="gameover.title")
        self.assertIn(best["name"], title.text)
        scores = frame.find(key="gameover.score")
        self.assertEqual([numbers(s.text)[-1] for s in scores], [s["points"] for s in g["seats"]])
        rows = frame.find(key="hud.points")
        self.assertEqual([numbers(r.text)[0] for r in rows], [s["points"] for s in g["seats"]])
        image = client.screenshot(name + "-game-over")
        # The title is dark ink on the cream panel whatever the winner's colour; a marker carries it.
        self.assertCount(image, title.rect, INK, 150, "the winner's line", tolerance=30)
        panel_x = (W - 560) / 2
        self.assertCount(image, (panel_x, H / 2 - 150 + 16, 560, 48), SEAT_COLOURS[g["seats"].index(best)], 60,
                         "the winner's marker", tolerance=12)
        self.assertCount(image, (panel_x + 12, H / 2 - 150 + 70, 40, 20), PANEL, 500, "game-over panel")
        # The veil darkens what lies around the panel: the status bar's cream is seen through it.
        self.assertCount(image, (STATUS_BAR[0] + STATUS_BAR[2] - 60, 14, 50, 30), veiled(PANEL, 90), 600,
                         "the veiled status bar", tolerance=14)
        self.assertEqual(image.count((STATUS_BAR[0] + STATUS_BAR[2] - 60, 14, 50, 30), PANEL, 8), 0)

        # The humans played: they placed their set-up settlements by mouse and rolled in their turns.
        for seat in g["seats"][:humans]:
            self.assertGreaterEqual(seat["points"], 2, seat["name"])
        self.assertGreaterEqual(player.rolls, humans)
        self.assertLayout(log)
        return frame, player, shots

    def check_shots(self, shots, required):
        """The photographs taken during play (those the seeds bring about are required)."""
        self.assertLessEqual(required, set(shots), "screenshots taken: %s" % sorted(shots))
        if "seven" in shots:
            label, image = shots["seven"]
            self.assertCount(image, label.rect, RED, 12, "the red sum of a seven", tolerance=30)
            self.assertLess(image.count(label.rect, INK, 30), 3, "a seven is not written in ink")
        if "discard" in shots:
            frame, image = shots["discard"]
            title = [t for t in frame.find(kind="label") if t.key == "dialog.discard.title"][0]
            self.assertCount(image, title.rect, INK, 100, "the discard dialog's title", tolerance=30)
        if "trade" in shots:
            frame, image = shots["trade"]
            propose = frame.one(key="dialog.trade.propose", kind="button")
            self.assertTrue(propose.enabled)
            self.assertCount(image, propose.rect, (58, 130, 90), 1500, "the enabled offer button", tolerance=24)
        if "offers" in shots:
            panel, image = shots["offers"]
            self.assertIsNotNone(panel)
            self.assertCount(image, (panel.rect[0] + 4, panel.rect[1] + 30, 8, 40), PANEL, 200, "the offers panel")

    def watch_replay(self, client, over):
        """From the game-over panel to the replay, half-way by the progress bar, then at ×8 to the end: the
        same winner and scores."""
        title = over.one(key="gameover.title").text
        scores = [s.text for s in over.find(key="gameover.score")]
        client.click_key("gameover.replay")
        frame = client.wait(lambda f: game(f) is not None and game(f)["replay"] >= 0 and f.has(key="replay.position"),
                            "the replay")
        n = numbers(frame.one(key="replay.position").text)[-1]
        self.assertGreater(n, 100)
        # A replay opens playing: paused first, so that the seek is the only thing that moves it.
        if frame.has(key="replay.pause"):
            client.click_key("replay.pause")
            frame = client.wait(lambda f: f.has(key="replay.play"), "the pause")
        before = game(client.frame())["replay"]
        self.assertLess(before, n // 4)
        # The bar's middle is action N/2 rounded half away from zero.
        bar = [p for p in frame.find(kind="panel") if p.rect[1] >= H - 110][0]
        x0, x1 = bar.rect[0] + 14, bar.rect[0] + bar.rect[2] - 14
        client.click_at((x0 + x1) / 2.0, bar.rect[1] + 38)
        frame = client.wait(lambda f: game(f)["replay"] != before, "the seek")
        self.assertLessEqual(abs(game(frame)["replay"] - (n + 1) // 2), 1)
        self.assertTrue(client.frame().has(key="replay.play"), "a seek leaves a paused replay paused")
        for shown in ("2", "4", "8"):
            client.click_key("replay.speed")
            client.wait(lambda f: numbers(f.one(key="replay.speed").text) == [int(shown)], "speed %s" % shown)
        if not client.frame().has(key="replay.pause"):
            client.click_key("replay.play")
        end = client.wait(lambda f: game(f)["replay"] == n and f.has(key="gameover.title"), "the replay's end", 240)
        self.assertEqual(end.one(key="gameover.title").text, title)
        self.assertEqual([s.text for s in end.find(key="gameover.score")], scores)
        client.screenshot("mouse-replay-end")

    def test_base_game_two_humans_two_medium_bots(self):
        seats = ["menu.seat_human", "menu.seat_human", "menu.seat_bot_medium", "menu.seat_bot_medium"]
        client, log = self.set_up_game("mouse-base", seats, seed=GAME_SEED["base"])
        frame, player, shots = self.play(client, log, "mouse-base", 4, 2, PLAYER_SEED["base"])
        self.check_shots(shots, {"seven", "discard", "trade", "offers"})
        self.assertPlayed(log, player, BASE_DIALOGS, BASE_OFFER_KEYS)

    def test_sea_game_two_humans_one_medium_bot(self):
        seats = ["menu.seat_human", "menu.seat_human", "menu.seat_bot_medium"]
        client, log = self.set_up_game("mouse-sea", seats, board="menu.board_sea_tol_vane", seed=GAME_SEED["sea"])
        frame, player, shots = self.play(client, log, "mouse-sea", 3, 2, PLAYER_SEED["sea"], lean=SEA_LEAN)
        self.check_shots(shots, {"seven", "discard", "trade", "offers"})
        self.assertPlayed(log, player, SEA_DIALOGS, SEA_OFFER_KEYS)
        # A human seat settled by a gold field across the sea, picked its cards and confirmed them.
        self.assertIn(("screen", "dialog.gold.confirm"), player.clicked)
        self.watch_replay(client, frame)

    def test_compact_rows_with_five_and_six_players(self):
        for players in (5, 6):
            name = "mouse-compact-%d" % players
            seats = ["menu.seat_human"] + ["menu.seat_bot_medium"] * (players - 1)
            client, log = self.set_up_game(name, seats, seed=str(players))
            player = MousePlayer(client, seed=players)
            frame = player.play(until=lambda f: player.rolls >= 2 and game(f)["canAct"])
            # Five and more seats take the compact rows, 48 units apart.
            rows = frame.find(key="hud.points")
            self.assertEqual(len(rows), players)
            steps = {round(b.rect[1] - a.rect[1], 1) for a, b in zip(rows, rows[1:])}
            self.assertEqual(steps, {48.0}, name)
            image = client.screenshot(name)
            self.assertCount(image, (8, 8, 300, players * 48 + 12), HIGHLIGHT, 1500, "the acting player's row")
            self.assertLayout(log)
            client.cleanup()

    def test_two_seat_game_to_its_end(self):
        # The smallest table: one human beside one medium bot, every frame of the game held to the way
        # forward that the probe reader checks.
        seats = ["menu.seat_human", "menu.seat_bot_medium"]
        client, log = self.set_up_game("mouse-two-seats", seats, seed="2")
        player = MousePlayer(client, seed=2)
        frame = player.play()
        g = game(frame)
        self.assertTrue(g["over"])
        self.assertEqual(len(g["seats"]), 2)
        self.assertGreaterEqual(max(s["points"] for s in g["seats"]), 10)
        self.assertIn(max(g["seats"], key=lambda s: s["points"])["name"], frame.one(key="gameover.title").text)
        client.screenshot("mouse-two-seats-game-over")
        self.assertLayout(log)

    def test_ui_scale_150_percent(self):
        # A 1920 × 1080 window takes the UI scale 1.5: the screen keeps its 1280 × 720 layout in UI units.
        seats = ["menu.seat_human", "menu.seat_human", "menu.seat_bot_medium", "menu.seat_bot_medium"]
        client, log = self.set_up_game("mouse-scale-150", seats, seed="4", width=1920, height=1080)
        player = MousePlayer(client, seed=11)
        frame = player.play(until=lambda f: player.rolls >= 5 and game(f)["canAct"])
        self.assertEqual(frame.scale, 1.5)
        # The action bar's cells are the bar's own pixels, scaled once: the roll button at (616, 616) units.
        roll = action_button(frame, "action.roll")
        self.assertEqual(tuple(round(v) for v in roll.rect), (924, 924, 186, 63))
        end = action_button(frame, "action.end_turn")
        self.assertEqual(tuple(round(v) for v in end.rect), (1716, 999, 186, 63))
        image = client.screenshot("mouse-scale-150")
        self.assertCount(image, (8 * 1.5, 8 * 1.5, 300 * 1.5, (4 * 62 + 12) * 1.5), HIGHLIGHT, 4000,
                         "the acting player's row")
        self.assertLayout(log)
        self.assertGreater(len(log.dialogs), 3, sorted(log.dialogs))

    def assertPlayed(self, log, player, dialogs, offer_keys):
        """The dialogs the frames showed and the open-offers buttons the player used; each trade.with
        click completed a trade (the log's next line says so and the offer is gone)."""
        # What the two whole games must bring about between them.
        self.assertEqual(BASE_DIALOGS | SEA_DIALOGS, EVERY_DIALOG)
        self.assertLessEqual(AUTHOR_KEYS, BASE_OFFER_KEYS | SEA_OFFER_KEYS)
        self.assertTrue(RESPONDER_KEYS & (BASE_OFFER_KEYS | SEA_OFFER_KEYS))
        self.assertLessEqual(dialogs, log.dialogs, "dialogs shown: %s" % sorted(log.dialogs))
        used = {key for panel, key in player.clicked if panel == "offers"}
        self.assertLessEqual(offer_keys, used, "open-offers buttons used: %s" % sorted(used))
        if "trade.with" in offer_keys:
            self.assertTrue(player.trades_with)
            for before, after in player.trades_with:
                self.assertTrue(after.has(key="log.trade_executed", kind="label"), after.summary())
        if 9 in dialogs:
            self.assertIn(("key", "Escape"), player.clicked)


if __name__ == "__main__":
    unittest.main()
