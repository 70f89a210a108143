"""Whole keldar games in the real client, set up from the main menu and played to their end by mouse only:
a hot-seat game of two human seats beside two medium bots, and a six-player game. The humans are played
by keldar_player.KeldarMousePlayer.

While the game runs, at the humans' rolls, the barbarian track is held against the game the client
autosaved (read back with pelmora-keldar-fixtures --state): the position it names and the red cells that
pixel probes count, the strength line's cities and defence, and its tooltip, which carries the event
die's line once the die was rolled and the robber's line only until the first attack. The track is
photographed before the first roll (at y 8) and after it (at y 132), and so is every keldar dialog the
humans answer.

Beside them, games resumed from the fixtures in which seat 0 holds a progress card that is played on the
board (the Diplomat on its own road, road building, Intrigue, the Smith, the Deserter), played by mouse to
their end with the human playing its cards: each card's play shows in the game log. A human of the games
above never holds such a card (it improves no city), so the fixtures give the cards that the seeds would
not."""

import os
import re
import subprocess
import time
import unittest

from keldar_player import KeldarMousePlayer, english, fixture_state, fixtures_program
from pelmora_player import attach, game
from pelmora_ui import Client, save_info

RED = (186, 64, 52)
EMPTY = (230, 220, 200)
PRE_ROLL, GAME_OVER = 2, 7


def numbers(text):
    return [int(n) for n in re.findall(r"-?\d+", text)]


def written_replay(client):
    """The path of the game's replay once the client has written it whole: the file is written under a
    temporary name first and renamed, and the test may look in between."""
    replays = client.data_path("replays")

    def done():
        return [n for n in os.listdir(replays) if n.endswith(".pms")] if os.path.isdir(replays) else []

    client._wait_until(lambda: done(), "the replay of the game")
    return os.path.join(replays, done()[0])


class KeldarGamesTest(unittest.TestCase):

    def setUp(self):
        self.text = english()

    # ---- the set-up by mouse ----

    def set_up(self, name, seats, seed):
        client = attach(Client(name, args=["--seed", str(seed), "--bot-delay", "0.02"], settings={"language": "en"}))
        self.addCleanup(client.cleanup)
        client.start()
        client.wait(lambda f: f.screen == "menu" and f.mode == 0, "the main panel")
        client.click_key("menu.local_game")
        client.wait(lambda f: f.screen == "menu" and f.mode == 1, "the set-up")

        def players():
            return int(client.frame().find(kind="stepper")[0].text)

        while players() != len(seats):
            stepper = client.frame().find(kind="stepper")[0]
            before = players()
            client.click(client.frame().one(kind="button", text="+" if before < len(seats) else "-", within=stepper))
            client.wait(lambda f: int(f.find(kind="stepper")[0].text) != before, "the player count to change")
        def cycle(button, key, what, turns):
            """Clicks the button that button() finds until its label is the key's."""
            for _ in range(turns):
                before = button().key
                if before == key:
                    return
                client.click(button())
                client.wait(lambda f: button().key != before, "%s after %s" % (what, before))
            self.assertEqual(button().key, key)

        # The board button steps through the boards; the keldar one follows the base boards.
        cycle(lambda: [b for b in client.frame().find(kind="button") if b.key.startswith("menu.board_")][0],
              "menu.board_kd_random", "the board", 12)
        self.assertEqual(players(), len(seats), "the keldar board kept the player count")
        for i, key in enumerate(seats):
            cycle(lambda: [b for b in client.frame().find(kind="button") if b.key.startswith("menu.seat")][i],
                  key, "seat %d" % (i + 1), 4)
        client.click_key("menu.start")
        client.wait(lambda f: game(f) is not None, "the game screen")
        return client

    # ---- the barbarian track ----

    def track(self, frame):
        label = frame.one(key="hud.barbarians")
        top = label.rect[1] / frame.scale - 4
        return label, top

    def red_cells(self, image, frame):
        s = frame.scale
        _, top = self.track(frame)
        width = frame.window[0] / s
        filled = 0
        for j in range(7):
            cell = ((width - 200 + 26 * j + 4) * s, (top + 30) * s, 14 * s, 6 * s)
            red = image.count(cell, RED, 20)
            empty = image.count(cell, EMPTY, 20)
            self.assertTrue(red > 30 or empty > 30, "cell %d is neither red nor empty (%s)" % (j, image.path))
            filled += 1 if red > empty else 0
        return filled

    def tooltip(self, client, frame):
        s = frame.scale
        _, top = self.track(frame)
        client.move(frame.window[0] - 108 * s, (top + 52) * s)
        tip = client.wait(lambda f: f.has(kind="tooltip"), "the track's tooltip", 30).find(kind="tooltip")[0].text
        client.park()
        return tip.split("\n")

    def saved_state(self, client, seat):
        """The autosaved game once it has caught up with the human's roll: the same number of actions in two
        reads a second and a half apart, the seat to roll."""
        path = client.data_path("saves", "local.pms")
        last = [None]

        def caught_up():
            if not os.path.exists(path):
                return False
            try:
                state = fixture_state(path)
            except (subprocess.CalledProcessError, ValueError):
                return False
            steady = last[0] is not None and last[0]["recorded"] == state["recorded"]
            last[0] = state
            if steady and state["phase"] == PRE_ROLL and state["seatToAct"] == seat:
                return True
            time.sleep(1.5)
            return False

        client._wait_until(caught_up, "the autosave of seat %d's turn" % seat, 60)
        return last[0]

    def check_track(self, client, frame, seat):
        """The track against the autosaved state; the state."""
        state = self.saved_state(client, seat)
        image = client.screenshot("%s-track-%d" % (self.name, self.checks))
        self.checks += 1
        frame = client.frame()
        label, top = self.track(frame)
        self.assertEqual(top, 132)
        position, steps = numbers(label.text)[:2]
        self.assertEqual((position, steps), (state["barbarianPosition"], 7))
        self.assertEqual(self.red_cells(image, frame), position, image.path)
        strength = numbers(frame.one(key="hud.barbarians_strength").text)[:2]
        self.assertEqual(strength, [state["citiesOnBoard"], state["defence"]])
        tip = self.tooltip(client, frame)
        self.assertEqual(numbers(tip[0])[:2], strength)
        robber = self.text["tip.robber_inactive"]
        self.assertEqual(robber in tip, state["robberActive"] == 0, tip)
        events = [line for line in tip[1:] if line != robber]
        gate = re.escape(self.text["tip.event_gate"]).replace(re.escape("{0}"), "(.+)")
        tracks = [self.text["track.trade"], self.text["track.politics"], self.text["track.science"]]
        if state["eventDie"] == 0:
            self.assertEqual(events, [], tip)
        elif state["eventDie"] == 1:
            self.assertEqual(events, [self.text["tip.event_ship"]], tip)
        else:
            face = re.fullmatch(gate, events[0]) if len(events) == 1 else None
            self.assertTrue(face and face.group(1) == tracks[state["eventDie"] - 2], tip)
        return state

    # ---- the game ----

    def play(self, name, seats, seed, humans):
        self.name = name
        self.checks = 0
        client = self.set_up(name, seats, seed)
        frame = client.wait(lambda f: f.has(key="hud.barbarians"), "the barbarian track")
        self.assertIsNone(frame.find(key="#dice-sum") or None)
        self.assertEqual(self.track(frame)[1], 8)
        image = client.screenshot(name + "-track-before-roll")
        self.assertEqual(self.red_cells(image, client.frame()), 0)

        player = KeldarMousePlayer(client)
        shots = {}

        def first_roll(frame):
            shown = numbers(self.track(frame)[0].text)[0]
            veiled = game(frame)["dialog"] != 0
            shots["roll"] = client.screenshot(name + "-track-after-roll")
            frame = client.frame()
            self.assertEqual(self.track(frame)[1], 132)
            # Unless the ship moved while it was photographed or a dialog's veil darkens the track:
            if numbers(self.track(frame)[0].text)[0] == shown and not veiled and game(frame)["dialog"] == 0:
                self.assertEqual(self.red_cells(shots["roll"], frame), shown)

        def dialog(number, frame):
            client.screenshot("%s-dialog-%d" % (name, number))

        player.on_first_roll = first_roll
        player.on_dialog = dialog
        seen = {"positions": set(), "last": None, "free": False, "since": 0}
        choose = player.choose

        def watched_choose(frame):
            choice = choose(frame)
            if choice is None or choice[0] != "action.roll" or not frame.has(key="#dice-sum"):
                return choice
            # At a human's roll: the track is checked at each position the first time it shows it, when the
            # ship has gone back (an attack), and every few rolls until it has been seen after the first
            # attack.
            position = numbers(self.track(frame)[0].text)[0]
            seen["since"] += 1
            fresh = position not in seen["positions"]
            back = seen["last"] is not None and position < seen["last"]
            if not fresh and not (seen["free"] is False and (back or seen["since"] >= 4)):
                return choice
            state = self.check_track(client, frame, game(frame)["actingSeat"])
            seen["positions"].add(state["barbarianPosition"])
            seen["last"] = state["barbarianPosition"]
            seen["free"] = seen["free"] or state["robberActive"] != 0
            seen["since"] = 0
            return choose(client.frame())

        player.choose = watched_choose
        started = time.monotonic()
        frame = player.play()
        elapsed = time.monotonic() - started

        g = game(frame)
        self.assertTrue(g["over"])
        self.assertEqual(len(g["seats"]), len(seats))
        replay = written_replay(client)
        goal = save_info(replay)["config"]["victoryPoints"]
        final = fixture_state(replay)
        self.assertEqual(final["phase"], GAME_OVER)
        # The robber comes into play with the first barbarian attack.
        self.assertEqual(final["robberActive"], 1, "the game ended before the barbarians came")
        best = max(g["seats"], key=lambda s: s["points"])
        self.assertGreaterEqual(best["points"], goal)
        self.assertIn(best["name"], frame.one(key="gameover.title").text)
        client.screenshot(name + "-game-over")
        self.assertIn("roll", shots)
        self.assertGreaterEqual(len(seen["positions"]), 2, seen)
        self.assertTrue(seen["free"], "no check of the track after the first attack: %s" % seen)
        for seat in g["seats"][:humans]:
            self.assertGreaterEqual(seat["points"], 2, seat["name"])
        self.assertGreaterEqual(player.rolls, humans)
        print("%s: %d clicks, %d rolls by the humans, %d track checks, keldar dialogs %s, %.0f s of play" % (
            name, player.clicks, player.rolls, self.checks, player.answered, elapsed))

    # ---- the progress cards that are played on the board, in whole games ----

    def card_game(self, fixture, card):
        """The fixture's game (seat 0 holding the card, bots on the other seats) resumed from the saves page
        and played by mouse to its end, the human playing its progress cards as it gets the chance, this
        card first. The card's play and its board picks happen on the way; the game must reach its end."""
        client = attach(Client("cards-" + fixture, args=["--bot-delay", "0.02"], settings={"language": "en"}))
        self.addCleanup(client.cleanup)
        saves = client.data_path("saves")
        os.makedirs(saves, exist_ok=True)
        made = subprocess.run([fixtures_program(), saves, fixture], check=True, stdout=subprocess.PIPE).stdout.decode()
        self.assertIn(fixture + ": ", made)
        client.start()
        client.click_key("menu.saves")
        client.wait(lambda f: f.screen == "menu" and f.mode == 2, "the saves page")
        client.click_key("saves.resume")
        client.wait(lambda f: game(f) is not None, "the game screen")
        name = self.text["progress." + card]
        player = KeldarMousePlayer(client, play_cards=True, prefer=[name])
        logged = set()
        played_key = "log.devcard_played"

        def watch(frame):
            for label in frame.find(key=played_key, kind="label"):
                logged.add(label.text)

        client.probe.on_frame.append(watch)
        started = time.monotonic()
        frame = player.play()
        elapsed = time.monotonic() - started
        self.assertTrue(game(frame)["over"])
        self.assertIn(name, player.cards_played)
        line = self.text[played_key].replace("{0}", "Player").replace("{1}", name)
        self.assertIn(line, logged)
        self.assertEqual(fixture_state(written_replay(client))["phase"], GAME_OVER)
        client.screenshot("keldar-cards-%s-game-over" % card)
        print("%s: cards played %s, %d clicks, %.0f s of play" % (fixture, player.cards_played, player.clicks, elapsed))
        client.cleanup()
        return player.cards_played

    # One game a card, each within the time a screen test may take.
    def test_diplomat_in_a_whole_game(self):
        self.card_game("diplomat-own-road", "diplomat")

    def test_road_building_in_a_whole_game(self):
        self.card_game("card-roads", "roads")

    def test_intrigue_in_a_whole_game(self):
        self.card_game("card-intrigue", "intrigue")

    def test_smith_in_a_whole_game(self):
        self.card_game("card-smith", "smith")

    def test_deserter_in_a_whole_game(self):
        self.card_game("card-deserter", "deserter")

    def test_hot_seat_game_two_humans_two_medium_bots(self):
        seats = ["menu.seat_human", "menu.seat_human", "menu.seat_bot_medium", "menu.seat_bot_medium"]
        self.play("keldar-hot-seat", seats, 5, 2)

    def test_six_player_game(self):
        seats = ["menu.seat_human"] + ["menu.seat_bot_medium"] * 5
        self.play("keldar-six", seats, 7, 1)


if __name__ == "__main__":
    unittest.main()
