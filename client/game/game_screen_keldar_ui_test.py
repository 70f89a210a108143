"""The keldar controls of the game screen under Xvfb, in the real client: the barbarian track of a
demonstration game of bots before and after the first roll, its cells counted by pixel probes against
the position it names, its tooltip lines after the event die and after the first attack; and, where the
saves page can resume a file, the situation fixtures resumed by mouse with the expected dialog."""

import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testing"))

from pelmora_ui import Client  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
RED = (186, 64, 52)
EMPTY = (230, 220, 200)
W, H = 1280, 720

DEMO = ["--demo", "--kd", "--seed", "11", "--bot-delay", "0.02", "--players", "4"]


def english():
    table = {}
    with open(os.path.join(HERE, "..", "assets", "lang", "en.lang"), encoding="utf-8") as stream:
        for line in stream:
            line = line.rstrip("\n")
            if not line or line.startswith("#") or " = " not in line:
                continue
            key, value = line.split(" = ", 1)
            table[key.strip()] = value
    return table


def numbers(text):
    return [int(n) for n in re.findall(r"\d+", text)]


def dice_sum(frame):
    found = frame.find(key="#dice-sum")
    return int(found[0].text) if found else None


class KeldarScreenTest(unittest.TestCase):

    def setUp(self):
        self.text = english()

    def start(self, name, args, prepare=None):
        client = Client(name, args=args)
        self.addCleanup(client.cleanup)
        folder = os.path.join(client.config_dir, "pelmora")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "settings.ini"), "w") as stream:
            stream.write("language = en\n")
        if prepare:
            prepare(client)
        return client.start()

    def track_top(self, frame):
        return frame.one(key="hud.barbarians").rect[1] / frame.scale - 4

    def filled_cells(self, image, frame):
        """Cells of the track whose middle is the filled red, by pixel probes."""
        s = frame.scale
        top = self.track_top(frame)
        filled = 0
        for j in range(7):
            x = (W / s - 200 + 26 * j + 4) * s
            y = (top + 30) * s
            red = image.count((x, y, 14 * s, 6 * s), RED, 20)
            empty = image.count((x, y, 14 * s, 6 * s), EMPTY, 20)
            self.assertTrue(red > 30 or empty > 30, "cell %d is neither red nor empty (%s)" % (j, image.path))
            filled += 1 if red > empty else 0
        return filled

    def tooltip(self, client, frame):
        """The track's tooltip and the frame it was read in: the pointer over the track panel."""
        s = frame.scale
        client.move((W / s - 108) * s, (self.track_top(frame) + 52) * s)
        frame = client.wait(lambda f: f.has(kind="tooltip"), "the track's tooltip", 30)
        text = frame.find(kind="tooltip")[0].text
        client.park()
        return text, frame

    def test_barbarian_track_through_the_first_attack(self):
        client = self.start("keldar-track", DEMO)
        frame = client.wait(lambda f: f.screen == "game" and f.has(key="hud.barbarians"), "the track", 120)
        if dice_sum(frame) is None:
            self.assertEqual(self.track_top(frame), 8)
            image = client.screenshot("keldar-track-before-roll")
            # The dice may have begun to roll meanwhile (the track moves down with them, before a sum shows).
            if image.shows(lambda f: self.track_top(f) == 8):
                self.assertEqual(self.filled_cells(image, image.frames[-1]), 0)
        frame = client.wait(lambda f: dice_sum(f) is not None, "the first roll", 120)
        self.assertEqual(self.track_top(frame), 132)
        client.screenshot("keldar-track-after-roll")

        robber_line = self.text["tip.robber_inactive"]
        ship_line = self.text["tip.event_ship"]
        gate = re.escape(self.text["tip.event_gate"]).replace(re.escape("{0}"), "(.+)")
        tracks = {self.text["track.trade"], self.text["track.politics"], self.text["track.science"]}
        # Follow the ship: the red cells always count the named position; the tooltip names the last
        # face of the event die, and the robber line lasts until the first attack.
        seen_positions = set()
        previous = 0
        attacked = False
        # Bounded by the ship's progress: it has to move on within a few minutes of the bots' play (on a
        # busy machine the frames and the bots slow down, and the whole voyage with them).
        moved_at = time.monotonic()
        while time.monotonic() - moved_at < 300:
            frame = client.frames(3)
            label = frame.find(key="hud.barbarians")
            if not label or frame.has(key="gameover.title"):
                break
            position, steps = numbers(label[0].text)[:2]
            if position != previous:
                moved_at = time.monotonic()
            self.assertEqual(steps, 7)
            self.assertLess(position, 7)
            if position < previous:
                # The ship went back: the attack came, and the robber is free from now on.
                tip, _ = self.tooltip(client, frame)
                self.assertNotIn(robber_line, tip)
                client.screenshot("keldar-track-after-attack")
                attacked = True
                break
            previous = position
            if position in seen_positions:
                continue
            seen_positions.add(position)
            image = client.screenshot("keldar-track-%d" % position)
            frame = image.frames[-1]
            top = self.track_top(frame)
            if not image.shows(lambda f: f.has(key="hud.barbarians") and self.track_top(f) == top and
                               numbers(f.one(key="hud.barbarians").text)[0] == position):
                seen_positions.discard(position)
                continue  # the ship or the track moved while the picture was taken: again
            self.assertEqual(self.filled_cells(image, frame), position)
            # The bots keep playing while the pointer moves: compare with the strength line of the frame
            # that showed the tooltip, not of the frame before it.
            tip, shown = self.tooltip(client, frame)
            if numbers(shown.one(key="hud.barbarians").text)[0] != position:
                continue  # the ship moved while the pointer went there
            tip = tip.split("\n")
            self.assertEqual(numbers(tip[0])[:2], numbers(shown.one(key="hud.barbarians_strength").text)[:2])
            if position > 0:
                gate_face = re.fullmatch(gate, tip[1])
                self.assertTrue(tip[1] == ship_line or (gate_face and gate_face.group(1) in tracks), tip)
                self.assertEqual(tip[-1], robber_line)
        self.assertGreaterEqual(len(seen_positions), 2, seen_positions)
        self.assertTrue(attacked, "no attack seen; positions %s" % sorted(seen_positions))


def fixtures_program():
    client = os.environ.get("PELMORA_CLIENT", "")
    return os.path.join(os.path.dirname(client), "pelmora-keldar-fixtures")


class KeldarFixtureTest(unittest.TestCase):
    """A situation fixture resumed from the saves page by mouse."""

    def resume(self, name):
        client = Client("keldar-" + name)
        self.addCleanup(client.cleanup)
        folder = os.path.join(client.config_dir, "pelmora")
        os.makedirs(os.path.join(folder, "saves"), exist_ok=True)
        with open(os.path.join(folder, "settings.ini"), "w") as stream:
            stream.write("language = en\n")
        subprocess.run([fixtures_program(), os.path.join(folder, "saves"), name], check=True,
                       stdout=subprocess.DEVNULL)
        client.start()
        client.click_key("menu.saves")
        frame = client.wait(lambda f: f.screen == "menu" and f.mode == 2, "the saves page")
        if not frame.has(key="saves.resume"):
            self.skipTest("this client's saves page resumes no file")
        client.click_key("saves.resume")
        client.wait(lambda f: f.screen == "game", "the resumed game", 60)
        return client

    def test_defender_reward_with_an_empty_deck(self):
        client = self.resume("reward-empty-deck")
        frame = client.wait(lambda f: f.has(key="dialog.deck.title"), "the progress-deck dialog", 60)
        buttons = [frame.one(key=k) for k in ("track.trade", "track.politics", "track.science")]
        self.assertEqual(sorted(b.enabled for b in buttons), [False, True, True])
        client.screenshot("keldar-dialog-14")
        client.key("Escape")
        self.assertTrue(client.frames(3).has(key="dialog.deck.title"))
        client.click(next(b for b in buttons if b.enabled))
        client.wait(lambda f: not f.has(key="dialog.deck.title"), "the choice made", 60)

    def test_harbour_with_six_players(self):
        client = self.resume("harbor-six")
        frame = client.wait(lambda f: f.has(key="dialog.harbor.title"), "the harbour dialog", 60)
        self.assertEqual(len(frame.find(key="#harbor-seat")), 5)
        client.screenshot("keldar-dialog-17")
        client.click_key("dialog.harbor.done")
        client.wait(lambda f: not f.has(key="dialog.harbor.title"), "the exchanges ended", 60)

    # ---- helpers of the card routes ----

    def english(self):
        if not hasattr(self, "_text"):
            self._text = english()
        return self._text

    def status(self, frame):
        found = frame.find(key="#status")
        return found[0].text if found else ""

    def status_is(self, key, *args):
        pattern = re.escape(self.english()[key])
        for n in range(4):
            pattern = pattern.replace(re.escape("{%d}" % n), re.escape(args[n]) if n < len(args) else ".+")
        return lambda f: re.fullmatch(pattern, self.status(f)) is not None

    def dialog_panel(self, frame):
        return frame.find(kind="panel")[-1]

    def open_hand(self, client):
        client.click_key("action.progress", kind="label")
        return client.wait(lambda f: f.has(key="dialog.progress.title") or f.has(key="dialog.progress.too_many"),
                           "the progress hand", 30)

    def play_card(self, client, card_key):
        """From the hand, the play button of the card's row."""
        frame = self.open_hand(client)
        name = self.english()[card_key]
        row = next(i for i in frame.find(key="#progress-held") if i.text.startswith(name + " \u00d7"))
        top = row.rect[1]
        play = next(b for b in frame.find(key="dialog.play") if top - 2 <= b.rect[1] <= top + 40)
        self.assertTrue(play.enabled, frame.summary())
        client.click(play)
        return client.frames(3)

    def fill_picker(self, client, frame, first=0):
        """Clicks the cards of dialog 16 one after the other (from the first-th) until the count line says
        enough."""
        panel = self.dialog_panel(frame)
        for card in [i for i in frame.find(kind="selectable") if panel.contains(i)][first:]:
            chosen, wanted = numbers(client.frame().one(key="dialog.discard.count").text)[:2]
            if chosen >= wanted:
                break
            for _ in range(wanted - chosen):
                client.click(card)
        frame = client.frames(2)
        chosen, wanted = numbers(frame.one(key="dialog.discard.count").text)[:2]
        self.assertEqual(chosen, wanted, frame.summary())
        return frame

    # ---- card routes ----

    def test_spy_steals_through_the_choice_and_pick_dialogs(self):
        client = self.resume("card-spy")
        frame = self.play_card(client, "progress.spy")
        client.wait(lambda f: f.has(key="#progress-choice"), "the spy's targets", 30)
        client.screenshot("keldar-dialog-13-spy")
        frame = client.frame()
        targets = frame.find(key="#progress-choice")
        self.assertTrue(targets and all(t.text.startswith("Bot ") for t in targets), frame.summary())
        client.click(targets[0])
        frame = client.wait(lambda f: f.has(key="dialog.spy.title"), "the spied cards", 30)
        client.screenshot("keldar-dialog-15")
        self.assertTrue(self.status_is("status.peek", "Player", targets[0].text)(frame), self.status(frame))
        panel = self.dialog_panel(frame)
        cards = [b for b in frame.find(kind="button") if panel.contains(b)]
        self.assertGreater(len(cards), 0)
        client.key("Escape")
        self.assertTrue(client.frames(3).has(key="dialog.spy.title"))
        client.click(cards[0])
        client.wait(self.status_is("status.main", "Player"), "the main phase again", 30)
        self.assertFalse(client.frames(2).has(key="dialog.spy.title"))

    def test_master_merchant_takes_at_most_two_cards(self):
        client = self.resume("card-master_merchant")
        self.play_card(client, "progress.master_merchant")
        frame = client.wait(lambda f: f.has(key="#progress-choice"), "the merchant's targets", 30)
        client.click(frame.find(key="#progress-choice")[0])
        frame = client.wait(lambda f: f.has(key="dialog.take.title"), "the peeked hand", 30)
        owed = numbers(frame.one(key="dialog.discard.count").text)[1]
        self.assertIn(owed, (1, 2))
        self.assertFalse(frame.one(key="dialog.confirm").enabled)
        frame = self.fill_picker(client, frame)
        client.screenshot("keldar-dialog-16-take")
        self.assertTrue(frame.one(key="dialog.confirm").enabled)
        client.click_key("dialog.confirm")
        client.wait(self.status_is("status.main", "Player"), "the main phase again", 30)

    def test_event_card_game_gives_five_kinds_of_cards(self):
        client = self.resume("event-give-cards")
        frame = client.wait(lambda f: f.has(key="dialog.give.title"), "the cards owed", 60)
        panel = self.dialog_panel(frame)
        self.assertEqual(len([i for i in frame.find(kind="selectable") if panel.contains(i)]), 5)
        client.key("Escape")
        self.assertTrue(client.frames(3).has(key="dialog.give.title"))
        frame = self.fill_picker(client, frame)
        client.screenshot("keldar-dialog-16-give")
        client.click_key("dialog.confirm")
        client.wait(lambda f: not f.has(key="dialog.give.title"), "the cards given", 30)

    def test_alchemist_chooses_the_dice(self):
        client = self.resume("card-alchemist")
        self.play_card(client, "progress.alchemist")
        frame = client.wait(lambda f: len(f.find(kind="stepper")) == 2, "the alchemist's dice", 30)
        self.assertEqual(len(frame.find(key="dialog.play")), 1)
        client.screenshot("keldar-dialog-13-alchemist")
        client.click_key("dialog.play")
        client.wait(lambda f: not self.status_is("status.pre_roll", "Player")(f), "the roll made", 30)
        self.assertEqual(client.frames(2).find(kind="stepper"), [])

    def test_warlord_is_played_at_once(self):
        client = self.resume("card-warlord")
        self.play_card(client, "progress.warlord")
        played = re.escape(self.english()["log.progress_played"]).replace(re.escape("{0}"), "Player").replace(
            re.escape("{1}"), re.escape(self.english()["progress.warlord"]))
        frame = client.wait(lambda f: any(re.fullmatch(played, i.text) for i in f.items), "the card played", 30)
        self.assertFalse(frame.has(key="dialog.progress.title") or frame.has(key="dialog.progress.too_many"))
        self.assertTrue(self.status_is("status.main", "Player")(frame))

    def test_five_progress_cards_ask_for_a_discard(self):
        client = self.resume("five-progress")
        frame = self.open_hand(client)
        self.assertTrue(frame.has(key="dialog.progress.too_many"), frame.summary())
        rows = frame.find(key="#progress-held")
        self.assertEqual(len(frame.find(key="dialog.discard_card")), len(rows))
        client.screenshot("keldar-dialog-12-too-many")
        client.click(frame.find(key="dialog.discard_card")[0])
        client.frames(3)
        client.click_key("dialog.close")
        client.wait(lambda f: not f.has(key="dialog.close"), "the hand closed", 30)

    def test_improvement_hands_over_to_the_metropolis_pick(self):
        client = self.resume("metropolis-only")
        client.click_key("action.improve", kind="label")
        frame = client.wait(lambda f: f.has(key="dialog.improve.title"), "the improvement dialog", 30)
        self.assertEqual(len(frame.find(key="dialog.improve.level")), 3)
        client.screenshot("keldar-dialog-11")
        enabled = [b for b in frame.find(key="dialog.improve.do") if b.enabled]
        self.assertTrue(enabled, frame.summary())
        client.click(enabled[0])
        frame = client.wait(lambda f: not f.has(key="dialog.improve.title"), "the metropolis pick", 30)
        self.assertTrue(self.status_is("status.main", "Player")(frame))

    def test_fleet_lists_the_resources_in_their_colours_four_a_row(self):
        client = self.resume("card-fleet")
        self.play_card(client, "progress.fleet")
        frame = client.wait(lambda f: f.has(key="#progress-choice"), "the fleet's resources", 30)
        choices = frame.find(key="#progress-choice")
        names = [self.english()["resource." + r] for r in
                 ("brick", "lumber", "wool", "grain", "ore", "paper", "cloth", "coin")]
        self.assertEqual([c.text for c in choices], names)
        rows = sorted({round(c.rect[1]) for c in choices})
        self.assertEqual(len(rows), 2)
        self.assertEqual(rows[1] - rows[0], round(50 * frame.scale))
        self.assertEqual(len([c for c in choices if round(c.rect[1]) == rows[0]]), 4)
        image = client.screenshot("keldar-dialog-13-fleet")
        colours = [(178, 76, 48), (46, 112, 54), (150, 202, 92), (232, 192, 64), (122, 128, 144),
                   (120, 150, 196), (196, 160, 70), (92, 96, 170)]
        for choice, colour in zip(choices, colours):
            x, y, w, h = choice.rect
            self.assertGreater(image.count((x + 4, y + 4, 12, h - 8), colour, 30), 20, choice)
        client.click_key("dialog.cancel")
        client.wait(lambda f: not f.has(key="#progress-choice"), "the dialog cancelled", 30)
        self.assertTrue(self.status_is("status.main", "Player")(client.frame()))

    def test_harbour_card_opens_the_harbour_dialog(self):
        client = self.resume("card-harbor")
        self.play_card(client, "progress.harbor")
        frame = client.wait(lambda f: f.has(key="dialog.harbor.title"), "the harbour dialog", 30)
        self.assertEqual(len(frame.find(key="#harbor-seat")), 3)
        self.assertTrue(self.status_is("status.harbor", "Player")(frame))
        offered = [b for b in frame.find(kind="button") if b.enabled and
                   b.text in {self.english()["resource." + r] for r in ("brick", "lumber", "wool", "grain", "ore")}]
        self.assertTrue(offered, frame.summary())
        row = round(offered[0].rect[1])
        client.click(offered[0])

        def row_done(f):
            if not f.has(key="dialog.harbor.title"):
                return False
            same_row = [b for b in f.find(kind="button") if round(b.rect[1]) == row and b.text in
                        {self.english()["resource." + r] for r in ("brick", "lumber", "wool", "grain", "ore")}]
            return len(same_row) == 5 and not any(b.enabled for b in same_row)

        # The offered seat answers with a commodity; the harbour comes back with that row closed.
        client.wait(row_done, "the offer answered", 60)
        client.click_key("dialog.harbor.done")
        client.wait(self.status_is("status.main", "Player"), "the main phase again", 30)

    def test_wedding_gift_owed_by_seat_zero(self):
        client = self.resume("wedding-give")
        frame = client.wait(lambda f: f.has(key="dialog.give.title"), "the cards owed", 60)
        panel = self.dialog_panel(frame)
        self.assertEqual(len([i for i in frame.find(kind="selectable") if panel.contains(i)]), 8)
        self.assertFalse(frame.one(key="dialog.confirm").enabled)
        self.fill_picker(client, frame)
        client.screenshot("keldar-dialog-16-wedding")
        client.click_key("dialog.confirm")
        client.wait(lambda f: not f.has(key="dialog.give.title"), "the cards given", 30)

    def test_harbour_answer_takes_only_commodities(self):
        client = self.resume("harbor-answer")
        frame = client.wait(lambda f: f.has(key="dialog.give.title"), "the commodity owed", 60)
        frame = self.fill_picker(client, frame, first=5)
        self.assertTrue(frame.one(key="dialog.confirm").enabled)
        client.click_key("dialog.confirm")
        client.wait(lambda f: not f.has(key="dialog.give.title"), "the commodity given", 30)

if __name__ == "__main__":
    unittest.main()
