// The probe's key lookup and its JSON line, without a window: items are built by hand as the toolkit
// records them.
#include "ui_probe.hpp"
#include "pelmora_version.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora::client::ui {
namespace {

// The text and the attached key are copied into the item, while `origin` is kept as a bare
// address, so the string behind it must outlive the item. The address is a separate argument so
// that a case can pair a text with storage that is not its own: "x" stands for a non-null address
// that no entry was added under.
ProbeItem item(std::string_view text, const char* origin, std::string_view attached = {}) {
    ProbeItem made;
    made.kind = "label";
    made.text.assign(text);
    made.origin = origin;
    made.key.assign(attached);
    return made;
}

TEST(ProbeKeys, FindTheKeyByStorageThenByTextThenByPlaceholders) {
    // Texts as a language table stores them: each view points into its own storage.
    const std::string back1 = "Retour";
    // Equal to `back1` but held in its own buffer, so only the address can tell "menu.back" from
    // "lobby.back".
    const std::string back2 = "Retour";
    const std::string start = "Commencer";
    const std::string seat = "Joueur {0}";
    const std::string account = "Compte : {0}";
    // "Compte : Ann" fills this pattern too, with "Compte" and "Ann". Its literal " : " has 3
    // bytes against the 9 of "Compte : ", which is why the account key is expected there.
    const std::string pair = "{0} : {1}";
    // With no literal part this pattern would fit every text, yet "Pelmora" below must find no
    // key.
    const std::string bare = "{0}";
    const std::string line = "{0} le {1}, {2}";
    ProbeKeys keys;
    keys.add("lobby.back", back1);
    keys.add("menu.back", back2);
    keys.add("menu.start", start);
    keys.add("player.default_name", seat);
    keys.add("menu.account_signed_in", account);
    keys.add("pair", pair);
    keys.add("bare", bare);
    keys.add("saves.line", line);
    keys.add("menu.start", back1);  // a second entry of a key changes nothing
    EXPECT_EQ(keys.size(), 8u);

    const std::string copy = "Retour";
    const std::string startPrefix = "Comm";
    // What was drawn differs from the stored text, so `whole` has to carry the full text for the
    // lookup. The prefix case below has the same address but no `whole`, and must find nothing: an
    // address counts only together with its full text.
    ProbeItem shortened = item("Comm\xE2\x80\xA6", start.data());
    shortened.whole = start;
    struct Case {
        const char* what;
        ProbeItem probed;
        std::string_view key;
    };
    // In the out-of-order case " le " is found after "Local, Ann", but no ", " follows it, so
    // "saves.line" fails. The case without an origin has the exact text of "menu.start" and still
    // gets no key, so a null origin rules out the lookup by text as well.
    const Case cases[] = {
        {"stored view of the second equal text", item(back2, back2.data()), "menu.back"},
        {"a copy of an equal text: the smallest key", item(copy, copy.data()), "lobby.back"},
        {"shortened: found by its whole text", shortened, "menu.start"},
        {"a caller's prefix at the stored address", item(startPrefix, start.data()), ""},
        {"placeholder filled", item("Joueur 3", "x"), "player.default_name"},
        {"the longest literal wins", item("Compte : Ann", "x"), "menu.account_signed_in"},
        {"a shorter literal still matches", item("A : B", "x"), "pair"},
        {"several placeholders in order", item("Local le 03/01 10:00, Ann, Bob", "x"), "saves.line"},
        {"placeholders out of order do not match", item("Local, Ann le 03/01", "x"), ""},
        {"an attached key wins", item(start, start.data(), "menu.quit"), "menu.quit"},
        {"no origin: no key", item(start, nullptr), ""},
        {"unknown text", item("Pelmora", "x"), ""},
        {"a key no table holds stands for itself", item("menu.editor.tip", "x"), "menu.editor.tip"},
        {"a version is no key", item(PELMORA_VERSION, "x"), ""},
        {"a sentence with a dot is no key", item("Fin du tour.", "x"), ""},
        {"empty text", item("", "x"), ""},
    };
    for (const Case& c : cases) { EXPECT_EQ(keys.keyOf(c.probed), c.key) << c.what; }
    // `back2` is still alive at the same address, so an entry left in any of the maps would still
    // find a key.
    keys.clear();
    EXPECT_EQ(keys.keyOf(item(back2, back2.data())), "");
}

TEST(ProbeLine, IsOneJsonLineOfTheFrameAndItsItems) {
    const std::string start = "Commencer";
    ProbeKeys keys;
    keys.add("menu.start", start);
    ProbeItem button = item(start, start.data());
    button.kind = "button";
    button.rect = {404, 600, 472, 44};
    // The null origin gives the empty key. After the valid two-byte é come three bad bytes, FF and
    // the unfinished pair E2 82, and each becomes its own U+FFFD.
    ProbeItem field = item("a\"b\\c\n\x01\xC3\xA9\xFF\xE2\x82", nullptr);
    field.kind = "field";
    // Both negative zero and 1e-9 must come out as a plain 0, and 100.3f without the digits of its
    // binary rounding error.
    field.rect = {10.5f, -0.0f, 100.3f, 1e-9f};
    field.enabled = false;
    field.field = 1;
    field.focus = true;
    const ProbeItem items[] = {button, field};
    ProbeFrame frame;
    frame.frame = 12;
    frame.clock = 0.2;
    frame.screen = "menu";
    frame.mode = 1;
    frame.width = 1280;
    frame.height = 720;
    frame.scale = 1.0f;
    // Text already in the buffer must survive, since the line is appended.
    std::string out = "before\n";
    appendProbeLine(out, frame, items, keys);
    // The comparison is byte for byte, so member order and spacing are part of the format. Whole
    // rectangle values drop their decimals (404), while the clock and the scale keep one (1.0).
    EXPECT_EQ(out,
              "before\n"
              "{\"frame\": 12, \"clock\": 0.2, \"screen\": \"menu\", \"mode\": 1, \"window\": [1280, 720], "
              "\"scale\": 1.0, \"items\": [{\"kind\": \"button\", \"key\": \"menu.start\", \"text\": \"Commencer\", "
              "\"rect\": [404, 600, 472, 44], \"enabled\": true, \"field\": 0, \"focus\": false, \"panel\": -1, "
              "\"cut\": false}, "
              "{\"kind\": \"field\", \"key\": \"\", \"text\": \"a\\\"b\\\\c\\n\\u0001\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD"
              "\xEF\xBF\xBD\", \"rect\": [10.5, 0, 100.3, 0], \"enabled\": false, \"field\": 1, \"focus\": true, "
              "\"panel\": -1, \"cut\": false}]}\n");

    out.clear();
    // Written as 0.8333, with four decimals.
    frame.scale = 0.8333333f;
    frame.clock = 3.0;
    appendProbeLine(out, frame, {}, keys);
    EXPECT_EQ(out,
              "{\"frame\": 12, \"clock\": 3.0, \"screen\": \"menu\", \"mode\": 1, \"window\": [1280, 720], "
              "\"scale\": 0.8333, \"items\": []}\n");

    // The game screen's own object follows the items as the member "game".
    out.clear();
    frame.screen = "game";
    // Inserted as it stands, neither quoted nor escaped, so the caller must supply valid JSON.
    frame.game = "{\"phase\": 3, \"targets\": []}";
    appendProbeLine(out, frame, {}, keys);
    EXPECT_EQ(out,
              "{\"frame\": 12, \"clock\": 3.0, \"screen\": \"game\", \"mode\": 1, \"window\": [1280, 720], "
              "\"scale\": 0.8333, \"items\": [], \"game\": {\"phase\": 3, \"targets\": []}}\n");
}

// The members a layout check reads: which panel holds each item, and whether its text was shortened.
TEST(ProbeLine, NamesEachItemsPanelAndWhetherItsTextWasCut) {
    // `text` and `whole` stay empty, which must read as not cut.
    const auto made = [](std::string_view kind, Rectangle r) {
        ProbeItem probed;
        probed.kind = kind;
        probed.rect = r;
        return probed;
    };
    ProbeItem cutLabel = made("label", {20, 20, 60, 20});
    cutLabel.text = "Comm\xE2\x80\xA6";
    cutLabel.whole = "Commencer";
    // Item 0's centre (30, 20) lies within panel 1, but that panel comes later and does not count.
    // The dialog spans x 400 to 600 and y 200 to 300: item 4's centre is at y 275, inside; item
    // 5's is at y 305, so it falls back to panel 1; item 7's is at x 600, and the edge counts as
    // inside.
    const ProbeItem items[] = {
        made("button", {10, 10, 40, 20}),     // 0: before any panel
        made("panel", {0, 0, 1000, 600}),     // 1: the screen's panel
        cutLabel,                             // 2: on panel 1, shortened
        made("panel", {400, 200, 200, 100}),  // 3: a dialog over it, itself on panel 1
        made("button", {420, 260, 80, 30}),   // 4: the dialog's
        made("button", {420, 290, 80, 30}),   // 5: centre below the dialog: panel 1's
        made("button", {1100, 100, 50, 30}),  // 6: outside every panel
        made("button", {590, 200, 20, 20}),   // 7: centre on the dialog's edge: the dialog's
    };
    ProbeFrame frame;
    frame.screen = "lobby";
    std::string out;
    appendProbeLine(out, frame, items, ProbeKeys{});
    std::vector<std::string> owners;
    std::vector<std::string> cuts;
    // The colon in the search text skips the value in "kind": "panel", which is followed by a
    // comma. The offsets 9 and 7 are the lengths of the two search texts. The panel value ends at
    // a comma, but "cut" is the item's last member and ends at the closing brace.
    for (std::size_t at = out.find("\"panel\": "); at != std::string::npos; at = out.find("\"panel\": ", at + 1)) {
        const std::size_t start = at + 9;
        owners.push_back(out.substr(start, out.find(',', start) - start));
        const std::size_t cut = out.find("\"cut\": ", at) + 7;
        cuts.push_back(out.substr(cut, out.find('}', cut) - cut));
    }
    EXPECT_EQ(owners, (std::vector<std::string>{"-1", "-1", "1", "1", "3", "1", "-1", "3"}));
    EXPECT_EQ(cuts, (std::vector<std::string>{"false", "false", "true", "false", "false", "false", "false", "false"}));
}

}  // namespace
}  // namespace pelmora::client::ui
