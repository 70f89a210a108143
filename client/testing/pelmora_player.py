"""Plays the human seats of a game in the real pelmora-client by mouse only, for the screen tests.

The player reads every frame from the probe: the widgets the toolkit drew and the game screen's own
member (phase, acting seat, whether a local player may act, the open dialog, the board prompt and the
window positions of its targets, the seats and their points). Its policy is simple and deterministic:

  - an open dialog is answered first: cards are picked one kind after another until the discard (or
    gold) confirm button is enabled; a choice takes its first entry; an offer from a bot is declined;
  - else, when the board prompt has targets, the first one that no widget covers is clicked;
  - else the action bar rolls the dice or ends the turn.

With a seed the player follows a fuller policy, still from the probe alone: in its main turns it builds
with a tool that has targets, buys and plays development cards (year of plenty and monopoly through
their dialogs), trades with the bank, offers trades to the other seats and closes them through the
open-offers panel (a local seat answers there, the author trades with a partner that accepted); it
answers bots' offers by accepting or declining, and opens the pause menu once with Escape. Its choices
are drawn from the seed and the count of its clicks, so that a game with a fixed --seed is played the
same way each time. It records the dialogs it saw and the keys it clicked.

A seeded player may be given a lean, a direction in window pixels, to cross the sea towards the far
islands of a sea board. Where the board asks for a settlement, a ship or a set-up road (which may be a
ship), it then clicks, more often than not, the free target farthest along that direction instead of
one drawn at random; only a seat's first set-up settlement goes instead to the free spot nearest the
middle of the free ones, inland where it touches the most fields. In its main turns it builds a
settlement when it can, else a ship (six a seat at most; then it saves for settlements), else a city,
and no roads; it trades with the bank as often as it can, asking for a kind it holds fewest of.

After each click the player waits, on probe conditions with time-outs, for the game to move on; a click
that changes nothing is tried again a few times before the player gives up with the frames it saw. A
whole game has no time limit of its own: it fails when it stops moving on for a while.
"""

import random
import time

from pelmora_ui import DriverError, Frame, ProbeReader, WayForward

# The game screen's dialogs (its dialog member) and phases, as the probe numbers them.
DIALOG_NONE = 0
DIALOG_DISCARD = 1
DIALOG_CHOICE = 2
DIALOG_YEAR_OF_PLENTY = 3
DIALOG_MONOPOLY = 4
DIALOG_DEV_CARDS = 5
DIALOG_BANK = 6
DIALOG_TRADE = 7
DIALOG_TRADE_RESPONSE = 8
DIALOG_PAUSE = 9
DIALOG_GOLD = 10
PHASE_SETUP_SETTLEMENT = 0
PHASE_MAIN = 5
PHASE_GAME_OVER = 7
# The board prompts (as the probe numbers them) whose targets a lean steers: a settlement, a ship, a
# set-up or free road that may be a ship.
LEANING_PROMPTS = (1, 5, 6)
PROMPT_SHIP = 5
LEAN_CHANCE = 0.75

# The tools of the action bar, in the order the seeded player prefers them.
TOOL_KEYS = ["action.city", "action.settlement", "action.ship", "action.road"]
LEANING_TOOL_KEYS = ["action.settlement", "action.ship", "action.city"]
LEANING_SHIPS = 6  # the ships a leaning seat builds before it saves for settlements only
# An open offer's seat still owes its answer (the English status text of the open-offers panel).
WAITING_TEXT = " is thinking"

CONFIRM_KEYS = {DIALOG_DISCARD: "dialog.discard.confirm", DIALOG_GOLD: "dialog.gold.confirm"}


class GameFrame(Frame):
    """A probe frame together with the game screen's member (None off the game screen)."""

    def __init__(self, data):
        super().__init__(data)
        self.game = data.get("game")


class GameProbeReader(ProbeReader):
    """Keeps the newest frame; hands every frame read (in order) to the listeners of `on_frame`. With a
    client, every frame is held to the rule that a seat that may act has a way forward (pelmora_ui's
    WayForward: a DeadEndError with the probe lines and a screenshot otherwise)."""

    def __init__(self, path, client=None):
        super().__init__(path)
        self.on_frame = []
        self.way_forward = WayForward(client) if client is not None else None

    def make_frame(self, data):
        return GameFrame(data)

    def frame_read(self, frame):
        if self.way_forward is not None:
            self.way_forward(frame)
        for listener in self.on_frame:
            listener(frame)


def attach(client, way_forward=True):
    """Makes the client's probe keep the game member and, unless `way_forward` is False, check every frame
    for a dead end; call before start()."""
    client.probe = GameProbeReader(client.probe_path, client if way_forward else None)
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
            tuple(b.key for b in frame.find(kind="button") if b.enabled),
            tuple(label.text for label in frame.find(kind="label") if label.text.isdigit()))


def _progress(frame):
    """What only a step of the game changes: the phase, the acting seat, the points, the dice and the hand's
    counts (the numeric labels) and the end. Dialogs, tools and hovers opening and closing are not steps."""
    g = game(frame) or {}
    return (frame.screen, g.get("phase"), g.get("actingSeat"), g.get("over"),
            tuple(s["points"] for s in g.get("seats") or []),
            tuple(label.text for label in frame.find(kind="label") if label.text.isdigit()))


class MousePlayer:
    """Plays every seat the client lets its user act for, until the game is over. Without a seed it only
    does what the game demands (set-up, rolls, dialogs, robber); with one it plays the fuller policy."""

    def __init__(self, client, retries=4, step_timeout=20.0, seed=None, lean=None):
        self.client = client
        self.retries = retries
        self.step_timeout = step_timeout
        self.seed = seed
        self.lean = lean  # a direction (dx, dy) in window pixels, or None
        self.ships = {}  # the ships each seat built with the ship tool, by seat
        self.clicks = 0
        self.rolls = 0
        self.on_first_roll = None  # called with the frame that first shows a dice sum
        self._seen_roll = False
        # What the seeded player did: the dialogs it saw open, the keys it clicked (with the panel they
        # belong to: "offers", "dialog" or "bar"), and the frames that followed each trade.with click.
        self.dialogs_seen = set()
        self.clicked = []
        self.trades_with = []
        self.on_dialog = None  # called with (dialog, frame) the first time each dialog is seen
        self.on_frame = None  # called with each frame the player looks at
        self.on_choice = None  # called with (what, frame) before each action
        self._turn = None
        self._done = set()
        self._counts = {}  # picks and builds of this turn, by tag
        self._card_picks = 0
        self._fingerprint = None
        self._paused = False
        self._until = None
        # How often a game the optional moves are made at most, and how often they were.
        self.limits = {"cards": 10, "bank": 8, "trade": 4, "counter": 6, "buy": 1000}
        if lean is not None:
            self.limits["bank"] = 1000  # a leaning player saves up through the bank
        self.used = {}

    # Seeded choices: a function of the seed, of what the frame shows (the player's own record of the
    # turn included) and of a tag, never of timing: a click tried again draws the same.

    def _remember(self, frame, g):
        points = tuple(seat["points"] for seat in g.get("seats") or [])
        self._fingerprint = "%s|%d|%s|%s|%s|%s|%s|%s|%s|%d" % (
            self.seed, self.rolls, g["phase"], g["actingSeat"], g["dialog"], points, self.hand(frame),
            sorted(self._done), sorted(self._counts.items()), self._card_picks)

    def _chance(self, tag):
        return random.Random("%s:%s" % (self._fingerprint, tag)).random()

    def _count(self, tag):
        return self._counts.get(tag, 0)

    def _pick(self, tag, items):
        return items[int(self._chance(tag) * len(items)) % len(items)] if items else None

    # What the player would do in a frame: (description, item or point) or None.

    def _dialog_panel(self, frame):
        """The topmost panel of the dialog: the last drawn panel 520 wide in the window's middle."""
        width = 520 * frame.scale
        panels = [p for p in frame.find(kind="panel") if abs(p.rect[2] - width) < 1]
        return panels[-1] if panels else None

    def offers_panel(self, frame):
        """The open-offers panel (340 units wide, titled), or None."""
        title = frame.find(key="trade.open_offers", kind="label")
        if not title:
            return None
        for panel in frame.find(kind="panel"):
            if abs(panel.rect[2] - 340 * frame.scale) < 1 and panel.contains(title[0]):
                return panel
        return None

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
        if self.seed is not None:
            self._remember(frame, g)
        if dialog in CONFIRM_KEYS:
            confirm = frame.find(key=CONFIRM_KEYS[dialog], kind="button")
            if confirm and confirm[0].enabled:
                return ("confirm", confirm[0])
            cards = frame.find(kind="selectable", within=panel) if panel else []
            if not cards:
                return None
            picks = self._card_picks if self.seed is not None else self.clicks
            return ("card", cards[picks % len(cards)])
        if dialog == DIALOG_CHOICE:
            options = [b for b in frame.find(kind="button", within=panel) if b.enabled and b.key != "dialog.cancel"]
            if self.seed is not None and options:
                return ("choice", self._pick("choice", options))
            return ("choice", options[0]) if options else None
        if dialog == DIALOG_TRADE_RESPONSE:
            # The dialog's own buttons, not those of the open-offers list it covers.
            if panel is None:
                return None
            accept = [b for b in frame.find(key="trade.accept", kind="button", within=panel) if b.enabled]
            if self.seed is not None:
                roll = self._chance("accept")
                if accept and roll < 0.45:
                    return ("accept", accept[-1])
                # A counter-offer gives what the offer asks, so it stands only when accept would.
                counter = [b for b in frame.find(key="trade.counter", kind="button", within=panel) if b.enabled]
                if accept and counter and roll < 0.9 and self.used.get("counter", 0) < self.limits["counter"]:
                    return ("open:counter", counter[-1])
            decline = [b for b in frame.find(key="trade.reject", kind="button", within=panel) if b.enabled]
            return ("decline", decline[-1]) if decline else None
        if dialog != DIALOG_NONE and self.seed is not None:
            seeded = self._seeded_dialog(frame, dialog, panel)
            if seeded is not None:
                return seeded
        if dialog != DIALOG_NONE:
            for key in ("dialog.pause.resume", "dialog.close", "dialog.cancel"):
                found = [b for b in frame.find(key=key, kind="button") if b.enabled]
                if found:
                    return ("close", found[0])
            raise DriverError("the player cannot answer dialog %d: %s" % (dialog, frame.summary()))
        if self.seed is not None:
            offers = self._offers_choice(frame)
            if offers == "wait":
                return None  # nothing is done while other seats still answer an offer
            if offers is not None:
                return offers
        targets = g.get("targets") or []
        for x, y in targets:
            if not self._covered(frame, x, y):
                if self.seed is not None:
                    free = [t for t in targets if not self._covered(frame, *t)]
                    return ("target", tuple(self._target_choice(g, free)))
                return ("target", (x, y))
        if targets and self.seed is not None and g["phase"] == PHASE_MAIN:
            return ("escape", None)  # a tool whose targets all lie under widgets is put down
        if targets:
            raise DriverError("every target of prompt %d lies under a widget: %s" % (g["prompt"], targets))
        if self.seed is not None:
            turn = self._main_turn_choice(frame, g)
            if turn is not None:
                return turn
        for key in ("action.roll", "action.end_turn", "action.pass"):
            button = action_button(frame, key)
            if button is not None and button.enabled:
                return (key, button)
        return None

    # The seeded policy's parts.

    def _turn_key(self, frame, g):
        return (self.rolls, g["actingSeat"])

    def hand(self, frame):
        """The shown seat's five resource counts, read from the hand panel's count badges."""
        title = frame.find(key="hud.hand_of", kind="label")
        if not title:
            return None
        panel = [p for p in frame.find(kind="panel") if p.contains(title[0])]
        if not panel:
            return None
        scale = frame.scale
        left = panel[-1].rect[0] + 10 * scale  # the first card's left edge (18 units)
        counts = [0] * 5
        for label in frame.find(kind="label", within=panel[-1]):
            if not label.text.isdigit():
                continue
            # A badge is centred at 0.84 of its 62-unit card; cards are 68 units apart.
            kind = int((label.centre[0] - left) / (68 * scale))
            if 0 <= kind < 5:
                counts[kind] = int(label.text)
        return counts

    def _target_choice(self, g, free):
        """One of the free targets: with a lean and a prompt it steers, mostly the one farthest along it."""
        if self.lean is not None and g["prompt"] in LEANING_PROMPTS and self._chance("lean") < LEAN_CHANCE:
            if g["phase"] == PHASE_SETUP_SETTLEMENT and g["seats"][g["actingSeat"]]["points"] == 0:
                # The first one inland, where a settlement touches the most fields: nearest the middle of
                # the free spots; the second on the lean's coast.
                mx = sum(t[0] for t in free) / float(len(free))
                my = sum(t[1] for t in free) / float(len(free))
                return min(free, key=lambda t: (t[0] - mx) ** 2 + (t[1] - my) ** 2)
            dx, dy = self.lean
            return max(free, key=lambda t: t[0] * dx + t[1] * dy)
        return self._pick("target", free)

    def _main_turn_choice(self, frame, g):
        """In the player's own main turn: a tool, the cards, the bank, a trade or the pause menu."""
        if g["phase"] != PHASE_MAIN:
            return None
        end = action_button(frame, "action.end_turn")
        if end is None or not end.enabled:
            return None
        key = self._turn_key(frame, g)
        if key != self._turn:
            self._turn = key
            self._done = set()
            self._counts = {}
        if not self._paused and self.rolls >= 3:
            return ("pause", None)
        hand = self.hand(frame) or [0] * 5
        steps = []
        keys = TOOL_KEYS
        if self.lean is not None:
            keys = [k for k in LEANING_TOOL_KEYS
                    if k != "action.ship" or self.ships.get(g["actingSeat"], 0) < LEANING_SHIPS]
        tools = [action_button(frame, k) for k in keys]
        tools = [b for b in tools if b is not None and b.enabled]
        # A few builds a turn at most: the tool's targets are clicked at once after it. A leaning player
        # always takes its first tool: it settles where it can and else sails on.
        if tools and self._count("tool") < 3:
            first = self.lean is not None or self._chance("tool") < 0.7
            steps.append(("tool", tools[0] if first else self._pick("which", tools)))
        # The optional moves, each at most once a turn and a few times a game (clicks are slow).
        for tag, button_key, chance in (("buy", "action.buy_card", 0.9), ("cards", "action.dev_cards", 0.6),
                                        ("bank", "action.bank", 0.8), ("trade", "action.trade", 0.5)):
            button = action_button(frame, button_key)
            if button is None or not button.enabled or tag in self._done:
                continue
            if self.used.get(tag, 0) >= self.limits.get(tag, 1000):
                continue
            if tag == "trade" and sum(hand) == 0:
                continue
            if self._chance(tag) < chance:
                steps.append((tag, button))
        if not steps:
            return None
        tag, button = steps[0]
        return ("open:" + tag, button)

    def _seeded_dialog(self, frame, dialog, panel):
        if panel is None:
            return None
        buttons = [b for b in frame.find(kind="button", within=panel) if b.enabled]
        if dialog == DIALOG_PAUSE:
            found = [b for b in buttons if b.key == "dialog.pause.resume"]
            return ("resume", found[0]) if found else None
        if dialog == DIALOG_DEV_CARDS:
            plays = [b for b in buttons if b.key == "dialog.play"]
            # Rows of 64 units from 52 below the title: year of plenty and monopoly are rows 3 and 4.
            rows = [b for b in plays if (b.rect[1] - panel.rect[1]) / frame.scale >= 52 + 64 * 3]
            if rows and "played" not in self._done:
                return ("play", self._pick("play", rows))
            if plays and "played" not in self._done:
                return ("play", self._pick("play", plays))
            return None  # closed by the general rule
        if dialog == DIALOG_YEAR_OF_PLENTY:
            play = [b for b in buttons if b.key == "dialog.play"]
            return ("play", play[0]) if play else None
        if dialog == DIALOG_MONOPOLY:
            kinds = [b for b in buttons if b.key != "dialog.cancel"]
            return ("monopoly", self._pick("monopoly", kinds)) if kinds else None
        if dialog == DIALOG_BANK:
            return self._bank_choice(frame, panel, buttons)
        if dialog == DIALOG_TRADE:
            return self._trade_choice(frame, panel, buttons)
        return None

    def _bank_choice(self, frame, panel, buttons):
        """Gives a kind the hand holds at its rate (the "N:1" under each card) for another kind."""
        if "exchanged" in self._done:
            return None  # closed by the general rule
        exchange = [b for b in buttons if b.key == "dialog.bank.exchange"]
        picks = self._count("bankpick")
        if exchange and picks >= 2:
            return ("exchange", exchange[0])
        cards = frame.find(kind="selectable", within=panel)
        hand = self.hand(frame) or [0] * 5
        rates = [int(label.text.split(":")[0]) for label in frame.find(kind="label", within=panel)
                 if label.text.endswith(":1") and label.text[:-2].isdigit()]
        if len(cards) < 10 or len(rates) < 5 or picks >= 2:
            return None
        kinds = [i for i in range(5) if hand[i] >= rates[i]]
        if not kinds:
            return None
        give = self._pick("give", kinds)
        if picks == 0:
            return ("bank-give", cards[give])
        want = [i for i in range(5) if i != give]
        if self.lean is not None:
            # A leaning player saves for a settlement: it asks for a kind it holds fewest of.
            want = [i for i in want if hand[i] == min(hand[j] for j in want)]
        return ("bank-get", cards[5 + self._pick("get", want)])

    def _trade_choice(self, frame, panel, buttons):
        """Picks one card to give that the hand holds and one other to ask for, then offers."""
        if frame.has(key="dialog.trade.counter_title"):
            # A counter-offer comes filled in with the offer's sides swapped: offered when the engine
            # takes it, else cancelled by the general rule.
            propose = [b for b in buttons if b.key == "dialog.trade.propose"]
            return ("counter", propose[0]) if propose else None
        if "offered" in self._done:
            return None
        cards = frame.find(kind="selectable", within=panel)
        minus = [b for b in buttons if b.text == "-"]
        hand = self.hand(frame) or [0] * 5
        held = [i for i in range(5) if hand[i] > 0]
        if len(cards) < 10 or not held:
            return None
        if not minus:
            return ("trade-give", cards[self._pick("give", held)])
        if len(minus) == 1:
            given = [i for i in range(5) if _below(cards[i], minus[0])]
            kinds = [i for i in range(5) if i not in given]
            return ("trade-want", cards[5 + self._pick("want", kinds)])
        propose = [b for b in buttons if b.key == "dialog.trade.propose"]
        return ("propose", propose[0]) if propose else None

    def _offers_choice(self, frame):
        """Answers an open offer as a local seat, or closes one of the player's own; "wait" while an
        addressed seat has not answered yet."""
        panel = self.offers_panel(frame)
        if panel is None:
            return None
        buttons = [b for b in frame.find(kind="button", within=panel) if b.enabled]
        respond = [b for b in buttons if b.key in ("trade.accept", "trade.reject")]
        if respond:
            accept = [b for b in respond if b.key == "trade.accept"]
            if accept and self._chance("respond") < 0.75:
                return ("offers:accept", accept[0])
            return ("offers:reject", [b for b in respond if b.key == "trade.reject"][0])
        waiting = [t for t in frame.find(kind="label", within=panel) if WAITING_TEXT in t.text]
        if waiting:
            return "wait"
        partners = [b for b in buttons if b.key == "trade.with"]
        if partners:
            return ("offers:with", self._pick("partner", partners))
        cancel = [b for b in buttons if b.key == "trade.cancel"]
        return ("offers:cancel", cancel[0]) if cancel else None

    # Playing.

    def _watch(self, frame):
        if self.on_frame is not None:
            self.on_frame(frame)
        if not self._seen_roll and frame.has(key="#dice-sum"):
            self._seen_roll = True
            if self.on_first_roll is not None:
                self.on_first_roll(frame)
        g = game(frame)
        if g is not None and g["dialog"] not in self.dialogs_seen:
            self.dialogs_seen.add(g["dialog"])
            if self.on_dialog is not None:
                self.on_dialog(g["dialog"], frame)

    def _act(self, what, target):
        self.clicks += 1
        if what in ("escape", "pause"):
            self._paused = self._paused or what == "pause"
            self.clicked.append(("key", "Escape"))
            self.client.key("Escape")
            return
        if what == "target":
            self.client.click_at(*target)
        else:
            key = target.key
            if not key:
                # An action-bar button carries its label's key.
                labels = [l for l in self.client.frame().find(kind="label") if target.contains(l) and l.key]
                key = labels[0].key if labels else ""
            self.clicked.append((what.split(":")[0] if ":" in what else "screen", key))
            self.client.click(target)
        if what == "action.roll":
            self.rolls += 1
        tags = {"open:cards": "cards", "open:buy": "buy", "open:bank": "bank", "open:trade": "trade",
                "play": "played", "exchange": "exchanged", "propose": "offered", "pick": "plenty"}
        if what in tags:
            self._done.add(tags[what])
        if what.startswith("open:"):
            self.used[what[5:]] = self.used.get(what[5:], 0) + 1
        for prefix, tag in (("open:tool", "tool"), ("bank-", "bankpick"), ("trade-", "tradepick")):
            if what.startswith(prefix):
                self._counts[tag] = self._count(tag) + 1
        if what == "card":
            self._card_picks += 1

    def play(self, stall=180.0, until=None):
        """Plays until the game is over (or until(frame) holds); the frame that shows it. The game may take
        as long as it needs while it moves on; it fails when no seat rolled, moved, scored or changed its
        hand for `stall` seconds."""
        client = self.client
        stalled = 0
        self._until = until
        moved_at = time.monotonic()
        progress = None
        while True:
            frame = client.frames(1)
            now = time.monotonic()
            if _progress(frame) != progress:
                progress = _progress(frame)
                moved_at = now
            elif now - moved_at > stall:
                raise DriverError("the game took no step for %.0f s (%d clicks, %d rolls): %s" % (
                    now - moved_at, self.clicks, self.rolls, frame.game))
            self._watch(frame)
            g = game(frame)
            if until is not None and until(frame):
                return frame
            if g is not None and g["over"]:
                return client.wait(lambda f: f.has(key="gameover.title"), "the game-over panel")
            choice = self.choose(frame)
            if choice is None:
                # Bots are playing, the dice are rolling, or a widget is not drawn yet.
                client.wait(lambda f: self._busy_done(f), "the game to need a player", self.step_timeout * 6,
                            paced=True)
                continue
            what, target = choice
            if self.on_choice is not None:
                self.on_choice(what, frame)
            before = _signature(frame)
            if what == "target" and g["prompt"] == PROMPT_SHIP:
                self.ships[g["actingSeat"]] = self.ships.get(g["actingSeat"], 0) + 1
            self._act(what, target)
            if what == "offers:with":
                self.trades_with.append((before, client.frames(3)))
            if what in ("card", "pick") or what.startswith("bank-") or what.startswith("trade-"):
                continue  # a picked card changes only the dialog's counters
            try:
                client.wait(lambda f: _signature(f) != before, "the game to take the %s" % what,
                            self.step_timeout, paced=True)
                stalled = 0
            except DriverError:
                stalled += 1
                if stalled > self.retries:
                    raise DriverError("%s at %s changed nothing after %d tries; frame %s" % (
                        what, target if what == "target" else target and target.rect, stalled, client.frame().game))

    def _busy_done(self, frame):
        self._watch(frame)
        g = game(frame)
        if getattr(self, "_until", None) is not None and self._until(frame):
            return True
        return g is not None and (g["over"] or self.choose(frame) is not None)


def _below(card, button):
    """Whether the picker's "-" button sits under the card."""
    cx = card.centre[0]
    return button.rect[0] <= cx <= button.rect[0] + button.rect[2] and button.rect[1] >= card.rect[1]
