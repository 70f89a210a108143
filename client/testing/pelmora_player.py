"""Plays the human seats of a game in the real pelmora-client by mouse only, for the screen tests.

The player reads every frame from the probe: the widgets the toolkit drew and the game screen's own
member (phase, acting seat, whether a local player may act, the open dialog, the board prompt and the
window positions of its targets, the seats and their points). Its policy is simple and deterministic:

  - an open dialog is answered first: cards are picked one kind after another until the discard (or
    gold) confirm button is enabled; a choice takes its first entry; an offer from a bot is declined;
  - else, when the board prompt has targets, the first one that no widget covers is clicked;
  - else the action bar rolls the dice or ends the turn.

After each click the player waits, on probe conditions with time-outs, for the game to move on; a click
that changes nothing is tried again a few times before the player gives up with the frames it saw.
"""

import json
import time

from pelmora_ui import DriverError, Frame, ProbeReader

# The game screen's dialogs (its dialog member) and phases, as the probe numbers them.
DIALOG_NONE = 0
DIALOG_DISCARD = 1
DIALOG_CHOICE = 2
DIALOG_TRADE_RESPONSE = 8
DIALOG_GOLD = 10
PHASE_GAME_OVER = 7

CONFIRM_KEYS = {DIALOG_DISCARD: "dialog.discard.confirm", DIALOG_GOLD: "dialog.gold.confirm"}


class GameFrame(Frame):
    """A probe frame together with the game screen's member (None off the game screen)."""

    def __init__(self, data):
        super().__init__(data)
        self.game = data.get("game")


class GameProbeReader(ProbeReader):
    def poll(self):
        try:
            with open(self.path, "rb") as stream:
                stream.seek(self.offset)
                chunk = stream.read()
        except FileNotFoundError:
            return self.latest
        self.offset += len(chunk)
        lines = (self.pending + chunk).split(b"\n")
        self.pending = lines.pop()
        for line in lines:
            if line.strip():
                self.latest = GameFrame(json.loads(line.decode("utf-8")))
        return self.latest


def attach(client):
    """Makes the client's probe keep the game member; call before start()."""
    client.probe = GameProbeReader(client.probe_path)
    return client


def game(frame):
    return getattr(frame, "game", None) if frame.screen == "game" else None


def action_button(frame, key):
    """The action-bar button whose label has the key (the bar draws an icon button around a label)."""
    for label in frame.find(key=key, kind="label"):
        for button in frame.find(kind="button"):
            if button.contains(label):
                return button
    for button in frame.find(key=key, kind="button"):
        return button
    return None


def _signature(frame):
    g = game(frame) or {}
    return (frame.screen, g.get("phase"), g.get("actingSeat"), g.get("canAct"), g.get("dialog"), g.get("prompt"),
            len(g.get("targets") or []), tuple(s["points"] for s in g.get("seats") or []),
            tuple(b.key for b in frame.find(kind="button") if b.enabled))


class MousePlayer:
    """Plays every seat the client lets its user act for, until the game is over."""

    def __init__(self, client, retries=4, step_timeout=20.0):
        self.client = client
        self.retries = retries
        self.step_timeout = step_timeout
        self.clicks = 0
        self.rolls = 0
        self.on_first_roll = None  # called with the frame that first shows a dice sum
        self._seen_roll = False

    # What the player would do in a frame: (description, item or point) or None.

    def _dialog_panel(self, frame):
        """The topmost panel of the dialog: the last drawn panel 520 wide in the window's middle."""
        panels = [p for p in frame.find(kind="panel") if abs(p.rect[2] - 520) < 1]
        return panels[-1] if panels else None

    def _covered(self, frame, x, y):
        wx, wy = frame.window
        if not (8 <= x < wx - 8 and 8 <= y < wy - 8):
            return True
        for item in frame.items:
            if item.kind not in ("panel", "button", "selectable"):
                continue
            ix, iy, iw, ih = item.rect
            if iw * ih > 0.5 * wx * wy:
                continue  # a veil over the whole window
            if ix - 6 <= x <= ix + iw + 6 and iy - 6 <= y <= iy + ih + 6:
                return True
        return False

    def choose(self, frame):
        g = game(frame)
        if g is None or g["over"] or not g["canAct"]:
            return None
        dialog = g["dialog"]
        panel = self._dialog_panel(frame)
        if dialog in CONFIRM_KEYS:
            confirm = frame.find(key=CONFIRM_KEYS[dialog], kind="button")
            if confirm and confirm[0].enabled:
                return ("confirm", confirm[0])
            cards = frame.find(kind="selectable", within=panel) if panel else []
            if not cards:
                return None
            return ("card", cards[self.clicks % len(cards)])
        if dialog == DIALOG_CHOICE:
            options = [b for b in frame.find(kind="button", within=panel) if b.enabled and b.key != "dialog.cancel"]
            return ("choice", options[0]) if options else None
        if dialog == DIALOG_TRADE_RESPONSE:
            # The dialog's own button, not the one of the open-offers list it covers.
            decline = [b for b in frame.find(key="trade.reject", kind="button", within=panel) if b.enabled]
            return ("decline", decline[-1]) if decline and panel else None
        if dialog != DIALOG_NONE:
            for key in ("dialog.close", "dialog.cancel"):
                found = [b for b in frame.find(key=key, kind="button") if b.enabled]
                if found:
                    return ("close", found[0])
            raise DriverError("the player cannot answer dialog %d: %s" % (dialog, frame.summary()))
        targets = g.get("targets") or []
        for x, y in targets:
            if not self._covered(frame, x, y):
                return ("target", (x, y))
        if targets:
            raise DriverError("every target of prompt %d lies under a widget: %s" % (g["prompt"], targets))
        for key in ("action.roll", "action.end_turn", "action.pass"):
            button = action_button(frame, key)
            if button is not None and button.enabled:
                return (key, button)
        return None

    # Playing.

    def _watch(self, frame):
        if not self._seen_roll and frame.has(key="#dice-sum"):
            self._seen_roll = True
            if self.on_first_roll is not None:
                self.on_first_roll(frame)

    def _act(self, what, target):
        self.clicks += 1
        if what == "target":
            self.client.click_at(*target)
        else:
            self.client.click(target)
        if what == "action.roll":
            self.rolls += 1

    def play(self, timeout=900.0):
        """Plays until the game is over; the frame that shows it."""
        client = self.client
        deadline = time.monotonic() + timeout
        stalled = 0
        while True:
            if time.monotonic() > deadline:
                raise DriverError("the game did not end within %.0f s (%d clicks): %s" % (
                    timeout, self.clicks, client.frame().game))
            frame = client.frames(1)
            self._watch(frame)
            g = game(frame)
            if g is not None and g["over"]:
                return client.wait(lambda f: f.has(key="gameover.title"), "the game-over panel")
            choice = self.choose(frame)
            if choice is None:
                # Bots are playing, the dice are rolling, or a widget is not drawn yet.
                client.wait(lambda f: self._busy_done(f), "the game to need a player", self.step_timeout * 6)
                continue
            what, target = choice
            before = _signature(frame)
            self._act(what, target)
            if what == "card":
                continue  # a picked card changes only the dialog's counter
            try:
                client.wait(lambda f: _signature(f) != before, "the game to take the %s" % what, self.step_timeout)
                stalled = 0
            except DriverError:
                stalled += 1
                if stalled > self.retries:
                    raise DriverError("%s at %s changed nothing after %d tries; frame %s" % (
                        what, target if what == "target" else target.rect, stalled, client.frame().game))

    def _busy_done(self, frame):
        self._watch(frame)
        g = game(frame)
        return g is not None and (g["over"] or self.choose(frame) is not None)
