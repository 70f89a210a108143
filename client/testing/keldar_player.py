"""The mouse player of pelmora_player, taught the keldar decisions that come to a seat without its asking:
the defender's reward (the first deck that can be drawn from), a progress card to give up or to steal (the
first one listed), the cards owed after a wedding, the harbour or an event (commodities first, chosen one
at a time until the count line is met) and the harbour exchange (ended at once). It takes nothing on
itself beyond that: its own turns are still a roll and the end of the turn.

Beside it, what the keldar screen tests share: the English texts and the state of a save file as the
fixtures program prints it."""

import json
import os
import re
import subprocess

from pelmora_player import MousePlayer, game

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

    def __init__(self, client, **kwargs):
        super().__init__(client, **kwargs)
        self.answered = {}  # dialog -> how many times it was answered
        self.on_dialog = None  # called with (dialog, frame) before a keldar dialog is first answered

    def choose(self, frame):
        g = game(frame)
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
        if what != "target":
            g = game(self.client.frame())
            if g is not None and g["dialog"] in KELDAR_DIALOGS:
                if g["dialog"] not in self.answered and self.on_dialog is not None:
                    self.on_dialog(g["dialog"], self.client.frame())
                self.answered[g["dialog"]] = self.answered.get(g["dialog"], 0) + 1
        super()._act(what, target)
