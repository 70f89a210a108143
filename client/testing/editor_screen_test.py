"""The board editor under Xvfb, by mouse: a 19-hex board painted cell by cell, numbers, auto numbers,
ports on coastal sides, the verdict, a map file, the clipboard both ways and the load cycle."""

import json
import math
import os
import subprocess
import unittest

from pelmora_texts import french
from pelmora_ui import Client, Frame, save_info

RED = (186, 64, 52)
LIGHT = (252, 248, 240)

# In a 1280 × 720 window at scale 1 the board panel is (250, 60, 1022, 610): the hex size is
# J = min(610 / 20, 1022 / 22.51666) and the area's centre is the panel's.
J = min(610 / 20.0, 1022 / 22.51666)
CX, CY = 250 + 1022 / 2.0, 60 + 610 / 2.0
SIDES = [(1, -1), (1, 0), (0, 1), (-1, 1), (-1, 0), (0, -1)]
TOKENS = sorted([2, 3, 3, 4, 4, 5, 5, 6, 6, 8, 8, 9, 9, 10, 10, 11, 11, 12])


def centre(q, r):
    return (CX + J * math.sqrt(3) * (q + r / 2.0), CY + J * 1.5 * r)


def side_point(q, r, side):
    a = centre(q, r)
    b = centre(q + SIDES[side][0], r + SIDES[side][1])
    return ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)


def ring(radius):
    return [(q, r) for q in range(-radius, radius + 1) for r in range(-radius, radius + 1)
            if abs(q) + abs(r) + abs(q + r) <= 2 * radius]


def verdict(frame):
    """The status line under the board: a bold label, or a text on two lines when it is too long for one."""
    for item in frame.items:
        if item.kind in ("label", "text") and abs(item.rect[1] - (60 + 610 + 6)) < 1 and item.rect[0] == 250:
            return item
    return None


def token_at(frame, q, r):
    x, y = centre(q, r)
    for item in frame.items:
        if item.kind == "label":
            cx, cy = item.centre
            if abs(cx - x) < 2 and abs(cy - y) < 2:
                return item.text
    return None


class EditorScreenTest(unittest.TestCase):

    def start(self, name, **settings):
        client = Client(name, env={"PELMORA_GFX_FIXED_FRAME_TIME": "0.016"}, settings=settings)
        self.addCleanup(client.cleanup)
        client.start()
        client.click_key("menu.editor")
        client.wait(lambda f: f.screen == "editor" and f.has(key="editor.auto_numbers"), "the editor")
        return client

    def tool(self, client, key):
        client.click_key(key)

    def paint(self, client, cells, button=1):
        for q, r in cells:
            x, y = centre(q, r)
            client.move(x, y)
            client._xdotool(["click", str(button)])
            client.frames(2)

    def clipboard(self, client):
        return subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=client.xenv, check=True, timeout=30,
                              stdout=subprocess.PIPE).stdout.decode()

    def set_clipboard(self, client, text):
        # xclip stays in the background to serve the selection until another owner takes it.
        subprocess.run(["xclip", "-i", "-selection", "clipboard"], env=client.xenv, input=text.encode(),
                       check=True, timeout=30)

    def test_paint_check_save_copy_paste_and_load(self):
        client = self.start("editor")
        frame = client.frame()
        line = verdict(frame)
        self.assertEqual(line.key, "board.error.Empty")
        self.assertFalse(frame.one(key="editor.use").enabled)
        image = client.screenshot("editor-new")
        self.assertGreater(image.count(line.rect, RED, 30), 20, "the Empty verdict in red")

        # Nineteen hexes: the standard terrain counts, the desert in the middle.
        cells = [c for c in ring(2) if c != (0, 0)]
        plan = (["terrain.forest"] * 4 + ["terrain.pasture"] * 4 + ["terrain.fields"] * 4 + ["terrain.hills"] * 3
                + ["terrain.mountains"] * 3)
        for key, cell in zip(plan, cells):
            self.tool(client, key)
            self.paint(client, [cell])
        self.tool(client, "terrain.desert")
        self.paint(client, [(0, 0)])
        frame = client.frames(2)
        self.assertEqual(verdict(frame).key, "board.error.InvalidNumber")
        self.assertEqual(token_at(frame, 1, -1), "?")
        self.assertIsNone(token_at(frame, 0, 0), "no token on the desert")

        # Numbers: left clicks step forwards, a right click backwards.
        self.tool(client, "editor.numbers")
        self.paint(client, [(1, -1)])
        self.assertEqual(token_at(client.frame(), 1, -1), "2")
        self.paint(client, [(1, -1)])
        self.assertEqual(token_at(client.frame(), 1, -1), "3")
        self.paint(client, [(1, -1)], button=3)
        self.assertEqual(token_at(client.frame(), 1, -1), "2")
        self.paint(client, [(0, 0)])
        self.assertIsNone(token_at(client.frame(), 0, 0), "numbers do nothing on the desert")

        # Auto numbers: the eighteen standard tokens on the eighteen producing hexes.
        client.click_key("editor.auto_numbers")
        frame = client.frames(2)
        drawn = [int(token_at(frame, q, r)) for q, r in cells]
        numbers = sorted(drawn)
        self.assertEqual(numbers, TOKENS)
        # The same as the assignment with the seed of the frame that drew them first: the fixed clock's
        # milliseconds (the probe's clock has three decimals, so its last digit may be one above).
        clock = None
        with open(client.probe_path, "rb") as stream:
            for line in stream:
                if line.strip():
                    seen = Frame(json.loads(line.decode("utf-8")))
                    if [token_at(seen, q, r) for q, r in cells] == [str(n) for n in drawn]:
                        clock = seen.clock
                        break
        self.assertIsNotNone(clock)
        terrains = {"terrain.forest": 2, "terrain.pasture": 3, "terrain.fields": 4, "terrain.hills": 1,
                    "terrain.mountains": 5}
        hexes = ["%d,%d,%d" % (q, r, terrains[key]) for key, (q, r) in zip(plan, cells)] + ["0,0,0"]
        tool = os.path.join(os.path.dirname(os.environ["PELMORA_CLIENT"]), "pelmora-auto-number")
        expected = []
        for seed in (int(clock * 1000 + 0.5), int(clock * 1000 + 0.5) - 1):
            out = subprocess.run([tool, str(seed)] + hexes, check=True, stdout=subprocess.PIPE, timeout=30)
            expected.append([int(v) for v in out.stdout.split()][:-1])
        self.assertIn(drawn, expected)
        line = verdict(frame)
        self.assertEqual(line.key, "editor.valid")
        self.assertIn("19", line.text)

        # Ports: a coastal side takes a port; a side facing land offers nothing.
        self.tool(client, "editor.ports")
        x, y = side_point(0, -2, 5)
        client.move(x, y)
        client._xdotool(["click", "1"])
        frame = client.frames(2)
        self.assertTrue(any(i.text == "3:1" for i in frame.items), "a 3:1 port")
        client._xdotool(["click", "1"])
        frame = client.frames(2)
        self.assertTrue(any(i.text == "2:1" for i in frame.items), "the brick port")
        self.assertFalse(any(i.text == "3:1" for i in frame.items))
        x, y = side_point(0, 0, 0)
        client.move(x, y)
        client._xdotool(["click", "1"])
        frame = client.frames(2)
        self.assertEqual(sum(1 for i in frame.items if i.text in ("2:1", "3:1")), 1, "no port inside the land")

        # Desert beyond the port: the port faces land. Sea there: valid, 20 hexes and the sea note.
        self.tool(client, "terrain.desert")
        self.paint(client, [(0, -3)])
        self.assertEqual(verdict(client.frames(2)).key, "board.error.PortNotCoastal")
        self.tool(client, "terrain.sea")
        self.paint(client, [(0, -3)])
        frame = client.frames(2)
        line = verdict(frame)
        self.assertEqual(line.text, french("editor.valid").replace("{0}", "20") + " " + french("editor.maremond"))
        self.assertTrue(frame.one(key="editor.use").enabled)
        image = client.screenshot("editor-painted")
        self.assertGreater(image.count(line.rect, LIGHT, 30), 20, "the valid verdict in light ink")

        # Save: one map file; copy: the clipboard holds the marker and the file's bytes.
        client.park()
        client.click_key("editor.save")
        maps = client.data_path("maps")
        files = sorted(os.listdir(maps))
        self.assertEqual(len(files), 1)
        self.assertTrue(files[0].endswith(".pmm"))
        with open(os.path.join(maps, files[0]), "rb") as stream:
            saved = stream.read()
        self.assertEqual(saved[:4], b"PMMP")
        client.click_key("editor.copy")
        shared = self.clipboard(client)
        self.assertEqual(shared, "PELMORA-MAP:" + saved.hex())
        self.assertTrue(verdict(client.frames(2)).text.startswith(french("editor.copied") + " \u00b7 "))

        # New, then paste: the same map again.
        client.click_key("editor.new")
        self.assertEqual(verdict(client.frames(2)).key, "board.error.Empty")
        client.click_key("editor.paste")
        frame = client.frames(2)
        self.assertEqual(verdict(frame).text, line.text)
        self.assertEqual(sorted(int(token_at(frame, q, r)) for q, r in cells), numbers)
        client.click_key("editor.copy")
        self.assertEqual(self.clipboard(client), shared)

        # A damaged share text changes nothing.
        self.set_clipboard(client, "PELMORA-MAP:" + saved.hex()[:-3] + "zz")
        client.click_key("editor.paste")
        frame = client.frames(2)
        self.assertTrue(verdict(frame).text.startswith(french("editor.paste_failed") + " \u00b7 "))
        self.assertEqual(sorted(int(token_at(frame, q, r)) for q, r in cells), numbers)

        # A second file under another name; load starts with the second-newest.
        name = [i for i in frame.items if i.kind == "field" and i.field == 7][0]
        first_name = name.text
        client.click(name)
        for _ in range(len(first_name) + 1):
            client.key("BackSpace")
        client.type_text("Deux")
        client.key("Tab")
        client.click_key("editor.save")
        self.assertEqual(len(os.listdir(maps)), 2)
        client.click_key("editor.load")
        frame = client.frames(2)
        loaded = [i for i in frame.items if i.kind == "field" and i.field == 7][0]
        self.assertTrue(loaded.text.startswith(first_name.rstrip("|")[:3]), loaded.text)

        # Use and back; a local game on the custom board from the menu gets the painted board.
        client.click_key("editor.use")
        client.click_key("menu.back")
        client.wait(lambda f: f.screen == "menu", "the main menu")
        client.click_key("menu.local_game")
        client.wait(lambda f: f.has(key="menu.start"), "the set-up")
        for _ in range(12):
            if client.frame().has(kind="button", key="menu.board_custom"):
                break
            board = [b for b in client.frame().find(kind="button") if b.key.startswith("menu.board_")][0]
            client.click(board)
        self.assertTrue(client.frame().has(kind="button", key="menu.board_custom"))
        client.click_key("menu.start")
        client.wait(lambda f: f.screen == "game", "the game screen")
        path = client.data_path("saves", "local.pms")
        client._wait_until(lambda: os.path.exists(path), "the autosave")
        info = save_info(path)
        self.assertEqual((info["config"]["boardKind"], info["config"]["hexes"], info["config"]["ports"]), (2, 20, 1))

    def test_hex_size_at_another_ui_scale(self):
        # At 130 % the hex size J is in pixels already: token boxes and cells are not scaled twice.
        client = self.start("editor-scale", ui_scale="130")
        frame = client.frame()
        s = frame.scale
        self.assertAlmostEqual(s, 1.3, places=3)
        w, h = 1280 / s - 258, 720 / s - 110
        size = min(h * s / 20, w * s / 22.51666)
        cx, cy = (250 + w / 2) * s, (60 + h / 2) * s
        x, y = cx + size * math.sqrt(3) * 1, cy  # the cell (1, 0)
        client.move(x, y)
        client._xdotool(["click", "1"])
        frame = client.frames(2)
        tokens = [i for i in frame.items if i.kind == "label" and i.text == "?"]
        self.assertEqual(len(tokens), 1)
        tx, ty, tw, th = tokens[0].rect
        self.assertAlmostEqual(tw, 0.8 * size, delta=0.5)
        self.assertAlmostEqual(th, 0.6 * size, delta=0.5)
        self.assertAlmostEqual(tx + tw / 2, x, delta=0.5)
        self.assertAlmostEqual(ty + th / 2, y, delta=0.5)
        # Where the window is narrow for the scale the name field gives way: the five buttons stay inside.
        toolbar = [i for i in frame.items if i.kind == "button" and i.key in (
            "editor.new", "editor.load", "editor.save", "editor.copy", "editor.paste")]
        self.assertEqual(len(toolbar), 5)
        field = [i for i in frame.items if i.kind == "field"]
        self.assertTrue(field)
        self.assertLessEqual(field[0].rect[0] + field[0].rect[2], toolbar[0].rect[0])
        for item in toolbar:
            self.assertLessEqual(item.rect[0] + item.rect[2], 1280, item.key)
        # The palette's help text, set smaller where the panel is short, ends inside the panel.
        palette = [i for i in frame.items if i.kind == "panel" and i.rect[0] < 20]
        help_text = [i for i in frame.items if i.kind == "text" and i.key == "editor.help"]
        self.assertEqual(len(palette), 1)
        self.assertEqual(len(help_text), 1)
        self.assertLessEqual(help_text[0].rect[1] + help_text[0].rect[3], palette[0].rect[1] + palette[0].rect[3])
        image = client.screenshot("editor-scale-130")
        # The painted hex ends 0.84 J right of its centre (0.97 J × cos 30°): at 0.7 J the forest, at 1.0 J
        # the empty neighbour's background (a hex scaled twice would reach 1.09 J).
        background = (150, 196, 222)
        self.assertFalse(image.near(int(x + 0.7 * size), int(y), background, 20), "the hex at 0.7 J")
        self.assertTrue(image.near(int(x + 1.0 * size), int(y), background, 20),
                        "background at 1.0 J: %s" % (image.pixel(int(x + 1.0 * size), int(y)),))


if __name__ == "__main__":
    unittest.main()
