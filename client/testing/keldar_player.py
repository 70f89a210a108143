"""The mouse player of pelmora_player, taught the keldar decisions that come to a seat without its asking:
the defender's reward (the first deck that can be drawn from), a progress card to give up or to steal (the
first one listed), the cards owed after a wedding, the harbour or an event (commodities first, chosen one
at a time until the count line is met) and the harbour exchange (ended at once). Unless it is asked to play
its progress cards, it takes nothing on itself beyond that: its own turns are a roll and the end of the
turn. With play_cards, once a main turn it opens its progress cards and plays the first one that can be
played (the cards of `prefer` first), answers the card's own choice dialog with its first entry, and
clicks the targets the board then offers as it clicks any others.

Beside it, what the keldar screen tests share: the English texts and the state of a save file as the
fixtures program prints it."""

import json
import os
import re
import subprocess

from pelmora_player import MousePlayer, action_button, game

PHASE_MAIN = 5
DIALOG_PROGRESS_HAND = 12
DIALOG_PROGRESS_CARD = 13
DIALOG_PROGRESS_DECK = 14
DIALOG_PROGRESS_PICK = 15
DIALOG_GIVE_CARDS = 16
DIALOG_HARBOR = 17
KELDAR_DIALOGS = (DIALOG_PROGRESS_DECK, DIALOG_PROGRESS_PICK, DIALOG_GIVE_CARDS, DIALOG_HARBOR)

# The card picker's slots in the order they are tried: the commodities (which every gift may hold), then
# the five resources.
PICK_ORDER = (5, 6, 7, 0, 1, 2, 3, 4)


HERE = os.path.dirname(os.path.abspath(__file__))


def english():
    """The English language file as a dictionary of keys to texts."""
    table = {}
    with open(os.path.join(HERE, "..", "assets", "lang", "en.lang"), encoding="utf-8") as stream:
        for line in stream:
            line = line.rstrip("\n")
            if line and not line.startswith("#") and " = " in line:
                key, value = line.split(" = ", 1)
                table[key.strip()] = value
    return table


def fixtures_program():
    """pelmora-keldar-fixtures, built beside the client."""
    return os.path.join(os.path.dirname(os.environ.get("PELMORA_CLIENT", "")), "pelmora-keldar-fixtures")


def fixture_state(path, actions=None):
    """The game of a save file after its first `actions` actions (all without), as the fixtures program
    prints it."""
    command = [fixtures_program(), "--state", path] + ([str(actions)] if actions is not None else [])
    return json.loads(subprocess.run(command, check=True, stdout=subprocess.PIPE).stdout.decode())


def numbers(text):
    return [int(n) for n in re.findall(r"\d+", text)]


class KeldarMousePlayer(MousePlayer):

    def __init__(self, client, play_cards=False, prefer=(), **kwargs):
        super().__init__(client, **kwargs)
        self.answered = {}  # dialog -> how many times it was answered
        self.on_dialog = None  # called with (dialog, frame) before a keldar dialog is first answered
        self.play_cards = play_cards
        self.prefer = list(prefer)  # card names (as the hand shows them) played before the others
        self.cards_played = []  # the names of the cards whose play button it clicked, in order
        self._card_turn = None  # the turn in which it last opened its progress cards

    def _progress_choice(self, frame, g):
        """A click that plays a progress card, or None."""
        dialog = g["dialog"]
        if dialog == DIALOG_PROGRESS_HAND:
            panel = self._dialog_panel(frame)
            if panel is None:
                return None
            plays = [b for b in frame.find(key="dialog.play", kind="button", within=panel) if b.enabled]
            rows = []
            for row in frame.find(key="#progress-held", within=panel):
                name = row.text.rsplit(" \u00d7", 1)[0]
                play = [b for b in plays if row.rect[1] - 2 <= b.rect[1] <= row.rect[1] + 40]
                if play:
                    rows.append((name, play[0]))
            if not rows:
                return None  # closed by the general rule
            rows.sort(key=lambda r: self.prefer.index(r[0]) if r[0] in self.prefer else len(self.prefer))
            return ("play card:" + rows[0][0], rows[0][1])
        if dialog == DIALOG_PROGRESS_CARD:
            panel = self._dialog_panel(frame)
            if panel is None:
                return None
            options = [b for b in frame.find(kind="button", within=panel) if b.enabled and b.key != "dialog.cancel"]
            return ("card choice", options[0]) if options else None
        if dialog != 0 or g["phase"] != PHASE_MAIN or g["targets"]:
            return None
        turn = (self.rolls, g["actingSeat"])
        button = action_button(frame, "action.progress")
        if turn == self._card_turn or button is None or not button.enabled:
            return None
        end = action_button(frame, "action.end_turn")
        if end is None or not end.enabled:
            return None  # not the seat's own main turn
        self._card_turn = turn
        return ("open progress", button)

    def choose(self, frame):
        g = game(frame)
        if self.play_cards and g is not None and not g["over"] and g["canAct"]:
            choice = self._progress_choice(frame, g)
            if choice is not None:
                return choice
        if g is None or g["over"] or not g["canAct"] or g["dialog"] not in KELDAR_DIALOGS:
            return super().choose(frame)
        dialog = g["dialog"]
        panel = self._dialog_panel(frame)
        if panel is None:
            return None  # the dialog is drawn from the next frame on
        buttons = [b for b in frame.find(kind="button", within=panel) if b.enabled]
        if dialog == DIALOG_HARBOR:
            done = [b for b in buttons if b.key == "dialog.harbor.done"]
            return ("harbour done", done[0]) if done else None
        if dialog in (DIALOG_PROGRESS_DECK, DIALOG_PROGRESS_PICK):
            return ("keldar pick", buttons[0]) if buttons else None
        confirm = [b for b in buttons if b.key == "dialog.confirm"]
        if confirm:
            return ("confirm", confirm[0])
        count = frame.find(key="dialog.discard.count")
        if not count:
            return None
        chosen, owed = numbers(count[0].text)[:2]
        if chosen >= owed:
            # Enough cards but not the right ones (only commodities are owed): one is put back.
            minus = [b for b in buttons if b.text == "-"]
            return ("card", minus[0]) if minus else None
        cards = frame.find(kind="selectable", within=panel)
        if not cards:
            return None
        order = [cards[i] for i in PICK_ORDER if i < len(cards)]
        return ("card", order[self.clicks % len(order)])

    def _act(self, what, target):
        if what.startswith("play card:"):
            self.cards_played.append(what.split(":", 1)[1])
        if what != "target":
            g = game(self.client.frame())
            if g is not None and g["dialog"] in KELDAR_DIALOGS:
                if g["dialog"] not in self.answered and self.on_dialog is not None:
                    self.on_dialog(g["dialog"], self.client.frame())
                self.answered[g["dialog"]] = self.answered.get(g["dialog"], 0) + 1
        super()._act(what, target)
