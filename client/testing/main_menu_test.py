"""The main menu under Xvfb, as a new user meets it: its panels and layouts, its colours on screen, the
keyboard, the buttons that lead to other screens, and a local game set up by mouse and started."""

import os
import unittest

from pelmora_ui import Client, DriverError, save_info

BACKGROUND = (150, 196, 222)
GRADIENT_BOTTOM = (64, 132, 194)
GREEN = (58, 130, 90)
RED = (186, 64, 52)
STANDARD = (176, 118, 62)
PANEL = (250, 244, 228)

MAIN_BUTTONS = ["menu.local_game", "menu.saves", "menu.host_game", "menu.join_game", "menu.account"]
SMALL_BUTTONS = ["menu.rules", "menu.settings", "menu.editor", "menu.quit"]
SEAT_KEYS = ["menu.seat_human", "menu.seat_bot_simple", "menu.seat_bot_medium", "menu.seat_bot_hard"]
LABEL_INK = (252, 248, 240)
ELLIPSIS = "\u2026"


def language_texts(language):
    """Every key = text line of the client's language file."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "lang", language + ".lang")
    texts = {}
    with open(path, encoding="utf-8") as stream:
        for line in stream:
            key, equals, text = line.partition("=")
            if equals and not line.lstrip().startswith("#"):
                texts[key.strip()] = text.strip()
    return texts


def rect(item):
    return tuple(round(v, 2) for v in item.rect)


def is_menu(mode):
    return lambda f: f.screen == "menu" and f.mode == mode


def house_stepper(frame, row, sign):
    """The "-" or "+" of the house-rules stepper of the row (0 points, 1 discard limit)."""
    return frame.one(kind="button", text=sign, within=frame.find(kind="stepper")[row])


def value_buttons(frame):
    """The yes/no and ports buttons of the house-rules dialog (its value column, 216 wide), top to bottom."""
    return sorted((b for b in frame.find(kind="button") if b.rect[0] == 664 and b.rect[2] == 216),
                  key=lambda b: b.rect[1])


class MainMenuTest(unittest.TestCase):

    def start(self, name, **options):
        client = Client(name, **options)
        self.addCleanup(client.cleanup)
        return client.start()

    def start_game(self, client):
        """Starts the set-up's game; what its autosave, written on the game screen's first frame, holds."""
        client.click_key("menu.start")
        client.wait(lambda f: f.screen == "game", "the game screen")
        path = client.data_path("saves", "local.pms")
        client.wait_file(path, "the autosave")
        return save_info(path)

    def assertColour(self, image, x, y, colour, what, tolerance=6):
        self.assertTrue(image.near(x, y, colour, tolerance),
                        "%s at (%d, %d) is %s, not %s (%s)" % (what, x, y, image.pixel(x, y), colour, image.path))

    def assertGradient(self, image, height):
        # Above the middle the window is the background; below it the gradient runs to its end colour.
        self.assertColour(image, 5, 5, BACKGROUND, "background")
        self.assertColour(image, 5, height // 2 - 4, BACKGROUND, "background above the middle")
        middle = tuple((a + b) / 2 for a, b in zip(BACKGROUND, GRADIENT_BOTTOM))
        self.assertColour(image, 5, height * 3 // 4, middle, "gradient halfway down", tolerance=8)
        self.assertColour(image, 5, height - 1, GRADIENT_BOTTOM, "gradient at the bottom", tolerance=8)

    def assertLogicalRect(self, frame, item, expected):
        """The item's rectangle in UI units (window pixels divided by the frame's scale)."""
        actual = [v / frame.scale for v in item.rect]
        for a, e in zip(actual, expected):
            self.assertAlmostEqual(a, e, delta=0.2, msg="%r: %s is not %s" % (item, actual, expected))

    def assertSmallRow(self, frame, top):
        """The rules, settings, editor and quit buttons, in that order, share the column's row (UI units
        404..876 of the centred column at x) 40 high with gaps of 6; wider labels get wider buttons."""
        s = frame.scale
        column = (frame.window[0] / s - 520) / 2 + 24
        buttons = [frame.one(key=key, kind="button") for key in SMALL_BUTTONS]
        left = column
        for button in buttons:
            x, y, w, h = (v / s for v in button.rect)
            self.assertAlmostEqual(x, left, delta=0.2, msg="%r starts at %s, not %s" % (button, x, left))
            self.assertAlmostEqual(y, top, delta=0.2, msg=repr(button))
            self.assertAlmostEqual(h, 40, delta=0.2, msg=repr(button))
            left = x + w + 6
        self.assertAlmostEqual(left - 6, column + 472, delta=0.2, msg="the row ends at the column's edge")
        return buttons

    def assertNothingCut(self, frame, texts, what):
        """Every text the frame shows is whole: a keyed text equals its translation (a text with
        placeholders at least has no ellipsis the translation lacks)."""
        self.assertTrue(frame.items, what)
        for item in frame.items:
            translation = texts.get(item.key)
            if translation is not None and "{" not in translation:
                self.assertEqual(item.text, translation, "%s: %r is cut" % (what, item))
            elif item.text.endswith(ELLIPSIS):
                self.assertTrue(translation is not None and translation.endswith(ELLIPSIS),
                                "%s: %r is cut" % (what, item))

    def assertLabelInside(self, image, button):
        """The label's ink lies inside the button, clear of both ends, and about centred: the text's
        width on screen fits the button's."""
        x, y, w, h = (int(round(v)) for v in button.rect)
        columns = [cx for cx in range(x, x + w)
                   if any(image.near(cx, cy, LABEL_INK, tolerance=60) for cy in range(y + h // 4, y + h - h // 4))]
        self.assertTrue(columns, "no label ink in %r (%s)" % (button, image.path))
        left, right = columns[0] - x, x + w - 1 - columns[-1]
        self.assertGreaterEqual(min(left, right), 4, "%r: label ink %d and %d px from the ends (%s)"
                                % (button, left, right, image.path))
        self.assertLessEqual(abs(left - right), 3, "%r: label not centred (%s)" % (button, image.path))

    def assertButtonColour(self, image, item, colour):
        x, y, w, h = item.rect
        # Left of the centred label, clear of the rounded corners.
        self.assertColour(image, x + 12, y + h / 2, colour, "button %s" % item.key)

    def test_main_panel_layout_colours_and_tooltip(self):
        client = self.start("menu")
        frame = client.wait(is_menu(0), "the main panel")
        self.assertEqual(frame.window, (1280, 720))
        self.assertEqual(frame.scale, 1.0)
        title = frame.one(kind="label", text="Pelmora")
        self.assertEqual((title.key, rect(title)), ("", (0, 30, 1280, 80)))
        self.assertEqual(rect(frame.one(key="menu.subtitle")), (0, 102, 1280, 30))
        version = frame.one(text=os.environ["PELMORA_VERSION"])
        self.assertEqual((version.key, rect(version)), ("", (10, 690, 200, 24)))
        # Without a stored room and seat token there is no resume button and the panel is 456 high.
        self.assertEqual(rect(frame.find(kind="panel")[0]), (380, 150, 520, 456))
        self.assertFalse(frame.has(key="menu.resume"))
        self.assertEqual(rect(frame.one(key="menu.your_name")), (404, 162, 472, 28))
        name = frame.one(kind="field")
        self.assertEqual((name.field, name.key, name.focus, rect(name)),
                         (1, "menu.name_placeholder", False, (404, 192, 472, 42)))
        buttons = frame.find(kind="button")
        self.assertEqual([b.key for b in buttons], MAIN_BUTTONS + SMALL_BUTTONS)
        for k, button in enumerate(buttons[:5]):
            self.assertEqual(rect(button), (404, 256 + 58 * k, 472, 48))
        self.assertSmallRow(frame, 550)
        self.assertTrue(all(b.enabled for b in buttons))

        client.park()
        image = client.screenshot("menu_1280x720")
        self.assertGradient(image, 720)
        by_key = {b.key: b for b in buttons}
        self.assertButtonColour(image, by_key["menu.host_game"], GREEN)
        self.assertButtonColour(image, by_key["menu.join_game"], GREEN)
        self.assertButtonColour(image, by_key["menu.local_game"], STANDARD)
        self.assertButtonColour(image, by_key["menu.quit"], RED)
        self.assertColour(image, 390, 420, PANEL, "panel", tolerance=10)
        # The title and version are light ink on the background.
        self.assertGreater(image.count(title.rect, (252, 248, 240), tolerance=10), 500)

        client.move(*by_key["menu.editor"].centre)
        tip = client.wait(lambda f: f.has(kind="tooltip"), "the editor's tooltip").one(kind="tooltip")
        self.assertEqual(tip.key, "menu.editor.tip")

    def test_resume_button_and_the_compact_layout(self):
        settings = {"last_room_code": "ABCDEF", "last_seat_token": "0123456789abcdef0123456789abcdef",
                    "last_host_address": "127.0.0.1:9"}
        client = self.start("compact", width=1280, height=600, settings=settings)
        client.wait(is_menu(0), "the main panel")
        # The screen is 600 high: the window is made to fit it first. At 100 % the UI scale is then
        # 600 / 720 and the logical window 1536 × 720, too high for the compact column.
        frame = client.resize(1280, 600)
        self.assertAlmostEqual(frame.scale, 600 / 720, places=3)
        resume = frame.one(key="menu.resume")
        self.assertIn("ABCDEF", resume.text)
        self.assertLogicalRect(frame, resume, (532, 546, 472, 48))
        # One more big button: the panel is 58 higher and the small row one pitch lower.
        self.assertLogicalRect(frame, frame.find(kind="panel")[0], (508, 150, 520, 514))
        self.assertSmallRow(frame, 608)
        self.assertTrue(frame.has(key="menu.subtitle"))

        # A user who sets the interface to 120 % in a 1280 × 600 window gets the compact column.
        client.click_key("menu.settings")
        frame = client.wait(is_menu(4), "the settings dialog")
        scale = frame.one(kind="stepper", text="100")
        client.click(frame.one(kind="button", text="+", within=scale))
        frame = client.wait(lambda f: f.has(kind="stepper", text="110"), "ui scale 110")
        client.click(frame.one(kind="button", text="+", within=frame.one(kind="stepper", text="110")))
        client.wait(lambda f: f.has(kind="stepper", text="120"), "ui scale 120")
        client.click_key("settings.close")
        client.wait(is_menu(0), "the main panel again")
        self.assertEqual(client.read_settings()["ui_scale"], "120")
        frame = client.wait(lambda f: f.window == (1280, 600) and f.scale == 1.0, "scale 1 at 1280 x 600")

        self.assertFalse(frame.has(key="menu.subtitle"))
        self.assertEqual(rect(frame.one(kind="label", text="Pelmora")), (0, 6, 1280, 50))
        self.assertEqual(rect(frame.find(kind="panel")[0]), (380, 62, 520, 446))
        keys = [b.key for b in frame.find(kind="button")]
        self.assertEqual(keys, MAIN_BUTTONS + ["menu.resume"] + SMALL_BUTTONS)
        for k, key in enumerate(MAIN_BUTTONS + ["menu.resume"]):
            self.assertEqual(rect(frame.one(key=key)), (404, 160 + 48 * k, 472, 40))
        self.assertEqual(frame.one(key="menu.rules").rect[1], 62 + 98 + 6 * 48 + 4)
        self.assertEqual(rect(frame.one(text=os.environ["PELMORA_VERSION"])), (10, 570, 200, 24))

        client.park()
        image = client.screenshot("menu_compact_1280x600")
        self.assertEqual((image.width, image.height), (1280, 600))
        self.assertGradient(image, 600)
        self.assertButtonColour(image, frame.one(key="menu.resume"), GREEN)
        self.assertButtonColour(image, frame.one(key="menu.quit"), RED)

        # The set-up in the compact layout: rows 34 apart and 28 high whatever the player count.
        client.click_key("menu.local_game")
        frame = client.wait(is_menu(1), "the set-up")
        seats = frame.find(kind="button", key="menu.seat_human") + frame.find(kind="button", key="menu.seat_bot_medium")
        self.assertEqual(sorted(rect(s) for s in seats), [(676, 166 + 34 * i, 200, 28) for i in range(4)])
        client.click_key("menu.back")
        client.wait(is_menu(0), "the main panel")

        # Resuming joins the stored room at the stored address (a closed port here) and opens the lobby.
        client.click_key("menu.resume")
        client.wait(lambda f: f.screen == "lobby", "the lobby")

    def test_every_label_is_whole_in_both_languages_and_layouts(self):
        # The longest texts of the menu: the resume button shown, both languages, 1280 x 720, the same
        # window 600 high (the UI scaled down) and 600 high at 120 % (the compact column).
        stored = {"last_room_code": "ABCDEF", "last_seat_token": "0123456789abcdef0123456789abcdef",
                  "last_host_address": "127.0.0.1:9"}
        for language in ("fr", "en"):
            texts = language_texts(language)
            for height, ui_scale, row in ((720, "100", 608), (600, "100", 608), (600, "120", 452)):
                what = "%s at 1280x%d, %s %%" % (language, height, ui_scale)
                with self.subTest(what):
                    settings = dict(stored, language=language, ui_scale=ui_scale)
                    client = self.start("labels-%s-%d-%s" % (language, height, ui_scale), height=height,
                                        settings=settings)
                    client.wait(is_menu(0), "the main panel")
                    if height != 720:
                        client.resize(1280, height)
                    client.park()
                    frame = client.frames(2)
                    self.assertEqual(frame.window, (1280, height))
                    buttons = self.assertSmallRow(frame, row)
                    self.assertNothingCut(frame, texts, what + ", main panel")
                    image = client.screenshot("menu_labels_%s_1280x%d_%s" % (language, height, ui_scale))
                    for button in buttons:
                        self.assertLabelInside(image, button)
                    client.click_key("menu.local_game")
                    client.wait(is_menu(1), "the set-up")
                    client.park()
                    self.assertNothingCut(client.frames(2), texts, what + ", set-up")
                    client.cleanup()

    def test_keyboard_name_field_and_the_other_screens(self):
        client = self.start("keys")
        client.wait(is_menu(0), "the main panel")
        # Escape on the main panel does nothing.
        client.key("Escape")
        self.assertEqual((client.frames(3).screen, client.frame().mode), ("menu", 0))

        # The name field takes the focus, keeps 40 bytes at most and writes the setting as it changes.
        client.click(client.frame().one(kind="field"))
        client.wait(lambda f: f.one(kind="field").focus, "the name field's focus")
        client.type_text("Zoe Martin")
        frame = client.wait(lambda f: f.one(kind="field").text == "Zoe Martin", "the typed name")
        self.assertEqual(frame.one(kind="field").key, "")
        self.assertEqual(client.read_settings()["player_name"], "Zoe Martin")
        client.type_text("x" * 35)
        frame = client.wait(lambda f: len(f.one(kind="field").text) == 40, "the name at 40 bytes")
        client.frames(3)
        self.assertEqual(client.frame().one(kind="field").text, "Zoe Martin" + "x" * 30)
        self.assertEqual(client.read_settings()["player_name"], "Zoe Martin" + "x" * 30)
        # Escape while the name is being edited leaves the menu where it is.
        client.key("Escape")
        self.assertEqual(client.frames(3).mode, 0)

        # Rules, settings and the set-up go back to the main panel with Escape or their own buttons.
        for key, mode in (("menu.rules", 3), ("menu.settings", 4), ("menu.local_game", 1)):
            client.click_key(key)
            client.wait(is_menu(mode), "mode %d" % mode)
            client.key("Escape")
            client.wait(is_menu(0), "the main panel after Escape in mode %d" % mode)
        client.click_key("menu.settings")
        client.wait(is_menu(4), "the settings")
        client.click_key("settings.close")
        client.wait(is_menu(0), "the main panel after closing the settings")
        client.click_key("menu.saves")
        client.wait(is_menu(2), "the saves page")
        client.key("Escape")
        client.wait(is_menu(0), "the main panel after the saves page")

        # The set-up keeps its choices while other screens are shown.
        client.click_key("menu.local_game")
        frame = client.wait(is_menu(1), "the set-up")
        client.click(frame.one(kind="button", text="-", within=frame.one(kind="stepper")))
        client.wait(lambda f: f.one(kind="stepper").text == "3", "three players")
        client.click_key("menu.back")
        for key, screen in (("menu.join_game", "join"), ("menu.account", "account"), ("menu.editor", "editor")):
            client.click_key(key)
            client.wait(lambda f: f.screen == screen, "the %s screen" % screen)
            client.click_key("menu.back")
            client.wait(is_menu(0), "the main panel back from %s" % screen)
        client.click_key("menu.local_game")
        frame = client.wait(is_menu(1), "the set-up again")
        self.assertEqual(frame.one(kind="stepper").text, "3")
        self.assertEqual(len(frame.find(kind="marker")), 3)
        client.click_key("menu.back")

        client.wait(is_menu(0), "the main panel")
        client.click_key("menu.quit", ends=True)
        self.assertEqual(client.wait_exit(), 0)

    def test_local_game_set_up_by_mouse_starts_with_that_configuration(self):
        client = self.start("local")
        client.wait(is_menu(0), "the main panel")
        client.click_key("menu.local_game")
        frame = client.wait(is_menu(1), "the set-up")
        self.assertEqual(rect(frame.find(kind="panel")[0]), (380, 150, 520, 474))
        self.assertEqual([b.key for b in frame.find(kind="button") if b.key.startswith("menu.seat")],
                         ["menu.seat_human"] + ["menu.seat_bot_medium"] * 3)
        self.assertEqual([rect(m) for m in frame.find(kind="marker")], [(409, 270 + 44 * i, 22, 22) for i in range(4)])
        self.assertFalse(frame.has(key="menu.extension_notice"))
        client.park()
        image = client.screenshot("setup_4_players")
        self.assertGradient(image, 720)
        self.assertButtonColour(image, frame.one(key="menu.start"), GREEN)
        self.assertColour(image, 420, 281, (204, 52, 44), "the first seat's marker")

        def stepper_button(sign):
            frame = client.frame()
            return frame.one(kind="button", text=sign, within=frame.find(kind="stepper")[0])

        def players(n):
            return client.wait(lambda f: f.find(kind="stepper")[0].text == str(n), "%d players" % n)

        client.click(stepper_button("+"))
        players(5)
        client.click(stepper_button("+"))
        frame = players(6)
        self.assertFalse(stepper_button("+").enabled)
        # Five or six players: rows 38 apart and 32 high, and the notice under the board row.
        self.assertEqual([rect(m) for m in frame.find(kind="marker")], [(409, 267 + 38 * i, 22, 22) for i in range(6)])
        notice = frame.one(key="menu.extension_notice")
        self.assertEqual(rect(notice), (404, 496 + 42, 472, 24))
        client.park()
        image = client.screenshot("setup_6_players")
        self.assertGreater(image.count(notice.rect, GREEN, tolerance=60), 30)
        self.assertColour(image, 420, 278 + 38 * 5, (120, 72, 40), "the sixth seat's marker")

        # Seat kinds: the first seat goes round the whole cycle, the others stop on their choice.
        def seat_button(i):
            return [b for b in client.frame().find(kind="button") if b.key.startswith("menu.seat")][i]

        for expected in ["menu.seat_bot_simple", "menu.seat_bot_medium", "menu.seat_bot_hard", "menu.seat_human"]:
            client.click(seat_button(0))
            client.wait(lambda f: seat_button(0).key == expected, "seat 1 showing %s" % expected)
        wanted = {1: "menu.seat_bot_hard", 2: "menu.seat_human", 3: "menu.seat_bot_simple"}
        for seat, key in wanted.items():
            while seat_button(seat).key != key:
                client.click(seat_button(seat))
                client.frames(2)

        # The board choice goes round its cycle; the sea maps bring six players down to four.
        labels = []
        expected_cycle = ["menu.board_beginner", "menu.board_kd_random", "menu.board_kd_beginner",
                          "menu.board_sea_tol_vane", "menu.board_sea_bris_quel", "menu.board_sea_archipelago",
                          "menu.board_random", "menu.board_beginner", "menu.board_kd_random"]
        for expected in expected_cycle:
            board = client.frame().find(kind="button", key=labels[-1] if labels else "menu.board_random")[0]
            client.click(board)
            client.wait(lambda f: f.has(kind="button", key=expected), "the board %s" % expected)
            labels.append(expected)
            if expected == "menu.board_sea_tol_vane":
                players(4)
                self.assertFalse(stepper_button("+").enabled)
        # Back on a land board the count stays at four until the user raises it.
        self.assertTrue(stepper_button("+").enabled)
        client.click(stepper_button("+"))
        players(5)

        # The variants: ticks show on the boxes; the event cards do not stay ticked with keldar rules.
        for key in ("menu.friendly_robber", "menu.event_cards", "menu.harbormaster"):
            client.click(client.frame().one(kind="checkbox", key=key))
        client.park()
        image = client.screenshot("setup_variants")
        for key, ticked in (("menu.friendly_robber", True), ("menu.event_cards", False), ("menu.harbormaster", True)):
            box = client.frame().one(kind="checkbox", key=key)
            x, y, w, h = box.rect
            # The box's upper-left quarter, clear of the tick's strokes.
            self.assertEqual(image.near(x + 5, y + h / 2 - 6, GREEN, 10), ticked, key)

        # House rules at their bounds.
        client.click_key("menu.house_rules")
        frame = client.wait(is_menu(5), "the house rules")
        self.assertEqual(rect(frame.find(kind="panel")[0]), (380, 150, 520, 290))
        steppers = frame.find(kind="stepper")
        self.assertEqual([s.text for s in steppers], ["13", "7"])  # the keldar board's target

        while house_stepper(client.frame(), 0, "+").enabled:
            client.click(house_stepper(client.frame(), 0, "+"))
        self.assertEqual(client.frames(2).find(kind="stepper")[0].text, "30")
        while house_stepper(client.frame(), 1, "-").enabled:
            client.click(house_stepper(client.frame(), 1, "-"))
        self.assertEqual(client.frames(2).find(kind="stepper")[1].text, "4")

        def house_button(row):
            buttons = value_buttons(client.frame())
            self.assertEqual(buttons[row - 2].rect[1], 150 + 52 + 46 * row)
            return buttons[row - 2]

        self.assertEqual(house_button(2).key, "lobby.no")
        client.click(house_button(2))
        client.wait(lambda f: house_button(2).key == "lobby.yes", "balanced dice on")
        client.click(house_button(3))
        client.wait(lambda f: house_button(3).key == "lobby.yes", "no early seven on")
        for expected in ("house.ports_shuffled", "house.ports_none", "house.ports_standard", "house.ports_shuffled"):
            client.click(house_button(4))
            client.wait(lambda f: house_button(4).key == expected, "ports %s" % expected)
        client.park()
        image = client.screenshot("house_rules")
        self.assertButtonColour(image, house_button(2), GREEN)
        self.assertButtonColour(image, house_button(4), STANDARD)

        client.click_key("menu.back")
        client.wait(is_menu(1), "the set-up again")
        # The autosave of the game that started holds the configuration and the seats chosen.
        info = self.start_game(client)
        self.assertEqual(info["kind"], 0)
        self.assertEqual(info["config"], {
            "players": 5, "victoryPoints": 30, "discardLimit": 4, "boardKind": 0, "hexes": 0, "ports": 0,
            "keldar": 1, "friendlyRobber": 1, "eventCards": 0, "harborMaster": 1, "balancedDice": 1,
            "noEarlySeven": 1, "portsMode": 1})
        self.assertEqual([(s["kind"], s["botLevel"]) for s in info["seats"]],
                         [(1, 0), (2, 2), (1, 0), (2, 0), (2, 1)])
        names = [s["name"] for s in info["seats"]]
        self.assertEqual(names[0], "Joueur 1")
        self.assertTrue(names[1].startswith("Joueur 2 ") and len(names[1]) > len("Joueur 2 "), names[1])
        self.assertEqual(names[2], "Joueur 3")

    def test_house_rules_lower_bounds_and_the_event_card_variant(self):
        client = self.start("house")
        client.wait(is_menu(0), "the main panel")
        client.click_key("menu.local_game")
        client.wait(is_menu(1), "the set-up")
        client.click_key("menu.house_rules")
        client.wait(is_menu(5), "the house rules")

        while house_stepper(client.frame(), 0, "-").enabled:
            client.click(house_stepper(client.frame(), 0, "-"))
        while house_stepper(client.frame(), 1, "+").enabled:
            client.click(house_stepper(client.frame(), 1, "+"))
        frame = client.frames(2)
        self.assertEqual([s.text for s in frame.find(kind="stepper")], ["3", "20"])
        client.click(value_buttons(frame)[0])
        client.wait(lambda f: value_buttons(f)[0].key == "lobby.yes", "balanced dice on")

        # Event cards ticked afterwards: balanced dice go off with them, in the set-up and in the dialog.
        client.click_key("menu.back")
        client.wait(is_menu(1), "the set-up")
        client.click(client.frame().one(kind="checkbox", key="menu.event_cards"))
        client.click_key("menu.house_rules")
        frame = client.wait(is_menu(5), "the house rules again")
        balanced = value_buttons(frame)[0]
        self.assertEqual((balanced.key, balanced.enabled), ("lobby.no", False))
        with self.assertRaises(DriverError):
            client.click(balanced)
        # A click on it anyway changes nothing.
        client.click_at(*balanced.centre)
        self.assertEqual(value_buttons(client.frames(2))[0].key, "lobby.no")
        client.key("Escape")
        client.wait(is_menu(0), "the main panel after Escape")
        client.click_key("menu.local_game")
        client.wait(is_menu(1), "the set-up")
        info = self.start_game(client)
        config = info["config"]
        self.assertEqual((config["players"], config["victoryPoints"], config["discardLimit"], config["eventCards"],
                          config["balancedDice"]), (4, 3, 20, 1, 0))
        self.assertEqual([s["kind"] for s in info["seats"]], [1, 2, 2, 2])


if __name__ == "__main__":
    unittest.main()
