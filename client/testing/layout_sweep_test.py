"""The layout sweep: one client a language walks the screens and dialogs a player meets, at five window
sizes and four interface sizes, and checks every frame it stops on: every widget lies wholly in the
window, no two enabled widgets of one panel overlap, a widget lies wholly on its panel or clear of the
panels drawn before it, a wrapped text stays in its panel, no widget is left live under a modal panel,
a text is shortened only where the table below allows it, and the screen can be left (by a button in
the window, or by Escape). The window is resized with xdotool, the interface size set through the
settings dialog as a player does. A failing frame is reported with its probe line and photographed.

The screens come in groups, each a test of its own so that ctest runs them side by side; a group's
client keeps going after a fault so that one run reports them all.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "screens"))

from pelmora_server import Server  # noqa: E402
from pelmora_ui import Client, DriverError, Frame, Image  # noqa: E402
from lobby_lan_test import HostClock, Namespaces  # noqa: E402

# The 1280x720 design size comes first: the walk enters each screen there, then shrinks the window.
SIZES = [(1280, 720), (1920, 1080), (1366, 768), (1024, 600), (800, 480)]
# Not a size of the sweep: a tall window the walk grows to when a screen cannot be left at any of them.
WAY_OUT = (1280, 1080)
# The settings dialog steps the interface size by ten within 90..130 and stops at the ends, so a client
# started at 115 % reaches the four sizes in this order, and cannot come back to 115 % once it left it.
FIRST_SCALE = 115
SCALES = [115, 90, 100, 130]
INTERACTIVE = ("button", "selectable", "checkbox", "stepper", "field")
# Frames photographed whether or not they fail, to be looked at: (what, window, interface size).
ALWAYS_SHOT = {("lobby as host", (800, 480), 130), ("lobby as guest", (800, 480), 130),
               ("game screen", (800, 480), 130), ("network game", (800, 480), 130),
               ("progress hand", (1280, 720), 100), ("progress hand", (800, 480), 130),
               ("development cards dialog", (1280, 720), 100), ("development cards dialog", (800, 480), 130),
               ("year of plenty dialog", (800, 480), 130), ("monopoly dialog", (800, 480), 130),
               ("lobby as host", (1366, 768), 130), ("game screen", (1366, 768), 130)}
# The game screen's dialogs, as its probe member numbers them.
DIALOG_DISCARD = 1
DIALOG_YEAR_OF_PLENTY = 3
DIALOG_MONOPOLY = 4
DIALOG_DEV_CARDS = 5
DIALOG_BANK = 6
DIALOG_TRADE = 7
DIALOG_PAUSE = 9
DIALOG_GOLD = 10
DIALOG_PROGRESS_HAND = 12
DIALOG_PROGRESS_PICK = 15
DIALOG_GIVE_CARDS = 16
# The account screen's pages, as the probe gives them in its mode.
SIGN_IN, LEADERBOARD, PASSWORD, UPGRADE, SERVER, REGISTER, PROFILE = range(7)

# Where a text may be shortened with an ellipsis: the status line, and the places that show a text of
# any length that a player chose or typed. Every other cut text is a fault.
MAY_BE_CUT = [
    ("the status line", lambda item: item.key == "#status"),
    ("a LAN game's line, with the host's name", lambda item: item.key == "join.room_line"),
    ("the lobby's join link", lambda item: re.match(r"^[a-z]+://join/", item.text) is not None),
    ("what was typed into a field", lambda item: item.kind == "field"),
]


def may_be_cut(item):
    return any(allowed(item) for _, allowed in MAY_BE_CUT)


def ui_scale(width, height, percent):
    """The interface scale the client gives a window of that size at that setting."""
    s = percent * min(width / 1280.0 * 1.15, height / 720.0) / 100.0
    s = min(s, width / 940.0)
    return max(0.5, min(3.0, s))


def _overlap(a, b, margin=0.5):
    w = min(a[0] + a[2], b[0] + b[2]) - max(a[0], b[0])
    h = min(a[1] + a[3], b[1] + b[3]) - max(a[1], b[1])
    return w > margin and h > margin


def _holds(outer, inner, margin=0.5):
    x, y, w, h = outer
    ox, oy, ow, oh = inner
    return ox >= x - margin and oy >= y - margin and ox + ow <= x + w + margin and oy + oh <= y + h + margin


def _centre_in(rect, item):
    cx, cy = item.centre
    return rect[0] <= cx <= rect[0] + rect[2] and rect[1] <= cy <= rect[1] + rect[3]


def layout_faults(frame, modal=False):
    """What is wrong with the frame's layout, one line a fault. With `modal`, the frame shows a modal
    panel, and no enabled widget of the screen may show beneath it as if it could be used."""
    faults = []
    width, height = frame.window
    items = frame.items
    live = [(i, item) for i, item in enumerate(items) if item.kind in INTERACTIVE and item.enabled]
    # Every widget, enabled or not: a disabled one is an action offered once the game allows it.
    for item in items:
        if item.kind not in INTERACTIVE:
            continue
        x, y, w, h = item.rect
        if x < -0.5 or y < -0.5 or x + w > width + 0.5 or y + h > height + 0.5:
            faults.append("%r leaves the window" % item)
    for n, (i, a) in enumerate(live):
        for j, b in live[n + 1:]:
            if a.panel != b.panel or _holds(a.rect, b.rect) or _holds(b.rect, a.rect):
                continue  # other panels, or a composite widget (a stepper and its buttons)
            if _overlap(a.rect, b.rect):
                faults.append("%r overlaps %r" % (a, b))
    panels = [(i, p) for i, p in enumerate(items) if p.kind == "panel"]
    # A widget belongs wholly to one panel, or lies clear of every panel; a panel's outline (two units)
    # may touch it.
    edge = 2.0 * frame.scale
    for i, item in live:
        if item.panel >= 0 and not _holds(items[item.panel].rect, item.rect, edge):
            faults.append("%r sticks out of its panel %s" % (item, [round(v) for v in items[item.panel].rect]))
        elif item.panel < 0:
            # A panel drawn after the widget covers it: that is the modal check's to judge.
            for j, panel in panels:
                if j < i and _overlap(panel.rect, item.rect, edge):
                    faults.append("%r lies over the edge of the panel %s" % (item, [round(v) for v in panel.rect]))
                    break
    # A wrapped text that grows out of its panel is cut by whatever is drawn beside it.
    for item in items:
        if item.kind == "text" and item.panel >= 0 and not _holds(items[item.panel].rect, item.rect, edge):
            faults.append("%r runs out of its panel %s" % (item, [round(v) for v in items[item.panel].rect]))
    for i, item in live if modal else ():
        for j, panel in panels:
            if j > i and j != item.panel and _centre_in(panel.rect, item) and not _owns(items, j, i):
                faults.append("%r lies live under the panel %s drawn after it" % (
                    item, [round(v) for v in panel.rect]))
                break
    for item in items:
        if item.cut and not may_be_cut(item):
            faults.append("%r is cut" % item)
    return faults


def _owns(items, panel, index):
    """Whether the item at `index` lies on the panel or on a panel drawn on it."""
    at = items[index].panel
    while at >= 0:
        if at == panel:
            return True
        at = items[at].panel
    return False


def exit_reachable(frame, keys):
    """An enabled button of one of the keys that lies wholly in the window."""
    width, height = frame.window
    for item in frame.items:
        if item.kind == "button" and item.key in keys and item.enabled and _holds((0, 0, width, height), item.rect):
            return item
    return None


class Sweep:
    """One client's walk: the interface size it is set to, the faults found, the frames photographed."""

    def __init__(self, test, client, language):
        self.test = test
        self.client = client
        self.language = language
        self.percent = FIRST_SCALE
        self.faults = []
        # What the walk could not reach for a cause of the game's own (no bot took an offer), which is
        # no layout fault; a screen or dialog the walk is written to check and misses is a fault.
        self.skipped = set()
        self.seen = set()
        self.cases = 0

    # Sizes and scales.

    def resize(self, size):
        """Gives the window that size and waits for a frame drawn at the scale it must have."""
        width, height = size
        client = self.client
        client._xdotool(["windowsize", client.window, str(width), str(height)])
        client._xdotool(["windowmove", client.window, "0", "0"])
        expected = ui_scale(width, height, self.percent)
        frame = client.wait(lambda f: f.window == (width, height) and abs(f.scale - expected) < 2e-3,
                            "a %dx%d frame at scale %.4f" % (width, height, expected))
        return client.frames(2)

    def set_scale(self, percent, open_settings, close_settings, what="settings"):
        """Sets the interface size through the settings dialog that open_settings shows, and checks that
        dialog at the new size."""
        client = self.client
        self.resize((1280, 720))
        open_settings()
        for _ in range(10):
            stepper = client.frame().find(kind="stepper")[0]
            shown = int(stepper.text)
            if shown == percent:
                break
            client.click(client.frame().one(kind="button", text="-" if shown > percent else "+", within=stepper))
            client.wait(lambda f: f.find(kind="stepper") and int(f.find(kind="stepper")[0].text) != shown,
                        "the interface size to change from %d" % shown)
        self.percent = percent
        self.check(self.resize((1280, 720)), what, ("settings.close",), escape=True)
        close_settings()
        return self.resize((1280, 720))

    # Checks.

    def where(self, frame, what):
        return "%s, %s, %dx%d at %d %%" % (self.language, what, frame.window[0], frame.window[1], self.percent)

    def check(self, frame, what, exits=(), escape=False, modal=False):
        """The layout faults of the frame, noted with its probe line and a screenshot. Without `escape`
        (the screen leaves on Escape, which the walk tries when it leaves), an exit button must be in
        reach."""
        self.cases += 1
        faults = layout_faults(frame, modal)
        if exits and not escape and exit_reachable(frame, exits) is None:
            faults.append("no way out: none of %s is an enabled button inside the window" % (list(exits),))
        fresh = []
        for fault in faults:
            # The same fault at another size is still reported, but once for a screen and scale.
            tag = (what, frame.window, self.percent, fault)
            if tag not in self.seen:
                self.seen.add(tag)
                fresh.append(fault)
        name = "sweep-%s-%s-%dx%d-%d" % (self.language, re.sub(r"[^a-z0-9]+", "-", what.lower()).strip("-"),
                                         frame.window[0], frame.window[1], self.percent)
        if not fresh and (what, frame.window, self.percent) in ALWAYS_SHOT:
            window_shot(self.client, name, frame.window)
        if fresh:
            name = "sweep-%s-%s-%dx%d-%d" % (self.language, re.sub(r"[^a-z0-9]+", "-", what.lower()).strip("-"),
                                             frame.window[0], frame.window[1], self.percent)
            try:
                shot = window_shot(self.client, name, frame.window)
            except (DriverError, subprocess.SubprocessError) as error:
                shot = "no screenshot: %s" % error
            # The probe line goes beside the screenshot; the first is shown whole in the report.
            line = probe_line(frame)
            with open(os.path.join(self.client.shots, name + ".json"), "w", encoding="utf-8") as stream:
                stream.write(line + "\n")
            shown = line if not self.faults else "%s.json" % name
            self.faults.append("%s (%s):\n    %s\n    probe: %s" % (
                self.where(frame, what), os.path.basename(shot), "\n    ".join(fresh), shown))
        return frame

    def sizes(self, what, exits=(), escape=False, each=None):
        """Checks the screen at every window size; `each(frame)` may walk further states at a size."""
        for size in SIZES:
            frame = self.resize(size)
            self.check(frame, what, exits, escape)
            if each is not None:
                each(frame)
        return self.resize((1280, 720))

    def leave(self, what, exits, left, escape=True):
        """Leaves the screen at the smallest window, by its exit button when one is in reach, else by
        Escape."""
        self.resize(SIZES[-1])
        self.go_out(what, exits, left, "left", escape)
        return self.resize((1280, 720))

    def press(self, key, arrived, what, kind="button"):
        """Goes on by the button of the key: a fault when it lies out of reach at the window's present
        size, and then the window grows to the way-out size for the click and back again."""
        client = self.client
        frame = client.frame()
        found = [i for i in frame.find(key=key, kind=kind) if i.enabled]
        button = next((i for i in found if _holds((0, 0) + frame.window, i.rect)), None)
        size = frame.window
        if button is None:
            place = "%s (mode %d)" % (frame.screen, frame.mode)
            self.faults.append("%s: %s, the way to %s, cannot be reached (%s)" % (
                self.where(frame, place), key, what, found[0] if found else "not drawn"))
            frame = self.resize(WAY_OUT)
            button = next((i for i in frame.find(key=key, kind=kind) if i.enabled), None)
            if button is None:
                raise DriverError("%s: no enabled %s %s even at %dx%d" % (what, kind, key, WAY_OUT[0], WAY_OUT[1]))
        client.click(button)
        frame = client.wait(arrived, what)
        if frame.window != size:
            frame = self.resize(size)
        return frame

    def close(self, what, exits, gone):
        """Closes a dialog at the window's present size by its button, else by Escape."""
        self.go_out(what, exits, gone, "closed")

    def go_out(self, what, exits, done, verb, escape=True):
        """Clicks the exit button when one is in reach, else presses Escape, and waits for `done`: a fault
        when neither works, and then the window grows until the button is in reach for the click."""
        client = self.client
        frame = client.frame()
        button = exit_reachable(frame, exits)
        if button is not None:
            client.click(button)
        elif escape:
            client.key("Escape")
        try:
            client.wait(done, "%s to be %s" % (what, verb), timeout=10)
            return
        except DriverError:
            self.faults.append("%s: cannot be %s (%s)" % (self.where(frame, what), verb, "its button does nothing"
                                                         if button is not None else "no button, Escape ignored"))
        for size in sorted((s for s in SIZES if s[1] > frame.window[1]), key=lambda s: s[1]) + [WAY_OUT]:
            button = exit_reachable(self.resize(size), exits)
            if button is not None:
                client.click(button)
                client.wait(done, "%s to be %s" % (what, verb))
                return
        raise DriverError("%s cannot be %s at any size" % (what, verb))

    def report(self):
        self.test.assertGreater(self.cases, 0)
        self.test.assertEqual(self.faults, [], "\n%d layout faults in %d checked frames:\n%s" % (
            len(self.faults), self.cases, "\n".join(self.faults)))


def window_shot(client, name, window):
    """A screenshot cut to the window at the screen's origin, kept as NAME.png; its path."""
    screen = client.screenshot(name)
    width, height = min(window[0], screen.width), min(window[1], screen.height)
    rows = b"".join(screen.rgb[y * screen.width * 3:(y * screen.width + width) * 3] for y in range(height))
    image = Image(width, height, rows)
    image.save_png(screen.path)
    return image.path


def probe_line(frame):
    return json.dumps(frame.data, ensure_ascii=False) if hasattr(frame, "data") else frame.summary()


def game_of(frame):
    return frame.data.get("game")


def dialog_of(frame):
    game = game_of(frame)
    return game["dialog"] if game else None


def action_button(frame, key):
    """The action bar's button whose label has the key (the button itself carries no text)."""
    for label in frame.find(key=key, kind="label"):
        for button in frame.find(kind="button", text=""):
            if button.contains(label):
                return button
    return None


def card_play(frame, card):
    """The enabled play button on the row of the card in a hand of cards (the button carries no card's
    name): the one level with the top of the card's rule."""
    rules = frame.find(key=card + ".desc")
    if not rules:
        return None
    top = rules[0].rect[1]
    return next((b for b in frame.find(key="dialog.play", kind="button")
                 if b.enabled and abs(b.centre[1] - top) < b.rect[3]), None)


def menu_mode(mode):
    return lambda f: f.screen == "menu" and f.mode == mode


def fixtures_program():
    return os.path.join(os.path.dirname(os.environ.get("PELMORA_CLIENT", "")), "pelmora-keldar-fixtures")


def stepper_to(client, index, value):
    """Steps the index-th stepper of the frame to the value by its buttons."""
    for _ in range(12):
        stepper = client.frame().find(kind="stepper")[index]
        shown = int(stepper.text)
        if shown == value:
            return client.frame()
        button = client.frame().one(kind="button", text="-" if shown > value else "+", within=stepper)
        if not button.enabled:
            raise DriverError("the stepper stops at %d, short of %d" % (shown, value))
        client.click(button)
        client.wait(lambda f: int(f.find(kind="stepper")[index].text) != shown, "the stepper to move from %d" % shown)
    raise DriverError("the stepper did not reach %d" % value)


def fixture_frame(items, window=(800, 480), scale=1.0):
    """A probe frame made by hand: items as (kind, key, text, rect, enabled, panel, cut)."""
    return Frame({"frame": 1, "clock": 0.0, "screen": "menu", "mode": 0, "window": list(window), "scale": scale,
                  "items": [{"kind": kind, "key": key, "text": text, "rect": list(rect), "enabled": enabled,
                             "field": 0, "focus": False, "panel": panel, "cut": cut}
                            for kind, key, text, rect, enabled, panel, cut in items]})


class LayoutSweepTest(unittest.TestCase):

    def test_the_checks_find_each_fault_and_pass_a_sound_layout(self):
        panel = ("panel", "", "", (100, 100, 400, 300), True, -1, False)
        dialog = ("panel", "", "", (150, 150, 200, 100), True, 0, False)
        cases = [
            ("a sound panel: a stepper holds its buttons, a disabled button may touch an enabled one",
             [panel, ("stepper", "", "4", (120, 120, 120, 30), True, 0, False),
              ("button", "", "-", (120, 120, 30, 30), True, 0, False),
              ("button", "a", "A", (120, 200, 100, 30), True, 0, False),
              ("button", "b", "B", (200, 200, 100, 30), False, 0, False)], False, []),
            ("below the window, even disabled",
             [("button", "start", "Start", (10, 470, 100, 30), False, -1, False)], False, ["leaves the window"]),
            ("two enabled buttons of one panel",
             [panel, ("button", "a", "A", (120, 200, 100, 30), True, 0, False),
              ("button", "b", "B", (200, 210, 100, 30), True, 0, False)], False, ["overlaps"]),
            ("a dialog's button over the screen's own: other panels",
             [panel, ("button", "a", "A", (160, 160, 100, 30), True, 0, False), dialog,
              ("button", "c", "C", (170, 170, 100, 30), True, 2, False)], False, []),
            ("a button half out of its panel",
             [panel, ("button", "a", "A", (120, 380, 100, 40), True, 0, False)], False, ["sticks out"]),
            ("a button of no panel over an earlier panel's edge",
             [panel, ("button", "a", "A", (480, 90, 40, 40), True, -1, False)], False, ["over the edge"]),
            ("a modal panel over a live row",
             [panel, ("button", "row", "Row", (160, 160, 100, 30), True, 0, False), dialog,
              ("button", "close", "Close", (200, 200, 80, 30), True, 2, False)], True, ["lies live under"]),
            ("the same frame without a modal panel",
             [panel, ("button", "row", "Row", (160, 160, 100, 30), True, 0, False), dialog,
              ("button", "close", "Close", (200, 200, 80, 30), True, 2, False)], False, []),
            ("a wrapped text longer than its panel",
             [panel, ("text", "desc", "Long", (120, 300, 300, 120), True, 0, False)], False, ["runs out"]),
            ("a cut label; the status line may be cut",
             [("label", "card.desc", "Before rolling\u2026", (0, 0, 100, 20), True, -1, True),
              ("label", "#status", "Alice rolls\u2026", (0, 30, 100, 20), True, -1, True)], False, ["is cut"]),
        ]
        for what, items, modal, expected in cases:
            faults = layout_faults(fixture_frame(items), modal)
            self.assertEqual(len(faults), len(expected), "%s: %s" % (what, faults))
            for fault, words in zip(faults, expected):
                self.assertIn(words, fault, what)
        self.assertAlmostEqual(ui_scale(800, 480, 130), 800 / 940.0, places=4)
        self.assertAlmostEqual(ui_scale(1920, 1080, 100), 1.5, places=4)
        self.assertAlmostEqual(ui_scale(1280, 720, 100), 1.0, places=4)

    def test_a_card_is_played_by_the_button_on_its_own_row(self):
        # Three rows of the development-cards dialog as the probe gives them at 115 %: each card's rule
        # under its heading, the play button level with both; the year of plenty's row has a disabled one.
        panel = ("panel", "", "", (364, 145, 552, 506), True, -1, False)
        rows = [("text", "devcard.road_building.desc", "Build two roads", (412, 376, 354, 19), True, 0, False),
                ("button", "dialog.play", "Play", (778, 355, 138, 46), True, 0, False),
                ("text", "devcard.year_of_plenty.desc", "Take any two", (412, 450, 354, 19), True, 0, False),
                ("button", "dialog.play", "Play", (778, 429, 138, 46), False, 0, False),
                ("text", "devcard.monopoly.desc", "Name a resource", (412, 523, 354, 37), True, 0, False),
                ("button", "dialog.play", "Play", (778, 503, 138, 46), True, 0, False),
                ("button", "dialog.close", "Close", (525, 578, 230, 51), True, 0, False)]
        frame = fixture_frame([panel] + rows, window=(1280, 720), scale=1.15)
        for card, top in (("devcard.monopoly", 503), ("devcard.road_building", 355), ("devcard.year_of_plenty", None),
                          ("devcard.knight", None)):
            play = card_play(frame, card)
            self.assertEqual(play.rect[1] if play else None, top, card)
        # Without its own button the card is not played by a neighbour's.
        alone = fixture_frame([panel] + rows[:1] + rows[2:5], window=(1280, 720), scale=1.15)
        self.assertIsNone(card_play(alone, "devcard.road_building"))
        self.assertIsNone(card_play(alone, "devcard.year_of_plenty"))

    def start_client(self, name, language, namespace=None, settings=None, saves=(), args=(), replays=0):
        values = {"language": language, "quality": "0", "player_name": "Alice", "ui_scale": str(FIRST_SCALE)}
        values.update(settings or {})
        client = Client(name, width=1920, height=1080, settings=values, args=args)
        self.addCleanup(client.cleanup)
        if saves:
            folder = client.data_path("saves")
            os.makedirs(folder, exist_ok=True)
            subprocess.run([fixtures_program(), folder] + list(saves), check=True, stdout=subprocess.DEVNULL)
        if replays:
            # One finished game, listed that many times: the replays' list fills and scrolls.
            folder = client.data_path("replays")
            os.makedirs(folder, exist_ok=True)
            subprocess.run([fixtures_program(), folder, "finished"], check=True, stdout=subprocess.DEVNULL)
            for n in range(1, replays):
                shutil.copy(os.path.join(folder, "finished.pms"), os.path.join(folder, "finished-%d.pms" % n))
        if namespace is not None:
            wrapper = os.path.join(client.work, "in-namespace.sh")
            with open(wrapper, "w") as stream:
                stream.write('#!/bin/sh\nexec ip netns exec %s "%s" "$@"\n' % (namespace, client.program))
            os.chmod(wrapper, 0o755)
            client.program = wrapper
        return client.start()

    def namespaces(self):
        net = Namespaces()
        self.addCleanup(net.close)
        if not net.made:
            self.skipTest("network namespaces cannot be made here (needs root and iproute2)")
        return net

    # ---- the menus, the join screen, the editor and the host's lobby ----

    def walk_menus(self, language, sweeps):
        net = self.namespaces()
        client = self.start_client("sweep-menus-" + language, language, net.names[0],
                                   saves=["card-alchemist", "harbor-six"], replays=6)
        sweep = Sweep(self, client, language)
        sweeps.append(sweep)
        main = menu_mode(0)
        client.wait(main, "the main panel")

        def open_settings():
            sweep.press("menu.settings", menu_mode(4), "the settings dialog")

        def close_settings():
            sweep.press("settings.close", main, "the main panel")

        for percent in SCALES:
            sweep.set_scale(percent, open_settings, close_settings)
            sweep.sizes("main menu")

            sweep.press("menu.local_game", menu_mode(1), "the set-up")

            def seats(frame):
                for count in (2, 3, 4, 5, 6):
                    try:
                        stepper_to(client, 0, count)
                    except DriverError as error:
                        sweep.faults.append("%s: the player count cannot be set to %d: %s" % (
                            sweep.where(frame, "set-up"), count, error))
                        return
                    sweep.check(client.frames(2), "set-up, %d seats" % count, ("menu.back",), escape=True)
                stepper_to(client, 0, 4) if exit_reachable(client.frame(), ("menu.back",)) else None

            sweep.sizes("set-up", ("menu.back",), escape=True, each=seats)
            stepper_to(client, 0, 6)
            sweep.press("menu.house_rules", menu_mode(5), "set-up, 6 seats")
            sweep.sizes("house rules", ("menu.back",), escape=True)
            sweep.leave("house rules", ("menu.back",), lambda f: f.screen == "menu" and f.mode != 5)
            client.wait(lambda f: f.screen == "menu", "the menu")
            if client.frame().mode != 0:
                sweep.leave("set-up", ("menu.back",), main)

            for key, mode, exits, what in (("menu.saves", 2, ("menu.back",), "saves"),
                                           ("menu.rules", 3, ("rules.close",), "rules"),
                                           ("menu.settings", 4, ("settings.close",), "settings")):
                sweep.press(key, menu_mode(mode), what)
                sweep.sizes(what, exits, escape=True)
                sweep.leave(what, exits, main)

            sweep.press("menu.join_game", lambda f: f.screen == "join", "the join screen")
            sweep.sizes("join", ("menu.back",), escape=True)
            sweep.leave("join", ("menu.back",), main)

            sweep.press("menu.editor", lambda f: f.screen == "editor", "the editor")
            def editor_message(frame):
                # The line under the board with a message before the board's verdict: a paste from an
                # empty clipboard is refused with the longest of them.
                paste = exit_reachable(frame, ("editor.paste",))
                if paste is None:
                    return
                client.click(paste)
                shown = sweep.check(client.frames(3), "editor, a refused paste", ("menu.back",))
                if not any(" \u00b7 " in i.text for i in shown.items):
                    sweep.skipped.add("the editor's message line (the paste showed none)")
                clear = exit_reachable(client.frame(), ("editor.new",))
                if clear is not None:
                    client.click(clear)
                    client.frames(2)

            sweep.sizes("editor", ("menu.back",), each=editor_message)
            sweep.leave("editor", ("menu.back",), main, escape=False)

            sweep.press("menu.host_game", lambda f: f.screen == "lobby" and f.has(key="lobby.leave"), "the host's lobby")

            def house_rules_view(frame):
                buttons = frame.find(key="lobby.edit", kind="button")
                if not buttons or exit_reachable(frame, ("lobby.edit",)) is None:
                    return
                client.click(buttons[0])
                shown = client.wait(lambda f: f.has(key="dialog.close"), "the lobby's house rules")
                sweep.check(client.frames(2), "lobby house rules", ("dialog.close",), modal=True)
                sweep.close("lobby house rules", ("dialog.close",), lambda f: not f.has(key="dialog.close"))

            sweep.sizes("lobby as host", ("lobby.leave",), escape=True, each=house_rules_view)
            sweep.leave("lobby as host", ("lobby.leave",), main)

    # ---- the game screen, its dialogs and the keldar dialogs, from situation saves ----

    # The situations of the game walk, in two groups of about the same length that run side by side: the
    # keldar turn with its overlays, trade and open offers, two decisions only their own buttons close and
    # a progress card's dialog, and the dialogs a player opens or a decision shows.
    GAME_TURN = ("card-alchemist", "reward", "harbor-six", "card-fleet")
    GAME_DECISIONS = ("metropolis-only", "dev-cards", "year-of-plenty", "discard", "gold", "spy-pick", "wedding-give")

    def walk_game(self, language, sweeps, group):
        store = os.path.join(self.start_dir(), "situations")
        os.makedirs(store, exist_ok=True)
        situations = {
            # seat 0 in its turn of a keldar game, holding a progress card: the hand, the pause menu, the
            # rules and the settings over the game screen
            "card-alchemist": None,
            # decisions that only their own buttons close
            "reward": ("dialog.deck.title", ("track.trade", "track.politics", "track.science")),
            "harbor-six": ("dialog.harbor.title", ("dialog.harbor.done",)),
            # dialogs a player opens: a city improvement, and a progress card played from the hand
            "metropolis-only": "improvement",
            "card-fleet": "progress card",
            # the base game's hand of development cards, and the card of it each holds to play, which
            # asks for resources in a dialog of its own
            "dev-cards": ("development cards", DIALOG_MONOPOLY, "devcard.monopoly", "monopoly dialog"),
            "year-of-plenty": ("development cards", DIALOG_YEAR_OF_PLENTY, "devcard.year_of_plenty",
                               "year of plenty dialog"),
            # decisions with a dialog of their own, answered card by card: a discard after a seven, a pick
            # from the gold, a spy's look at a hand, the cards a wedding makes one give
            "discard": (DIALOG_DISCARD, ("dialog.discard.confirm",)),
            "gold": (DIALOG_GOLD, ("dialog.gold.confirm",)),
            "spy-pick": (DIALOG_PROGRESS_PICK, ()),
            "wedding-give": (DIALOG_GIVE_CARDS, ("dialog.confirm",)),
        }
        situations = {name: situations[name] for name in group}
        subprocess.run([fixtures_program(), store] + list(situations), check=True, stdout=subprocess.DEVNULL)
        client = self.start_client("sweep-game-" + language, language)
        sweep = Sweep(self, client, language)
        sweeps.append(sweep)
        main = menu_mode(0)
        client.wait(main, "the main panel")

        def open_settings():
            sweep.press("menu.settings", menu_mode(4), "the settings dialog")

        def close_settings():
            sweep.press("settings.close", main, "the main panel")

        def resume(name):
            """Resumes the situation from the saves page, the only save there; without a name, the
            autosave the last game left."""
            saves = client.data_path("saves")
            os.makedirs(saves, exist_ok=True)
            for old in os.listdir(saves):
                if name is not None or old != "local.pms":
                    os.remove(os.path.join(saves, old))
            if name is not None:
                shutil.copy(os.path.join(store, name + ".pms"), saves)
            sweep.press("menu.saves", lambda f: menu_mode(2)(f) and f.has(key="saves.resume"), "the saves page")
            client.click_key("saves.resume")
            return client.wait(lambda f: f.screen == "game" and f.data.get("game"), "the resumed game", 60)

        def leave_game():
            for _ in range(3):
                if dialog_of(client.frame()) == DIALOG_PAUSE:
                    break
                client.key("Escape")
            client.wait(lambda f: dialog_of(f) == DIALOG_PAUSE, "the pause menu")
            sweep.press("dialog.pause.menu", lambda f: f.screen == "menu", "the menu")
            if client.frame().mode != 0:
                client.key("Escape")
            client.wait(main, "the main panel")

        def overlays(frame):
            """At one size: the progress hand, the pause menu, the rules and the settings, each checked
            and closed again."""
            opened = (
                ("progress hand", lambda: client.click(action_button(client.frame(), "action.progress")),
                 lambda f: dialog_of(f) == DIALOG_PROGRESS_HAND, ("dialog.close",)),
                ("pause menu", lambda: client.key("Escape"), lambda f: dialog_of(f) == DIALOG_PAUSE,
                 ("dialog.pause.resume",)),
                ("game rules", lambda: client.click(client.frame().one(kind="button", text="?")),
                 lambda f: f.has(key="rules.close"), ("rules.close",)),
            )
            for what, show, shown, exits in opened:
                frame = client.frame()
                try:
                    show()
                    frame = client.wait(shown, what, timeout=10)
                except DriverError as error:
                    sweep.faults.append("%s: cannot be opened: %s" % (sweep.where(frame, what),
                                                                      str(error).split(";")[0]))
                    continue
                sweep.check(client.frames(2), what, exits, escape=True)
                sweep.close(what, exits, lambda f: not shown(f))

        def after_roll():
            """Rolls, then the trade and bank dialogs at every size when the hand allows them."""
            roll = action_button(client.frame(), "action.roll")
            if roll is None or not roll.enabled:
                return
            client.click(roll)
            try:
                client.wait(lambda f: (game_of(f) or {}).get("canAct") and dialog_of(f) == 0 and not (
                    action_button(f, "action.roll") or roll).enabled, "the main turn", 30)
            except DriverError:
                return  # the roll asked for something else first (a seven's discard, a pick)
            for key, number, what in (("action.bank", DIALOG_BANK, "bank dialog"),
                                      ("action.trade", DIALOG_TRADE, "trade dialog")):
                button = action_button(client.frame(), key)
                if button is None or not button.enabled:
                    continue
                client.click(button)
                client.wait(lambda f: dialog_of(f) == number, what)
                sweep.sizes(what, ("dialog.cancel", "dialog.close"), escape=True)
                if number == DIALOG_TRADE and propose():
                    open_offers()
                    return
                sweep.close(what, ("dialog.cancel", "dialog.close"), lambda f: dialog_of(f) != number)

        def propose():
            """Offers cards of the hand for a card of another kind, two of a kind for one where the hand
            holds two, one wanted kind after another until a bot takes the offer: an offer no bot takes
            is withdrawn for the next, and the last one stands. Whether an offer stands."""
            made = False
            kinds = len(client.frame().find(kind="selectable", within=client.frame().find(kind="panel")[-1])) // 2
            given = []
            for want in range(kinds):
                if want in given:
                    continue
                if made:
                    frame = client.frame()
                    withdraw = [b for b in frame.find(key="trade.cancel", kind="button") if b.enabled]
                    trade = action_button(frame, "action.trade")
                    if not withdraw or trade is None or not trade.enabled:
                        return True
                    client.click(withdraw[0])
                    client.wait(lambda f: not f.has(key="trade.open_offers"), "the offer withdrawn", 30)
                    client.click(action_button(client.frame(), "action.trade"))
                    client.wait(lambda f: dialog_of(f) == DIALOG_TRADE, "the trade dialog", 30)
                made = False
                offered = offer(want, given)
                if offered is None:
                    continue
                if not offered:
                    break
                made = True
                try:
                    client.wait(lambda f: f.has(key="trade.with", kind="button"), "a bot to take the offer", 6)
                    return True
                except DriverError:
                    pass
            if not made:
                client.key("Escape")
                client.wait(lambda f: dialog_of(f) != DIALOG_TRADE, "the trade dialog closed")
            return made

        def offer(want, given_kinds):
            """In the trade dialog: the first kind of the hand (twice where it holds two, and noted in
            given_kinds) for one card of the wanted kind. True once offered, None when the offer cannot be
            made (the dialog stays open), False when nothing can be given."""
            frame = client.frames(2)
            panel = frame.find(kind="panel")[-1]
            for _ in range(20):
                minus = [b for b in client.frame().find(kind="button", text="-", within=panel) if b.enabled]
                if not minus:
                    break
                client.click(minus[0])
                client.frames(2)
            frame = client.frame()
            cards = frame.find(kind="selectable", within=panel)
            half = len(cards) // 2
            given = None
            for k, card in enumerate(cards[:half]):
                client.click(card)
                if client.frame().has(kind="button", text="-", within=panel):
                    given = k
                    client.click(client.frame().find(kind="selectable", within=panel)[k])
                    break
            if given is None:
                return False
            given_kinds[:] = [given]
            if want == given:
                return None
            client.click(client.frame().find(kind="selectable", within=panel)[half + want])
            propose_button = client.frames(2).find(key="dialog.trade.propose")
            if not propose_button or not propose_button[0].enabled:
                return None  # not an offer the rules take; the next kind is tried
            client.click(propose_button[0])
            client.wait(lambda f: f.has(key="trade.open_offers"), "the open offers", 30)
            return True

        def open_offers():
            """The open-offers panel once a bot took the offer (its "With" button names the bot), then
            again after the game was left and resumed (no die shows)."""
            try:
                client.wait(lambda f: f.has(key="trade.with", kind="button"), "a bot to take the offer", 20)
            except DriverError:
                sweep.skipped.add("the open offers' partner button (no bot took the offer)")
            sweep.sizes("open offers")
            leave_game()
            resume(None)
            try:
                client.wait(lambda f: f.has(key="trade.open_offers"), "the open offers after a resume", 30)
            except DriverError:
                sweep.skipped.add("the open offers after a resume (the resumed game has none)")
                return
            sweep.sizes("open offers after a resume")

        def decide(number, confirm):
            """Makes the dialog's decision as a player would: picks the cards of its panel one after
            another until the confirm button takes them; a dialog without one takes a single pick."""
            for round in range(40):
                frame = client.frame()
                if dialog_of(frame) != number:
                    return
                done = exit_reachable(frame, confirm) if confirm else None
                if done is not None:
                    client.click(done)
                    break
                panel = frame.find(kind="panel")[-1]
                picks = [i for i in frame.find(kind="selectable", within=panel) if i.enabled] or \
                    [b for b in frame.find(kind="button", within=panel) if b.enabled and b.text not in ("-", "+")]
                if not picks:
                    raise DriverError("the dialog %d offers nothing to pick" % number)
                client.click(picks[round % len(picks)])
                client.frames(2)
            client.wait(lambda f: dialog_of(f) != number, "the decision made", 60)

        def development_cards(card_dialog, card, what):
            """The hand of development cards at every size, then the dialog of the card the situation
            holds at every size; the dialog is answered, and the card is spent."""
            client.wait(lambda f: action_button(f, "action.dev_cards") is not None, "the action bar")
            client.click(action_button(client.frame(), "action.dev_cards"))
            client.wait(lambda f: dialog_of(f) == DIALOG_DEV_CARDS, "the development cards", 30)
            sweep.sizes("development cards dialog", ("dialog.close",), escape=True)
            frame = client.frame()
            play = card_play(frame, card)
            if play is None:
                sweep.faults.append("%s: not reached, no enabled play button on the row of %s" % (
                    sweep.where(frame, what), card))
                sweep.close("development cards dialog", ("dialog.close",), lambda f: dialog_of(f) != DIALOG_DEV_CARDS)
                return
            client.click(play)
            client.wait(lambda f: dialog_of(f) == card_dialog, what, 30)
            sweep.sizes(what, ("dialog.cancel",), escape=True)
            # The answer, as a player gives it: a monopoly names a resource at a click; a year of plenty
            # takes one resource a row and then Play.
            frame = client.frame()
            offered = set(game_of(frame)["legal"])
            panel = frame.find(kind="panel")[-1]
            resources = [b for b in frame.find(kind="button", within=panel) if b.enabled and b.key.startswith("resource.")]
            if len(resources) != (10 if card_dialog == DIALOG_YEAR_OF_PLENTY else 5):
                raise DriverError("the %s offers %d resources: %s" % (what, len(resources), resources))
            if card_dialog == DIALOG_YEAR_OF_PLENTY:
                client.click(resources[3])
                client.click(resources[5 + 4])
                client.frames(2)
                sweep.press("dialog.play", lambda f: dialog_of(f) != card_dialog, "the year of plenty played")
            else:
                client.click(resources[4])
            frame = client.wait(lambda f: dialog_of(f) == 0 and (game_of(f) or {}).get("canAct"),
                                "the turn after the " + what, 30)
            # The card is spent: the play it offered is gone, and so is its row's play button when the
            # hand still offers another card this turn.
            if not offered - set(game_of(frame)["legal"]):
                sweep.faults.append("%s: the answer was not taken, the same actions are offered after it" % (
                    sweep.where(frame, what)))
            hand = action_button(frame, "action.dev_cards")
            if hand is not None and hand.enabled:
                client.click(hand)
                frame = client.wait(lambda f: dialog_of(f) == DIALOG_DEV_CARDS, "the development cards", 30)
                if card_play(client.frames(2), card) is not None:
                    sweep.faults.append("%s: the card can still be played once the dialog was answered" % (
                        sweep.where(frame, what)))
                sweep.close("development cards dialog", ("dialog.close",), lambda f: dialog_of(f) != DIALOG_DEV_CARDS)

        for percent in SCALES:
            sweep.set_scale(percent, open_settings, close_settings)
            for name, decision in situations.items():
                resume(name)
                if decision is None:
                    client.wait(lambda f: f.has(key="action.progress", kind="label"), "the action bar")
                    sweep.sizes("game screen", each=overlays)
                    after_roll()
                elif decision == "improvement":
                    client.wait(lambda f: action_button(f, "action.improve") is not None, "the action bar")
                    client.click(action_button(client.frame(), "action.improve"))
                    client.wait(lambda f: f.has(key="dialog.improve.title"), "the improvement dialog", 30)
                    sweep.sizes("improvement dialog", ("dialog.close",), escape=True)
                    sweep.close("improvement dialog", ("dialog.close",), lambda f: not f.has(key="dialog.improve.title"))
                elif decision == "progress card":
                    client.wait(lambda f: action_button(f, "action.progress") is not None, "the action bar")
                    client.click(action_button(client.frame(), "action.progress"))
                    frame = client.wait(lambda f: dialog_of(f) == DIALOG_PROGRESS_HAND, "the progress hand", 30)
                    # The fleet asks for a resource; another card of the hand may be played at once or
                    # on the board, which shows no dialog.
                    play = card_play(client.frames(2), "progress.fleet")
                    if play is None:
                        sweep.faults.append("%s: not reached, no enabled play button on the row of progress.fleet" % (
                            sweep.where(frame, "progress card dialog")))
                        sweep.close("progress hand", ("dialog.close",), lambda f: dialog_of(f) != DIALOG_PROGRESS_HAND)
                        leave_game()
                        continue
                    client.click(play)

                    def card_dialog(f):
                        return f.has(key="#progress-choice") or dialog_of(f) not in (DIALOG_PROGRESS_HAND, 0)

                    try:
                        client.wait(card_dialog, "the card's dialog", 30)
                    except DriverError:
                        sweep.faults.append("%s: not reached, the card asked for nothing" % (
                            sweep.where(client.frame(), "progress card dialog")))
                    else:
                        sweep.sizes("progress card dialog", ("dialog.cancel", "dialog.close"), escape=True)
                        sweep.close("progress card dialog", ("dialog.cancel", "dialog.close"),
                                    lambda f: not card_dialog(f))
                elif decision[0] == "development cards":
                    development_cards(*decision[1:])
                elif isinstance(decision[0], int):
                    number, confirm = decision
                    client.wait(lambda f: dialog_of(f) == number, "the %s dialog" % name, 60)
                    sweep.sizes("%s dialog" % name)
                    decide(number, confirm)
                else:
                    title, answers = decision
                    client.wait(lambda f: f.has(key=title), title, 60)
                    sweep.sizes("game, " + title)
                    answer = exit_reachable(client.frame(), answers)
                    if answer is None:
                        answer = exit_reachable(sweep.resize(WAY_OUT), answers)
                    client.click(answer)
                    client.wait(lambda f: not f.has(key=title), "the decision made", 60)
                leave_game()

    # ---- every account page, on the real game server on loopback that asks for an invitation code ----

    def walk_account(self, language, sweeps):
        server = Server(accounts="invite_code = letmein\n")
        self.addCleanup(server.cleanup)
        server.start()
        client = self.start_client("sweep-account-" + language, language, settings={
            "server_port": str(server.port), "server_tls": "0", "ice_servers": ""})
        sweep = Sweep(self, client, language)
        sweeps.append(sweep)
        main = menu_mode(0)
        client.wait(main, "the main panel")

        def page(mode):
            return lambda f: f.screen == "account" and f.mode == mode

        def fill(ident, text):
            item = next(i for i in client.frame().items if i.kind == "field" and i.field == ident)
            client.click(item)
            for _ in range(len(item.text) + 1):
                client.key("BackSpace")
            client._xdotool(["type", "--delay", "40", "--", text])
            client.frames(2)
            client.key("Tab")

        def open_settings():
            sweep.press("menu.settings", menu_mode(4), "the settings dialog")

        def close_settings():
            sweep.press("settings.close", main, "the main panel")

        def sign_out():
            # The form comes back as it was left: the registration form after a registration.
            sweep.press("account.sign_out", lambda f: page(SIGN_IN)(f) or page(REGISTER)(f), "the sign-in form")
            if client.frame().mode == REGISTER:
                sweep.press("account.login_mode", page(SIGN_IN), "the sign-in form")

        registered = False
        for percent in SCALES:
            sweep.set_scale(percent, open_settings, close_settings)
            sweep.press("menu.account", lambda f: page(SIGN_IN)(f) and f.has(key="account.status.connected"),
                        "the account screen")
            sweep.sizes("sign-in", ("menu.back",), escape=True)
            sweep.press("account.register_mode", lambda f: page(REGISTER)(f) and any(
                i.field == 34 for i in f.items), "the registration with its invitation code")
            sweep.sizes("registration with an invitation code", ("menu.back", "account.login_mode"), escape=True)
            if not registered:
                for ident, text in ((30, "sweep" + language), (31, "password1"), (32, "password1"), (34, "letmein")):
                    fill(ident, text)
                sweep.press("account.create", page(PROFILE), "the new account's profile")
                registered = True
            else:
                sweep.press("account.login_mode", page(SIGN_IN), "the sign-in form")
                fill(30, "sweep" + language)
                fill(31, "password1")
                sweep.press("account.sign_in", page(PROFILE), "the profile")
            sweep.sizes("profile", ("menu.back",), escape=True)
            for key, mode, what in (("account.change_password", PASSWORD, "password change"),
                                    ("account.leaderboard", LEADERBOARD, "leaderboard")):
                sweep.press(key, page(mode), what)
                sweep.sizes(what, ("menu.back",), escape=True)
                sweep.close(what, ("menu.back",), page(PROFILE))
            sign_out()
            sweep.press("account.guest", page(PROFILE), "a guest's profile")
            sweep.sizes("guest profile", ("menu.back",), escape=True)
            sweep.press("account.upgrade", page(UPGRADE), "the guest upgrade")
            sweep.sizes("guest upgrade", ("menu.back",), escape=True)
            sweep.close("guest upgrade", ("menu.back",), page(PROFILE))
            sign_out()
            sweep.press("account.server_settings", page(SERVER), "the server settings")
            sweep.sizes("server settings", ("menu.back",), escape=True)
            sweep.close("server settings", ("menu.back",), page(SIGN_IN))
            sweep.leave("sign-in", ("menu.back",), main)

    # ---- the lobby as a guest sees it, then a game on the local network with the chat open ----

    def walk_guest(self, language, sweeps):
        net = self.namespaces()
        host = self.start_client("sweep-host-" + language, language, net.names[0])
        guest = self.start_client("sweep-guest-" + language, language, net.names[1], settings={"player_name": "Bob"})
        sweep = Sweep(self, guest, language)
        sweeps.append(sweep)
        main = menu_mode(0)
        host.click_key("menu.host_game")
        host.wait(lambda f: f.screen == "lobby" and f.has(key="lobby.leave"), "the host's lobby")
        guest.wait(main, "the main panel")

        def join():
            sweep.press("menu.join_game", lambda f: f.screen == "join" and f.has(key="join.room_line"),
                        "the host's game in the list")
            frame = guest.frame()
            row = frame.find(key="join.room_line")[0]
            button = [b for b in frame.find(key="join.join") if abs(b.rect[1] - row.rect[1]) < 1][0]
            guest.click(button)
            guest.wait(lambda f: f.screen == "lobby" and f.has(key="lobby.waiting_host"), "the guest's lobby")

        def house_rules_view(frame):
            if exit_reachable(frame, ("lobby.view",)) is None:
                return
            guest.click(exit_reachable(frame, ("lobby.view",)))
            guest.wait(lambda f: f.has(key="dialog.close"), "the lobby's house rules")
            sweep.check(guest.frames(2), "guest's house rules", ("dialog.close",), modal=True)
            sweep.close("guest's house rules", ("dialog.close",), lambda f: not f.has(key="dialog.close"))

        for percent in SCALES:
            sweep.set_scale(percent, lambda: sweep.press("menu.settings", menu_mode(4), "the settings dialog"),
                            lambda: sweep.press("settings.close", main, "the main panel"))
            join()
            sweep.sizes("lobby as guest", ("lobby.leave",), escape=True, each=house_rules_view)
            sweep.leave("lobby as guest", ("lobby.leave",), main)
            host.wait(lambda f: not f.has(text="Bob"), "the guest gone from the host's seats")

        # The game: a fresh guest, back at the first interface size, joins; the host fills the table with
        # bots and starts.
        guest.stop()
        guest = sweep.client = self.start_client("sweep-guest-game-" + language, language, net.names[1],
                                                 settings={"player_name": "Bob"})
        sweep.percent = FIRST_SCALE
        guest.wait(main, "the main panel")
        join()
        host.wait(lambda f: f.has(text="Bob"), "the guest in the host's seats")
        for _ in range(2):
            host.click_key("lobby.add_bot")
        host.click_key("lobby.start")
        guest.wait(lambda f: f.screen == "game" and f.data.get("game"), "the guest's game", 60)

        def game_settings_open():
            for _ in range(3):
                if dialog_of(guest.frame()) == DIALOG_PAUSE:
                    break
                guest.key("Escape")
            sweep.press("menu.settings", lambda f: f.has(key="settings.close"), "the game's settings")

        def game_settings_close():
            sweep.close("game settings", ("settings.close",), lambda f: not f.has(key="settings.close"))

        # The host takes at most four chat lines of a guest in four seconds of its own clock, which runs
        # slower than the wall clock while the machine is busy: the quick messages are spaced by that clock.
        host_clock = HostClock(host)
        last_quick = []

        def chat(frame):
            guest.key("t")
            try:
                guest.wait(lambda f: f.has(key="chat.send"), "the chat panel", timeout=10)
            except DriverError:
                sweep.faults.append("%s: T opens no chat panel" % sweep.where(frame, "network game"))
                guest.key("t")
                return
            shown = sweep.check(guest.frames(2), "chat", ("chat.button",), escape=True)
            # A quick message, then its bubble beside the seat's row, clear of the status line.
            quick = [b for b in shown.find(kind="button") if b.key.startswith("emote.") and b.enabled and
                     _holds((0, 0) + shown.window, b.rect)]
            guest.key("Escape")
            guest.wait(lambda f: not f.has(key="chat.send"), "the chat closed", timeout=10)
            if not quick:
                return
            guest.key("t")
            guest.wait(lambda f: f.has(key="chat.send"), "the chat panel", timeout=10)
            if last_quick:
                host.wait(lambda f: host_clock.seconds_since(last_quick[-1]) >= 1.1, "a second of the host's clock",
                          timeout=120)
            last_quick.append(host.frame().number)
            guest.click(quick[0])
            guest.key("Escape")
            try:
                bubble_frame = guest.wait(lambda f: not f.has(key="chat.send") and f.has(key=quick[0].key, kind="label"),
                                          "the bubble", timeout=10)
            except DriverError:
                sweep.faults.append("%s: no bubble after a quick message" % sweep.where(shown, "chat"))
                return
            bubble = bubble_frame.find(key=quick[0].key, kind="label")[0]
            for status in bubble_frame.find(key="#status"):
                if _overlap(bubble.rect, status.rect):
                    sweep.check(bubble_frame, "chat bubble")
                    sweep.faults.append("%s: the bubble %r covers the status line %r" % (
                        sweep.where(bubble_frame, "chat bubble"), bubble, status))

        for percent in SCALES:
            sweep.set_scale(percent, game_settings_open, game_settings_close, "game settings")
            sweep.sizes("network game", each=chat)

    def test_lobby_guest_and_chat_fr(self):
        self.run_walk(self.walk_guest, "fr")

    def test_lobby_guest_and_chat_en(self):
        self.run_walk(self.walk_guest, "en")

    # ---- the game-over panel and the replay bar, after a game of bots ----

    def walk_game_over(self, language, sweeps):
        client = self.start_client("sweep-over-" + language, language, args=[
            "--demo", "--seed", "5", "--bot-delay", "0.05", "--players", "3", "--fast-forward", "20000"])
        sweep = Sweep(self, client, language)
        sweeps.append(sweep)
        client.wait(lambda f: f.has(key="gameover.title"), "the game-over panel", 120)

        def corner_settings(frame):
            ask = frame.one(kind="button", text="?")
            # The settings button, an icon without a label, right below the rules button.
            return next(b for b in frame.find(kind="button", text="") if abs(b.rect[0] - ask.rect[0]) < 1
                        and ask.rect[1] < b.rect[1] < ask.rect[1] + 2 * ask.rect[3])

        def open_settings():
            frame = client.frame()
            client.click(corner_settings(frame))
            client.wait(lambda f: f.has(key="settings.close"), "the game's settings")

        def close_settings():
            sweep.close("game settings", ("settings.close",), lambda f: not f.has(key="settings.close"))

        def speed_eight():
            for _ in range(4):
                if re.search(r"8", client.frame().one(key="replay.speed").text):
                    return
                shown = client.frame().one(key="replay.speed").text
                client.click_key("replay.speed")
                client.wait(lambda f: f.one(key="replay.speed").text != shown, "the speed to change")
            raise DriverError("the replay speed does not reach 8")

        def changes_at_eight():
            """Plays the replay to its end at eight times the speed, checking the frames that show the
            hands' change labels: each inside the window and clear of the others."""
            client.click_key("replay.play")
            speed_eight()
            labelled = 0
            for _ in range(3000):
                frame = client.frames(1)
                if frame.has(key="gameover.title"):
                    break
                changes = [i for i in frame.items if i.kind == "label" and re.match(r"^[+-]\d+$", i.text)]
                if not changes or labelled >= 40:
                    continue
                labelled += 1
                sweep.check(frame, "replay at x8")
                for n, a in enumerate(changes):
                    if not _holds((0, 0) + frame.window, a.rect):
                        sweep.faults.append("%s: the change label %r leaves the window" % (
                            sweep.where(frame, "replay at x8"), a))
                    for b in changes[n + 1:]:
                        if _overlap(a.rect, b.rect):
                            sweep.faults.append("%s: the change labels %r and %r overlap" % (
                                sweep.where(frame, "replay at x8"), a, b))
            client.wait(lambda f: f.has(key="gameover.title"), "the replay's end", 120)
            if labelled == 0:
                sweep.skipped.add("the hands' change labels at x8 (none seen)")

        # The game-over panel and the paused replay bar at each interface size; from the second on the
        # replay is played to its end at x8, which shows the game-over panel again, and then started over.
        for n, percent in enumerate(SCALES):
            sweep.set_scale(percent, open_settings, close_settings, "game settings")
            if n == 0:
                sweep.sizes("game over", ("gameover.replay",))
                sweep.press("gameover.replay", lambda f: f.has(key="replay.position"), "the replay bar")
            else:
                changes_at_eight()
                sweep.sizes("game over after a replay", ("gameover.replay_again",))
                sweep.press("gameover.replay_again", lambda f: not f.has(key="gameover.title"), "the replay again")
            client.click_key("replay.pause")
            client.wait(lambda f: f.has(key="replay.play"), "the replay paused")
            sweep.sizes("replay bar", ("replay.quit",))

    def test_game_over_and_replay_fr(self):
        self.run_walk(self.walk_game_over, "fr")

    def test_game_over_and_replay_en(self):
        self.run_walk(self.walk_game_over, "en")

    def test_account_fr(self):
        self.run_walk(self.walk_account, "fr")

    def test_account_en(self):
        self.run_walk(self.walk_account, "en")

    def test_game_fr(self):
        self.run_walk(lambda *walk: self.walk_game(*walk, self.GAME_TURN), "fr")

    def test_game_en(self):
        self.run_walk(lambda *walk: self.walk_game(*walk, self.GAME_TURN), "en")

    def test_game_decisions_fr(self):
        self.run_walk(lambda *walk: self.walk_game(*walk, self.GAME_DECISIONS), "fr")

    def test_game_decisions_en(self):
        self.run_walk(lambda *walk: self.walk_game(*walk, self.GAME_DECISIONS), "en")

    def start_dir(self):
        folder = tempfile.mkdtemp(prefix="pelmora-sweep-")
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def run_walk(self, walk, language):
        """Runs a walk; when it stops short, the faults found until then are shown with the reason."""
        sweeps = []
        try:
            walk(language, sweeps)
        except BaseException:
            for sweep in sweeps:
                if sweep.faults:
                    sys.stderr.write("\nlayout faults before the walk stopped:\n%s\n" % "\n".join(sweep.faults))
            raise
        for sweep in sweeps:
            if sweep.skipped:
                sys.stderr.write("\nnot reached: %s\n" % "; ".join(sorted(sweep.skipped)))
            sweep.report()

    def test_menus_and_host_lobby_fr(self):
        self.run_walk(self.walk_menus, "fr")

    def test_menus_and_host_lobby_en(self):
        self.run_walk(self.walk_menus, "en")


if __name__ == "__main__":
    unittest.main()
