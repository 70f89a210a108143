"""The keldar moves that are made on the board, by mouse in the real client: the progress cards whose
targets are picked on the board, the knight moves of the knight tool, and the corners chosen for a
displaced knight and for a city lost to the barbarians.

Each route starts from a situation fixture (a local save written by pelmora-keldar-fixtures) resumed from
the saves page. The probe shows the expected dialog or board prompt before each click; afterwards the
client's own autosave, read back with the fixtures program, holds the action the clicks made and the
state it led to, whose phase and counts are compared with the fixture's."""

import os
import re
import subprocess
import unittest

from keldar_player import english, fixture_state, fixtures_program
from pelmora_player import MousePlayer, action_button, attach, game
from pelmora_ui import Client

# The engine's numbers, as the fixtures program prints them.
MAIN, ROBBER, ROAD_BUILDING, LOSE_CITY, REMOVE_KNIGHT, PLACE_KNIGHT = 5, 4, 6, 10, 15, 16
BUILD_KNIGHT, ACTIVATE_KNIGHT, PROMOTE_KNIGHT, MOVE_KNIGHT, CHASE_ROBBER = 22, 23, 24, 25, 26
BUILD_ROAD, MOVE_ROBBER, PLAY_PROGRESS_CARD, CHOOSE_VERTEX = 2, 10, 29, 30
CARDS = {"inventor": 1, "engineer": 3, "medicine": 5, "smith": 9, "bishop": 10, "diplomat": 13, "intrigue": 14,
         "merchant": 21}
DIALOG_CHOICE, DIALOG_PROGRESS_HAND = 2, 12
# The prompt kinds of the board: roads, knight corners, a knight's destinations, the robber's hex, a corner to
# choose, and the three kinds of a progress card's targets (hexes, corners, an edge).
PROMPT_ROAD, PROMPT_ROBBER, PROMPT_KNIGHTS, PROMPT_KNIGHT_TO, PROMPT_CHOOSE_VERTEX = 3, 4, 9, 10, 12
PROMPT_CARD_HEX, PROMPT_CARD_VERTEX, PROMPT_CARD_EDGE = 14, 15, 16
KNIGHT_LABELS = {BUILD_KNIGHT: "knight.build", ACTIVATE_KNIGHT: "knight.activate", PROMOTE_KNIGHT: "knight.promote",
                 MOVE_KNIGHT: "knight.move", CHASE_ROBBER: "knight.chase"}


def total(state, field, seats=None):
    return sum(s[field] for i, s in enumerate(state["seats"]) if seats is None or i in seats)


def others(state):
    return range(1, len(state["seats"]))


def swapped_numbers(before, after):
    changed = [h for h, (a, b) in enumerate(zip(before["numbers"], after["numbers"])) if a != b]
    return len(changed) == 2 and (after["numbers"][changed[0]], after["numbers"][changed[1]]) == (
        before["numbers"][changed[1]], before["numbers"][changed[0]])


def reddish(image, rect):
    """How many pixels of the rectangle are clearly red: the first seat's colour, lit or veiled."""
    x0, y0, w, h = (int(round(v)) for v in rect)
    n = 0
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            r, g, b = image.pixel(x, y)
            n += 1 if r > g + 70 and r > b + 70 else 0
    return n


def knight_corners(state):
    """The corners the knight tool offers, in the board prompt's order: the first mention of each corner
    by the legal knight moves (a move by the corner it leaves)."""
    corners = []
    for alternative, vertex, _ in state["legal"]:
        if alternative in KNIGHT_LABELS and vertex not in corners:
            corners.append(vertex)
    return corners


def offers(state, vertex, alternative):
    return any(a == alternative and v == vertex for a, v, _ in state["legal"])


# The progress cards played on the board: the card, the prompt its play arms, whether the first pick is
# only stored, the phases the play may lead to, and what it did to the game (before, after, first corner
# clicked again).
CARD_ROUTES = [
    ("inventor", PROMPT_CARD_HEX, True, {MAIN}, lambda b, a, again: swapped_numbers(b, a)),
    ("bishop", PROMPT_CARD_HEX, False, {MAIN}, lambda b, a, again: a["robberHex"] != b["robberHex"]),
    ("merchant", PROMPT_CARD_HEX, False, {MAIN},
     lambda b, a, again: a["merchantOwner"] == 0 and a["merchantHex"] < len(a["numbers"])),
    ("diplomat", PROMPT_CARD_EDGE, False, {MAIN, ROAD_BUILDING},
     lambda b, a, again: total(a, "roads") == total(b, "roads") - 1),
    ("engineer", PROMPT_CARD_VERTEX, False, {MAIN},
     lambda b, a, again: a["seats"][0]["walls"] == b["seats"][0]["walls"] + 1),
    ("medicine", PROMPT_CARD_VERTEX, False, {MAIN},
     lambda b, a, again: (a["seats"][0]["cities"], a["seats"][0]["settlements"]) == (
         b["seats"][0]["cities"] + 1, b["seats"][0]["settlements"] - 1)),
    ("smith", PROMPT_CARD_VERTEX, True, {MAIN},
     lambda b, a, again: a["seats"][0]["levels"] == b["seats"][0]["levels"] + (1 if again else 2)),
    ("intrigue", PROMPT_CARD_VERTEX, False, {MAIN, PLACE_KNIGHT},
     lambda b, a, again: total(a, "knights", others(a)) == total(b, "knights", others(b)) - 1),
]

# The knight moves: the fixture, the move, the phase it leads to, and what it did to seat 0's knights.
KNIGHT_ROUTES = [
    ("knight-build", BUILD_KNIGHT, MAIN, lambda b, a: (a["knights"], a["levels"], a["active"]) == (
        b["knights"] + 1, b["levels"] + 1, b["active"])),
    ("knight-activate", ACTIVATE_KNIGHT, MAIN, lambda b, a: (a["knights"], a["active"]) == (
        b["knights"], b["active"] + 1)),
    ("knight-promote", PROMOTE_KNIGHT, MAIN, lambda b, a: (a["knights"], a["levels"]) == (
        b["knights"], b["levels"] + 1)),
    ("knight-move", MOVE_KNIGHT, MAIN, lambda b, a: a["knights"] == b["knights"] and
     len(set(a["knightAt"]) - set(b["knightAt"])) == 1),
    ("knight-chase", CHASE_ROBBER, ROBBER, lambda b, a: a["knights"] == b["knights"] and
     a["active"] == b["active"] - 1),
]

# The corners chosen in a phase of their own: the fixture, its phase, and what the choice did.
CORNER_ROUTES = [
    ("remove-knight", REMOVE_KNIGHT, lambda b, a: a["seats"][0]["knights"] == b["seats"][0]["knights"] - 1),
    ("place-knight", PLACE_KNIGHT, lambda b, a: a["seats"][0]["knights"] == b["seats"][0]["knights"] + 1),
    ("lose-city", LOSE_CITY, lambda b, a: (a["seats"][0]["cities"], a["seats"][0]["settlements"]) == (
        b["seats"][0]["cities"] - 1, b["seats"][0]["settlements"] + 1)),
]


class KeldarRoutesTest(unittest.TestCase):

    def setUp(self):
        self.text = english()

    # ---- the fixture, resumed ----

    def resume(self, fixture):
        """A client on the fixture's save, resumed from the saves page by mouse; the fixture's action count
        and its state."""
        # One client at a time: the previous route's client and its display go before the next starts.
        if getattr(self, "client", None) is not None:
            self.client.cleanup()
        client = self.client = attach(Client("route-" + fixture, settings={"language": "en"}))
        self.addCleanup(client.cleanup)
        saves = client.data_path("saves")
        os.makedirs(saves, exist_ok=True)
        made = subprocess.run([fixtures_program(), saves, fixture], check=True, stdout=subprocess.PIPE).stdout.decode()
        found = re.search(r"^%s: (\d+) actions" % re.escape(fixture), made, re.M)
        self.assertIsNotNone(found, made)
        actions = int(found.group(1))
        before = fixture_state(os.path.join(saves, fixture + ".pms"))
        self.assertEqual(before["actions"], actions)
        client.start()
        client.click_key("menu.saves")
        client.wait(lambda f: f.screen == "menu" and f.mode == 2, "the saves page")
        client.click_key("saves.resume")
        client.wait(lambda f: self.acting(f), "seat 0 to act in the resumed game", 60)
        self.autosave = client.data_path("saves", "local.pms")
        return client, actions, before

    @staticmethod
    def acting(frame):
        g = game(frame)
        return g is not None and g["canAct"] and g["actingSeat"] == 0

    def played(self, client, actions):
        """The state after the fixture's actions and the next one, the one the clicks made, read back from
        the client's autosave."""
        def saved():
            if not os.path.exists(self.autosave):
                return False
            try:
                return fixture_state(self.autosave)["recorded"] > actions
            except (subprocess.CalledProcessError, ValueError):
                return False  # being replaced at this moment
        client._wait_until(saved, "the autosave of the move", 30)
        return fixture_state(self.autosave, actions + 1)

    def nothing_played(self, actions):
        self.assertFalse(os.path.exists(self.autosave) and fixture_state(self.autosave)["recorded"] > actions,
                         "a pick that is only stored submitted an action")

    def prompt(self, client, kind, what):
        return client.wait(lambda f: self.acting(f) and game(f)["dialog"] == 0 and game(f)["prompt"] == kind and
                           game(f)["targets"], what, 30)

    def choose(self, client, key):
        """In the choice dialog, the entry labelled with the key's text (the probe may name another key of
        the same text)."""
        frame = client.wait(lambda f: game(f)["dialog"] == DIALOG_CHOICE, "the choice among the moves", 30)
        panel = MousePlayer(client)._dialog_panel(frame)
        client.click(frame.one(kind="button", text=self.text[key], within=panel))

    # ---- the routes ----

    def test_progress_cards_picked_on_the_board(self):
        for card, kind, stored, phases, did in CARD_ROUTES:
            with self.subTest(card=card):
                client, actions, before = self.resume("card-" + card)
                frame = client.wait(lambda f: self.acting(f) and game(f)["phase"] == MAIN, "the main phase", 30)
                # The hand, then the card's play button: the hand closes and the card's targets are offered.
                client.click(action_button(frame, "action.progress"))
                frame = client.wait(lambda f: game(f)["dialog"] == DIALOG_PROGRESS_HAND, "the progress hand", 30)
                name = self.text["progress." + card]
                row = next(i for i in frame.find(key="#progress-held") if i.text.startswith(name + " \u00d7"))
                play = next(b for b in frame.find(key="dialog.play") if row.rect[1] - 2 <= b.rect[1] <= row.rect[1] + 40)
                client.click(play)
                frame = self.prompt(client, kind, "the targets of %s" % card)
                targets = game(frame)["targets"]
                self.assertEqual(game(frame)["phase"], MAIN)
                if card == "inventor":
                    client.screenshot("keldar-route-inventor-armed")
                first = targets[0]
                again = False
                if stored:
                    # The first pick is kept and nothing is played: the inventor's prompt now offers the other
                    # hexes; the smith's offers the other knights and, when the card may promote one knight
                    # alone, the first one again.
                    client.click_at(*first)
                    if card == "inventor":
                        frame = client.wait(lambda f: game(f)["prompt"] == kind and game(f)["targets"] != targets,
                                            "the second pick of %s" % card, 30)
                    else:
                        frame = client.frames(4)
                    self.assertEqual((game(frame)["prompt"], game(frame)["phase"]), (kind, MAIN))
                    self.nothing_played(actions)
                    second = game(frame)["targets"]
                    if card == "inventor":
                        self.assertNotIn(first, second)
                        client.screenshot("keldar-route-inventor-second")
                    target = next((t for t in second if t != first), first)
                    again = target == first
                    client.click_at(*target)
                else:
                    client.click_at(*first)
                after = self.played(client, actions)
                self.assertEqual((after["last"]["index"], after["last"]["card"], after["last"]["player"]),
                                 (PLAY_PROGRESS_CARD, CARDS[card], 0))
                self.assertIn(after["phase"], phases)
                self.assertTrue(did(before, after, again), (card, before["seats"][0], after["seats"][0]))
                # The board offers nothing more for the card; the main phase (or the road the diplomat
                # gave back) comes back to seat 0.
                frame = client.wait(lambda f: self.acting(f) and game(f)["phase"] in (MAIN, ROAD_BUILDING) and
                                    game(f)["prompt"] not in (PROMPT_CARD_HEX, PROMPT_CARD_VERTEX, PROMPT_CARD_EDGE),
                                    "the card played", 60)
                client.cleanup()

    def test_diplomat_on_its_own_road_offers_the_free_road_at_once(self):
        """The Diplomat played on seat 0's own road gives it one free road: the board offers that road's edges
        as soon as the card is played, without a key, and one click builds it."""
        client, actions, before = self.resume("diplomat-own-road")
        frame = client.wait(lambda f: self.acting(f) and game(f)["phase"] == MAIN, "the main phase", 30)
        client.click(action_button(frame, "action.progress"))
        frame = client.wait(lambda f: game(f)["dialog"] == DIALOG_PROGRESS_HAND, "the progress hand", 30)
        name = self.text["progress.diplomat"]
        row = next(i for i in frame.find(key="#progress-held") if i.text.startswith(name + " \u00d7"))
        client.click(next(b for b in frame.find(key="dialog.play") if row.rect[1] - 2 <= b.rect[1] <= row.rect[1] + 40))
        frame = self.prompt(client, PROMPT_CARD_EDGE, "the roads the diplomat may take")
        # The board's edges in the order of the legal plays; the first of seat 0's own.
        edges = []
        for alternative, edge, owner in before["legal"]:
            if alternative == PLAY_PROGRESS_CARD and all(e != edge for e, _ in edges):
                edges.append((edge, owner))
        self.assertEqual(len(game(frame)["targets"]), len(edges))
        own = next(i for i, (_, owner) in enumerate(edges) if owner == 0)
        client.click_at(*game(frame)["targets"][own])
        after = self.played(client, actions)
        self.assertEqual((after["last"]["index"], after["last"]["card"], after["phase"]),
                         (PLAY_PROGRESS_CARD, CARDS["diplomat"], ROAD_BUILDING))
        free = {edge for alternative, edge, _ in after["legal"] if alternative == BUILD_ROAD}
        self.assertTrue(free)
        # No key is pressed: the free road's edges come by themselves.
        frame = self.prompt(client, PROMPT_ROAD, "the edges of the free road")
        self.assertEqual(game(frame)["phase"], ROAD_BUILDING)
        self.assertEqual(len(game(frame)["targets"]), len(free))
        # The edge is drawn as a ghost road of the seat's colour, bolder under the pointer.
        x, y = game(frame)["targets"][0]
        box = (x - 12, y - 12, 24, 24)
        client.park()
        resting = reddish(client.screenshot("keldar-route-diplomat-free-road"), box)
        client.move(x, y)
        hovered = reddish(client.screenshot("keldar-route-diplomat-free-road-hovered"), box)
        self.assertGreater(hovered, resting + 40, (resting, hovered, box))
        client.click_at(x, y)
        built = self.played(client, actions + 1)
        self.assertEqual((built["last"]["index"], built["last"]["player"]), (BUILD_ROAD, 0))
        self.assertEqual(total(built, "roads", [0]), total(before, "roads", [0]))
        client.wait(lambda f: self.acting(f) and game(f)["phase"] == MAIN and game(f)["prompt"] == 0,
                    "the main phase again", 60)

    def test_knight_moves(self):
        for fixture, move, phase, did in KNIGHT_ROUTES:
            with self.subTest(fixture=fixture):
                client, actions, before = self.resume(fixture)
                frame = client.wait(lambda f: self.acting(f) and game(f)["phase"] == MAIN, "the main phase", 30)
                button = action_button(frame, "action.knight")
                self.assertTrue(button is not None and button.enabled, frame.summary())
                client.click(button)
                frame = self.prompt(client, PROMPT_KNIGHTS, "the knight corners")
                corners = knight_corners(before)
                targets = game(frame)["targets"]
                self.assertEqual(len(targets), len(corners), (targets, corners))
                covered = MousePlayer(client)._covered
                pick = next(i for i, v in enumerate(corners) if offers(before, v, move) and
                            not covered(frame, *targets[i]))
                several = len({a for a, v, _ in before["legal"] if v == corners[pick] and a in KNIGHT_LABELS}) > 1
                client.click_at(*targets[pick])
                if several:
                    self.choose(client, KNIGHT_LABELS[move])
                if move == MOVE_KNIGHT:
                    # The destinations of that knight, then the one clicked.
                    frame = self.prompt(client, PROMPT_KNIGHT_TO, "the knight's destinations")
                    destinations = [to for a, v, to in before["legal"] if a == MOVE_KNIGHT and v == corners[pick]]
                    self.assertEqual(len(game(frame)["targets"]), len(destinations))
                    client.screenshot("keldar-route-knight-destinations")
                    client.click_at(*game(frame)["targets"][0])
                after = self.played(client, actions)
                self.assertEqual((after["last"]["index"], after["last"]["player"]), (move, 0))
                self.assertEqual(after["phase"], phase)
                self.assertTrue(did(before["seats"][0], after["seats"][0]), (before["seats"][0], after["seats"][0]))
                if move == CHASE_ROBBER:
                    # The chased robber is moved at once, by a hex click (and a victim, when there are several).
                    frame = self.prompt(client, PROMPT_ROBBER, "the robber's hex")
                    client.click_at(*game(frame)["targets"][0])
                    frame = client.wait(lambda f: game(f)["dialog"] == DIALOG_CHOICE or game(f)["phase"] != ROBBER,
                                        "the robber moved", 30)
                    if game(frame)["dialog"] == DIALOG_CHOICE:
                        panel = MousePlayer(client)._dialog_panel(frame)
                        client.click([b for b in frame.find(kind="button", within=panel) if b.enabled][0])
                    moved = self.played(client, actions + 1)
                    self.assertEqual(moved["last"]["index"], MOVE_ROBBER)
                    self.assertNotEqual(moved["robberHex"], before["robberHex"])
                client.wait(lambda f: self.acting(f) and game(f)["phase"] == MAIN and game(f)["prompt"] == 0,
                            "the main phase again", 60)
                client.cleanup()

    def test_corners_of_a_displaced_knight_and_a_lost_city(self):
        for fixture, phase, did in CORNER_ROUTES:
            with self.subTest(fixture=fixture):
                client, actions, before = self.resume(fixture)
                frame = self.prompt(client, PROMPT_CHOOSE_VERTEX, "the corners to choose")
                self.assertEqual(game(frame)["phase"], phase)
                corners = [v for a, v, _ in before["legal"] if a == CHOOSE_VERTEX]
                self.assertEqual(len(game(frame)["targets"]), len(corners))
                client.screenshot("keldar-route-" + fixture)
                client.click_at(*game(frame)["targets"][0])
                after = self.played(client, actions)
                self.assertEqual((after["last"]["index"], after["last"]["player"], after["last"]["vertex"]),
                                 (CHOOSE_VERTEX, 0, corners[0]))
                self.assertTrue(after["phase"] != phase or after["seatToAct"] != 0, after)
                self.assertTrue(did(before, after), (before["seats"][0], after["seats"][0]))
                client.cleanup()


if __name__ == "__main__":
    unittest.main()
