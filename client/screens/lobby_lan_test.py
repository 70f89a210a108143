"""Two real clients meet on a local network, as new users would: one hosts from the menu, the other finds
the game on its join screen and joins it (from the list, by a typed code, by a typed address), the host
fills and empties seats, kicks and edits every room setting while the joined player watches its
read-only lobby, a third client finds the room full, and the game starts on both with chat both ways.

Each client runs in a network namespace of the test's own, the two joined by a virtual link, so the
beacons and the game traffic never reach a real network; each has its own X display, driver and data
folder. Without the right to make namespaces the test is skipped.
"""

import os
import re
import subprocess
import time
import unittest

from pelmora_ui import Client, DriverError

GREEN = (58, 130, 90)
RED = (186, 64, 52)
DISABLED = (190, 180, 168)
PANEL = (250, 244, 228)

CODE = re.compile(r"^[A-HJKMNP-Z2-9]{6}$")
LANG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "lang", "en.lang")

# The settings column at 1280 × 720: controls at x 1024, rows of 52 from 76; "+" of a stepper at 1200.
CONTROL_X = 1024
PLUS_X = 1200


def row(k):
    return 76 + 52 * k


def texts():
    table = {}
    with open(LANG, encoding="utf-8") as stream:
        for line in stream:
            if "=" in line and not line.lstrip().startswith("#"):
                key, value = line.split("=", 1)
                table[key.strip()] = value.strip()
    return table


def run(command):
    return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


class Namespaces:
    """Two network namespaces joined by a veth pair: 10.99.0.1 in the first, 10.99.0.2 in the second."""

    def __init__(self):
        tag = str(os.getpid())
        self.names = ["pmla" + tag, "pmlb" + tag]
        self.made = False
        if os.geteuid() != 0:
            return
        a, b = self.names
        va, vb = "pmxa" + tag, "pmxb" + tag
        steps = [["ip", "netns", "add", a], ["ip", "netns", "add", b],
                 ["ip", "link", "add", va, "type", "veth", "peer", "name", vb],
                 ["ip", "link", "set", va, "netns", a], ["ip", "link", "set", vb, "netns", b],
                 ["ip", "-n", a, "addr", "add", "10.99.0.1/24", "brd", "+", "dev", va],
                 ["ip", "-n", b, "addr", "add", "10.99.0.2/24", "brd", "+", "dev", vb],
                 ["ip", "-n", a, "link", "set", va, "up"], ["ip", "-n", b, "link", "set", vb, "up"],
                 ["ip", "-n", a, "link", "set", "lo", "up"], ["ip", "-n", b, "link", "set", "lo", "up"]]
        self.made = all(run(step) for step in steps)

    def close(self):
        for name in self.names:
            run(["ip", "netns", "del", name])


def make_client(test, name, namespace, player, args=(), settings="", single_instance=False):
    """A client whose program runs inside the namespace, with the player's name, English texts and the
    further settings.ini lines given; with single_instance, it keeps the single-instance check (and so
    takes the links that later instances hand over)."""
    client = Client(name, args=args)
    test.addCleanup(client.cleanup)
    with open(_settings_path(client), "w") as stream:
        stream.write("player_name = %s\nlanguage = en\n%s" % (player, settings))
    wrapper = os.path.join(client.work, "in-namespace.sh")
    with open(wrapper, "w") as stream:
        stream.write('#!/bin/sh\n')
        if single_instance:
            stream.write('for a in "$@"; do shift; [ "$a" = --new-instance ] || set -- "$@" "$a"; done\n')
        stream.write('exec ip netns exec %s "%s" "$@"\n' % (namespace, client.program))
    os.chmod(wrapper, 0o755)
    client.program = wrapper
    return client.start()


def _settings_path(client):
    folder = os.path.join(client.config_dir, "pelmora")
    os.makedirs(folder, exist_ok=True)
    return os.path.join(folder, "settings.ini")


class HostClock:
    """A client's own clock as its network controller counts it, read from its probe lines: the sum of
    the frame times after a given frame, each at most 0.1 s as the frame loop hands them on."""

    LINE = re.compile(rb'^\{"frame": (\d+), "clock": ([0-9.eE+-]+)')

    def __init__(self, client):
        self.path = client.probe_path
        self.offset = 0
        self.pending = b""
        self.clocks = []  # (frame number, clock) in order

    def seconds_since(self, number):
        with open(self.path, "rb") as stream:
            stream.seek(self.offset)
            chunk = stream.read()
        self.offset += len(chunk)
        lines = (self.pending + chunk).split(b"\n")
        self.pending = lines.pop()
        for line in lines:
            match = self.LINE.match(line)
            if match:
                self.clocks.append((int(match.group(1)), float(match.group(2))))
        total = 0.0
        previous = None
        for frame, clock in self.clocks:
            if frame >= number and previous is not None:
                total += min(clock - previous, 0.1)
            previous = clock
        return total


def screen(name):
    return lambda f: f.screen == name


def labels(frame):
    return [item.text for item in frame.find(kind="label")]


def room_code(frame):
    for item in frame.find(kind="label"):
        if CODE.match(item.text):
            return item.text
    return None


def code_join_button(frame):
    """The join button of the code panel (the right one)."""
    return [b for b in frame.find(key="join.join", kind="button") if b.rect[0] > 600][0]


def control(frame, k, x=CONTROL_X, kind="button"):
    found = [i for i in frame.find(kind=kind) if round(i.rect[0]) == x and round(i.rect[1]) == row(k)]
    if not found:
        raise DriverError("no %s at settings row %d (x %d): %s" % (kind, k, x, frame.summary()))
    return found[0]


def value(frame, k):
    """The read-only value of a settings row."""
    return control(frame, k, kind="label").text


class NamespacedClients(unittest.TestCase):
    """The English texts and two fresh namespaces for each test; skipped where they cannot be made."""

    def setUp(self):
        self.text = texts()
        self.net = Namespaces()
        self.addCleanup(self.net.close)
        if not self.net.made:
            self.skipTest("network namespaces cannot be made here (needs root and iproute2)")


class LobbyLanTest(NamespacedClients):

    def assertColour(self, image, x, y, colour, what, tolerance=8):
        self.assertTrue(image.near(x, y, colour, tolerance),
                        "%s at (%d, %d) is %s, not %s" % (what, x, y, image.pixel(x, y), colour))

    def join_from_menu(self, client):
        client.click_key("menu.join_game")
        return client.wait(screen("join"), "the join screen")

    def wait_joined(self, joiner, host, name):
        joiner.wait(lambda f: f.screen == "lobby" and f.has(key="lobby.waiting_host"), "the joined lobby")
        host.wait(lambda f: name in labels(f), "%s in the host's seats" % name)

    def leave(self, client):
        client.click_key("lobby.leave")
        client.wait(screen("menu"), "the main menu")

    def test_two_clients_meet_on_the_lan(self):
        a_ns, b_ns = self.net.names
        host = make_client(self, "lan-host", a_ns, "Alice")
        guest = make_client(self, "lan-guest", b_ns, "Bob")

        # The host's lobby: the code, the invite link with the LAN address, the address line.
        host.click_key("menu.host_game")
        frame = host.wait(lambda f: f.screen == "lobby" and room_code(f), "the host's lobby")
        code = room_code(frame)
        link = [t for t in labels(frame) if t.startswith("tarvo://join/")]
        self.assertEqual(link, ["tarvo://join/%s?lan=10.99.0.1:4244" % code])
        self.assertEqual(frame.one(key="lobby.lan_address").text,
                         self.text["lobby.lan_address"].replace("{0}", "10.99.0.1:4244"))
        self.assertTrue(frame.has(key="lobby.not_published"))
        shot = host.screenshot("lan_host_lobby")
        code_item = [i for i in frame.find(kind="label") if i.text == code][0]
        x, y, w, h = code_item.rect
        self.assertTrue(shot.count((x, y, 200, h), GREEN, 20) > 50, "the room code in green")
        self.assertColour(shot, 30, 30, PANEL, "the header panel")

        # The guest finds the game in its list and joins from the row.
        line = self.text["join.room_line"].replace("{0}", "Alice").replace("{1}", code) \
            .replace("{2}", "1").replace("{3}", "4")
        frame = self.join_from_menu(guest)
        frame = guest.wait(lambda f: f.has(key="join.room_line", text=line), "the room line " + line)
        row_item = frame.one(key="join.room_line", text=line)
        button = [b for b in frame.find(key="join.join") if abs(b.rect[1] - row_item.rect[1]) < 1][0]
        self.assertTrue(button.enabled)
        self.assertTrue(frame.has(key="join.sign_in_hint"))
        self.assertFalse(frame.has(key="join.online_games"))
        shot = guest.screenshot("lan_join_signed_out")
        self.assertColour(shot, button.rect[0] + 12, button.rect[1] + button.rect[3] / 2, GREEN, "the row's join")
        code_join = code_join_button(frame)
        self.assertColour(shot, code_join.rect[0] + 12, code_join.rect[1] + 6, DISABLED, "the code join, no code")
        self.assertColour(shot, 5, 700, (64, 132, 194), "the backdrop's gradient", tolerance=12)
        guest.click(button)
        self.wait_joined(guest, host, "Bob")
        frame = guest.frames(2)
        shot = guest.screenshot("lan_joined_lobby")
        code_item = [i for i in frame.find(kind="label") if i.text == code][0]
        self.assertTrue(shot.count((code_item.rect[0], code_item.rect[1], 200, code_item.rect[3]), GREEN, 20) > 50)
        leave = frame.one(key="lobby.leave")
        self.assertColour(shot, leave.rect[0] + 12, leave.rect[1] + leave.rect[3] / 2, RED, "the guest's leave")

        # Again by the code typed in lower case with a hyphen, then by a typed address.
        self.leave(guest)
        host.wait(lambda f: "Bob" not in labels(f) or f.has(key="lobby.status_disconnected"), "Bob gone")
        self.join_from_menu(guest)
        guest.click(guest.frame().one(kind="field", key="join.code_placeholder"))
        guest.type_text((code[:3] + "-" + code[3:]).lower())
        frame = guest.frames(2)
        self.assertTrue(code_join_button(frame).enabled)
        guest.click(code_join_button(frame))
        self.wait_joined(guest, host, "Bob")
        self.leave(guest)
        self.join_from_menu(guest)
        guest.click(guest.frame().one(kind="field", key="join.code_placeholder"))
        guest.type_text(code)
        guest.click(guest.frame().one(kind="field", key="join.address_placeholder"))
        guest.type_text("10.99.0.1")
        guest.click(code_join_button(guest.frames(2)))
        self.wait_joined(guest, host, "Bob")

        # Bots: add one, cycle its level through the three, remove it.
        host.click_key("lobby.add_bot")
        frame = host.wait(lambda f: f.has(key="lobby.remove_bot"), "a bot seat")
        levels = []
        for _ in range(3):
            status = host.frame().one(key="lobby.status_bot_level").text
            levels.append(status)
            level_button = [b for b in host.frame().find(kind="button") if b.key.startswith("bot.level.")][0]
            host.click(level_button)
            host.wait(lambda f, s=status: f.has(key="lobby.status_bot_level") and
                      f.one(key="lobby.status_bot_level").text != s, "the next bot level")
        self.assertEqual(len(set(levels)), 3)
        self.assertEqual(host.frame().one(key="lobby.status_bot_level").text, levels[0])
        host.click_key("lobby.remove_bot")
        host.wait(lambda f: not f.has(key="lobby.remove_bot"), "the bot removed")

        # The host kicks the guest: its connection panel says so; it rejoins from the list.
        host.click_key("lobby.kick")
        frame = guest.wait(lambda f: f.has(key="reject.Kicked"), "the kicked text")
        shot = guest.screenshot("lan_kicked")
        leave = frame.one(key="lobby.leave")
        self.assertColour(shot, leave.rect[0] + 12, leave.rect[1] + leave.rect[3] / 2, RED, "leave button")
        self.assertColour(shot, 640 - 270, 215, PANEL, "the connection panel")
        self.leave(guest)
        frame = self.join_from_menu(guest)
        frame = guest.wait(lambda f: f.has(key="join.room_line", text=line), "the room listed again")
        row_item = frame.one(key="join.room_line", text=line)
        guest.click([b for b in frame.find(key="join.join") if abs(b.rect[1] - row_item.rect[1]) < 1][0])
        self.wait_joined(guest, host, "Bob")

        # A full room: the other two seats become bots, a third client is refused.
        host.click_key("lobby.add_bot")
        host.wait(lambda f: len(f.find(key="lobby.remove_bot")) == 1, "one bot")
        host.click_key("lobby.add_bot")
        host.wait(lambda f: len(f.find(key="lobby.remove_bot")) == 2, "two bots")
        third = make_client(self, "lan-third", b_ns, "Cleo",
                            args=["tarvo://join/%s?lan=10.99.0.1:4244" % code])
        third.wait(lambda f: f.has(key="reject.RoomFull"), "the room-full text")
        third.screenshot("lan_room_full")
        third.cleanup()

        # Every setting, changed by the host, reaches the guest's read-only lobby.
        host.click(control(host.frame(), 0, x=PLUS_X))  # five players
        host.wait(lambda f: len(f.find(key="lobby.add_bot")) == 1, "a fifth seat")
        board = control(host.frame(), 1).text
        host.click(control(host.frame(), 1))
        host.wait(lambda f: control(f, 1).text != board, "the next board")
        # Robber and harbour on; the event cards on and off again (they would lock balanced dice).
        for i in (0, 2, 1, 1):
            host.click(control(host.frame(), 2, x=CONTROL_X + 72 * i))
        host.click_key("lobby.edit")
        frame = host.wait(lambda f: f.has(key="dialog.close"), "the house-rules view")
        dialog_plus = [b for b in frame.find(kind="button", text="+") if round(b.rect[0]) == 1154]
        host.click(dialog_plus[0])  # victory points
        host.click(dialog_plus[1])  # discard limit
        yes_no = sorted((b for b in host.frame().find(kind="button") if round(b.rect[0]) == 974 and b.rect[2] == 216),
                        key=lambda b: b.rect[1])
        for button in yes_no[:3]:  # balanced dice, no early seven, ports
            host.click(button)
        host.screenshot("lan_host_house_rules")
        host.click_key("dialog.close")
        host.click(control(host.frame(), 4))  # host departure
        host.click(control(host.frame(), 6, x=PLUS_X))  # takeover delay
        host.click(control(host.frame(), 7))  # takeover level
        host.click(control(host.frame(), 8, x=PLUS_X))  # turn timer
        hosted = host.frames(2)

        def same_settings(f):
            try:
                return (value(f, 0) == "5" and control(f, 1).text == control(hosted, 1).text and
                        value(f, 6) == self.text["lobby.seconds"].replace("{0}", "35") and
                        value(f, 8) == self.text["lobby.seconds"].replace("{0}", "15") and
                        control(f, 4).text == control(hosted, 4).text and
                        control(f, 7).text == control(hosted, 7).text)
            except DriverError:
                return False
        frame = guest.wait(same_settings, "the host's settings on the guest")
        for k in (1, 4, 5, 7):
            self.assertFalse(control(frame, k).enabled, "row %d enabled for the guest" % k)
        for i in range(3):
            self.assertFalse(control(frame, 2, x=CONTROL_X + 72 * i).enabled)
        self.assertTrue(frame.one(key="lobby.view").enabled)
        self.assertFalse(frame.has(key="lobby.start"))
        self.assertFalse(frame.find(kind="stepper"))
        shot = guest.screenshot("lan_guest_read_only")
        board = control(frame, 1)
        self.assertColour(shot, board.rect[0] + 12, board.rect[1] + 4, DISABLED, "the guest's board button")
        guest.click_key("lobby.view")
        frame = guest.wait(lambda f: f.has(key="dialog.close"), "the guest's house-rules view")
        points = [i.text for i in frame.find(kind="label") if round(i.rect[0]) == 974]
        self.assertEqual(points[:2], ["11", "8"], "victory points and discard limit as text")
        guest.click_key("dialog.close")

        # The host fills the fifth seat and starts: both show the game.
        host.click_key("lobby.add_bot")
        frame = host.wait(lambda f: f.has(key="lobby.start") and f.one(key="lobby.start").enabled, "start enabled")
        host.click_key("lobby.start")
        host.wait(screen("game"), "the host's game")
        guest.wait(screen("game"), "the guest's game")

        # Chat both ways, each with its chat panel open.
        for client in (host, guest):
            client.click_key("chat.button")
            client.wait(lambda f: f.has(key="chat.send"), "the chat panel")
        self.chat(host, guest, "Alice", "hello from Alice")
        seen_hello = self.chat(guest, host, "Bob", "hello from Bob")
        # The quick messages: the host keeps four lines per 4 s of a joined player and drops the rest.
        # Its window is counted on its own clock, which a loaded machine slows down (the frame loop hands
        # on at most 0.1 s a frame), so the waits read that clock from the host's probe lines.
        host_clock = HostClock(host)
        host.wait(lambda f: host_clock.seconds_since(seen_hello.number) >= 4.5,
                  "4 s of the host's clock since Bob's line", timeout=120)
        started = time.monotonic()
        for i in range(5):
            guest.click_key("emote.%d" % i)
        elapsed = time.monotonic() - started

        def seen(frame, name, i):
            line = self.text["chat.log_line"].replace("{0}", name).replace("{1}", self.text["emote.%d" % i])
            return any(line in item.text for item in frame.items)
        burst = host.wait(lambda f: all(seen(f, "Bob", i) for i in range(4)), "four quick messages from Bob")
        if elapsed < 3.5:
            # All five reached the host within one window of its clock: the fifth is dropped.
            host.wait(lambda f: host_clock.seconds_since(burst.number) >= 1.0, "a second of the host's clock")
            self.assertFalse(seen(host.frame(), "Bob", 4), "a fifth line within 4 s was kept")
        host.wait(lambda f: host_clock.seconds_since(burst.number) >= 4.5, "the host's window to pass",
                  timeout=120)
        for i in range(5, 8):
            guest.click_key("emote.%d" % i)
            host.wait(lambda f, i=i: seen(f, "Bob", i), "quick message %d from Bob" % i)
        for i in range(8):
            host.click_key("emote.%d" % i)
            guest.wait(lambda f, i=i: seen(f, "Alice", i), "quick message %d from Alice" % i)
        host.screenshot("lan_game_host")

    def test_join_links_open_the_join_screen_and_reach_the_lobby(self):
        a_ns, b_ns = self.net.names
        host = make_client(self, "link-host", a_ns, "Alice")
        host.click_key("menu.host_game")
        code = room_code(host.wait(lambda f: f.screen == "lobby" and room_code(f), "the host's lobby"))
        link = "tarvo://join/%s?lan=10.99.0.1:4244" % code

        # Started with the link: the join screen is filled in and the lobby follows.
        guest = make_client(self, "link-guest", b_ns, "Bob", args=[link], single_instance=True)
        self.wait_joined(guest, host, "Bob")
        self.leave(guest)
        host.wait(lambda f: "Bob" not in labels(f) or f.has(key="lobby.status_disconnected"), "Bob gone")

        # A second instance started with the link hands it to the running client and ends.
        second = subprocess.run(["ip", "netns", "exec", b_ns, os.environ["PELMORA_CLIENT"], link],
                                env=dict(os.environ, XDG_CONFIG_HOME=guest.config_dir, DISPLAY=""),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        # It ends either way: handed over (0), or, when the running client closed the connection before
        # this one saw its bytes leave, by finding no display of its own (1). The running client's
        # screen is what counts.
        self.assertIn(second.returncode, (0, 1), second.stdout.decode("utf-8", "replace"))
        frame = guest.wait(lambda f: f.screen in ("join", "lobby"), "the forwarded link taken")
        if frame.screen == "join":
            fields = {item.field: item.text for item in frame.find(kind="field")}
            self.assertEqual(fields.get(10), code)
            self.assertEqual(fields.get(11), "10.99.0.1:4244")
        self.wait_joined(guest, host, "Bob")

    def chat(self, sender, receiver, name, message):
        sender.click(sender.frame().one(kind="field", key="chat.placeholder"))
        sender.type_text(message)
        sender.click_key("chat.send")
        line = self.text["chat.log_line"].replace("{0}", name).replace("{1}", message)
        return receiver.wait(lambda f: any(line in item.text for item in f.items), "the line %r" % line)


if __name__ == "__main__":
    unittest.main()
