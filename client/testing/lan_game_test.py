"""A LAN game between two real clients played to its end: the host A and the guest B, each in a network
namespace of the test's own (joined by a virtual link), with its own X display, driver and data folder.
A hosts from the menu, B joins from its list, two bots fill the other seats and the goal is lowered in
the house rules so that the game ends in a few minutes; then the chat lines of both show as speech
bubbles beside their authors' rows on the other screen, and the mouse players play both human seats at
once until the game is over. Both game-over panels must name the same winner with the same scores.
Without the right to make namespaces the test is skipped.
"""

import os
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "screens"))

from lobby_lan_test import NamespacedClients, labels, make_client, room_code  # noqa: E402
from pelmora_player import MousePlayer, attach, game  # noqa: E402
from pelmora_ui import DriverError  # noqa: E402

PANEL = (250, 244, 228)
WHITE = (255, 255, 255)
SEAT_COLOURS = [(204, 52, 44), (44, 98, 204), (236, 236, 228), (238, 142, 30)]
GOAL = 6  # victory points; the room's default is 10


def bubbles(frame):
    """The speech bubbles of a game frame: label items at x 316 (UI units) beside the player panels, as
    (seat, item) with the seat read from the row (rows 62 apart from 14, the bubble 10 below its top; the
    first seat's bubble hangs below the status bar, at 56)."""
    found = []
    s = frame.scale
    for item in frame.find(kind="label"):
        x, y, w, h = (v / s for v in item.rect)
        if abs(x - 316) < 0.5 and abs(h - 32) < 0.5:
            if abs(y - 56) < 0.5:
                found.append((0, item))
                continue
            seat = (y - 24) / 62.0
            if abs(seat - round(seat)) < 0.01:
                found.append((int(round(seat)), item))
    return found


def bubble_of(frame, seat, text=None, key=None):
    for at, item in bubbles(frame):
        if at == seat and (text is None or item.text == text) and (key is None or item.key == key):
            return item
    return None


class Playing(threading.Thread):
    """One mouse player on its own thread; its game-over frame or the error it met."""

    def __init__(self, client):
        super().__init__(daemon=True)
        self.player = MousePlayer(client, step_timeout=30.0)
        self.frame = None
        self.error = None

    def run(self):
        try:
            self.frame = self.player.play()
        except BaseException as error:  # handed to the test's thread
            self.error = error


class LanGameTest(NamespacedClients):

    def assertCount(self, image, rect, colour, at_least, what, tolerance=12):
        n = image.count(rect, colour, tolerance)
        self.assertGreaterEqual(n, at_least, "%s: %d pixels of %s in %s (%s)" % (what, n, colour, rect, image.path))

    def check_bubble(self, client, seat, name, text=None, key=None):
        """Waits for the bubble of the seat on the client's screen, photographs it and probes its pixels: the
        white body, the outline and the pointer in the seat's colour. The bubble lasts 4 s of the client's
        clock; on a slow machine the shot may come after it, which the frames around it tell: then the
        caller sends the line again."""
        what = "the bubble %r of seat %d" % (text or key, seat)
        frame = client.wait(lambda f: bubble_of(f, seat, text, key) is not None, what)
        image = client.screenshot(name)
        if not image.shows(lambda f: bubble_of(f, seat, text, key) is not None):
            return None
        item = bubble_of(frame, seat, text, key)
        s = frame.scale
        x, y, w, h = item.rect
        colour = SEAT_COLOURS[seat]
        # Body: white (alpha 240 over the board) at both ends of the box, clear of the text and outline.
        for px in (x + 5 * s, x + w - 6 * s):
            self.assertTrue(image.near(px, y + h / 2, WHITE, 20),
                            "%s: the body at (%d, %d) is %s" % (what, px, y + h / 2, image.pixel(px, y + h / 2)))
        # The outline runs along the box's edges, just outside it.
        self.assertCount(image, (x - 2 * s, y - 2 * s, w + 4 * s, h + 4 * s), colour, int(w / s), what + ", its outline",
                         tolerance=30)
        # The pointer: a small triangle left of the box, centred on its middle.
        self.assertTrue(image.near(x - 3 * s, y + h / 2, colour, 30),
                        "%s: the pointer at (%d, %d) is %s" % (what, x - 3 * s, y + h / 2,
                                                               image.pixel(x - 3 * s, y + h / 2)))
        # The text is drawn in dark ink inside the box.
        self.assertCount(image, (x + 8 * s, y + 6 * s, w - 16 * s, h - 12 * s), (52, 40, 30), 30,
                         what + ", its text", tolerance=90)
        return item

    def bubble_after(self, send, client, seat, name, text=None, key=None):
        for _ in range(5):
            send()
            item = self.check_bubble(client, seat, name, text, key)
            if item is not None:
                return item
        self.fail("the bubble of seat %d went before every screenshot" % seat)

    def send_chat(self, sender, message):
        sender.click(sender.frame().one(kind="field", key="chat.placeholder"))
        sender.type_text(message)
        sender.click_key("chat.send")

    def test_lan_game_played_to_its_end(self):
        a_ns, b_ns = self.net.names
        host = attach(make_client(self, "game-host", a_ns, "Alice"))
        guest = attach(make_client(self, "game-guest", b_ns, "Bob"))

        host.click_key("menu.host_game")
        code = room_code(host.wait(lambda f: f.screen == "lobby" and room_code(f), "the host's lobby"))
        line = self.text["join.room_line"].replace("{0}", "Alice").replace("{1}", code) \
            .replace("{2}", "1").replace("{3}", "4")
        guest.click_key("menu.join_game")
        frame = guest.wait(lambda f: f.screen == "join" and f.has(key="join.room_line", text=line), "the room line")
        row = frame.one(key="join.room_line", text=line)
        guest.click([b for b in frame.find(key="join.join") if abs(b.rect[1] - row.rect[1]) < 1][0])
        guest.wait(lambda f: f.screen == "lobby" and f.has(key="lobby.waiting_host"), "the joined lobby")
        host.wait(lambda f: "Bob" in labels(f), "Bob seated")

        # Two bots, and a goal of GOAL points set in the house-rules view.
        for n in (1, 2):
            host.click_key("lobby.add_bot")
            host.wait(lambda f, n=n: len(f.find(key="lobby.remove_bot")) == n, "%d bots" % n)
        host.click_key("lobby.edit")
        host.wait(lambda f: f.has(key="dialog.close"), "the house-rules view")

        def goal(frame):
            """The dialog's first stepper: the victory points."""
            return min((s for s in frame.find(kind="stepper") if round(s.rect[0]) == 974), key=lambda s: s.rect[1])
        self.assertEqual(goal(host.frame()).text, "10")
        for points in range(10, GOAL, -1):
            host.click(host.frame().one(kind="button", text="-", within=goal(host.frame())))
            host.wait(lambda f, p=points - 1: goal(f).text == str(p), "a goal of %d" % (points - 1))
        host.click_key("dialog.close")
        guest.click_key("lobby.view")
        frame = guest.wait(lambda f: f.has(key="dialog.close"), "the guest's house-rules view")
        guest.wait(lambda f: [i.text for i in f.find(kind="label") if round(i.rect[0]) == 974][:1] == [str(GOAL)],
                   "the goal on the guest")
        guest.click_key("dialog.close")

        host.wait(lambda f: f.has(key="lobby.start") and f.one(key="lobby.start").enabled, "start enabled")
        host.click_key("lobby.start")
        host.wait(lambda f: game(f) is not None, "the host's game")
        guest.wait(lambda f: game(f) is not None, "the guest's game")
        self.assertEqual([s["name"] for s in game(host.frame())["seats"]][:2], ["Alice", "Bob"])

        # Chat: each line shows as a bubble beside its author's row, on both screens.
        host.click_key("chat.button")
        host.wait(lambda f: f.has(key="chat.send"), "the host's chat panel")

        def hello():
            self.send_chat(host, "hello from Alice")
            # The host's own line comes back to it as to everyone: its bubble shows at its own row too.
            host.wait(lambda f: bubble_of(f, 0, "hello from Alice") is not None, "the host's own bubble")
        self.bubble_after(hello, guest, 0, "lan_game_bubble_alice", text="hello from Alice")
        guest.click_key("chat.button_unread")
        guest.wait(lambda f: f.has(key="chat.send"), "the guest's chat panel")
        self.bubble_after(lambda: self.send_chat(guest, "hi Alice, good luck"), host, 1, "lan_game_bubble_bob",
                          text="hi Alice, good luck")
        # A quick message: its text, in bold, replaces the author's earlier bubble.
        item = self.bubble_after(lambda: guest.click_key("emote.6"), host, 1, "lan_game_bubble_quick",
                                 key="emote.6")
        self.assertEqual(item.text, self.text["emote.6"])
        self.assertIsNone(bubble_of(host.frame(), 1, "hi Alice, good luck"))
        # The bubbles go after 4 s; the panels are closed again for the game.
        host.wait(lambda f: not bubbles(f), "the host's bubbles to go", timeout=120)
        for client in (host, guest):
            client.click_key("chat.button")
            client.wait(lambda f: not f.has(key="chat.send"), "the chat panel closed")

        # Both humans play by mouse at once until the game is over.
        started = time.monotonic()
        players = [Playing(host), Playing(guest)]
        for player in players:
            player.start()
        for player in players:
            player.join()
        for player in players:
            if player.error is not None:
                raise player.error
        elapsed = time.monotonic() - started
        ends = [player.frame for player in players]
        for client, frame in zip((host, guest), ends):
            g = game(frame)
            self.assertTrue(g["over"])
            best = max(g["seats"], key=lambda s: s["points"])
            self.assertGreaterEqual(best["points"], GOAL)
            self.assertIn(best["name"], frame.one(key="gameover.title").text)
            self.assertEqual(len(frame.find(key="gameover.score")), 4)
        host_end, guest_end = ends
        self.assertEqual(host_end.one(key="gameover.title").text, guest_end.one(key="gameover.title").text)
        self.assertEqual([i.text for i in host_end.find(key="gameover.score")],
                         [i.text for i in guest_end.find(key="gameover.score")])
        self.assertEqual(game(host_end)["seats"], game(guest_end)["seats"])
        for client, name in ((host, "lan_game_over_host"), (guest, "lan_game_over_guest")):
            image = client.screenshot(name)
            frame = client.frame()
            title = frame.one(key="gameover.title")
            x, y, w, h = title.rect
            self.assertCount(image, (x, y - 16, w, 12), PANEL, int(w), name + ": the game-over panel")
            # The winner's line is written in the winner's colour (the light seat colour stands too close
            # to the cream panel to be told from it).
            g = game(frame)
            winner = max(range(4), key=lambda i: g["seats"][i]["points"])
            if max(abs(a - b) for a, b in zip(SEAT_COLOURS[winner], PANEL)) > 40:
                self.assertCount(image, title.rect, SEAT_COLOURS[winner], 150, name + ": the winner's line",
                                 tolerance=30)
        for seat in game(host_end)["seats"][:2]:
            self.assertGreaterEqual(seat["points"], 2, seat["name"] + " placed by mouse")
        print("LAN game: %d and %d clicks, %d and %d rolls by the humans, %.0f s of play" % (
            players[0].player.clicks, players[1].player.clicks, players[0].player.rolls, players[1].player.rolls,
            elapsed))


if __name__ == "__main__":
    unittest.main()
