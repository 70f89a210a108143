// UI toolkit tests in one offscreen window: input goes in through the graphics layer's injection hooks
// on a fixed frame clock, and what the toolkit drew is read back and compared with reference drawings
// or probed for its colours.
#include "ui.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "gfx_allocation_count.hpp"
#include "gfx_testing.hpp"

namespace pelmora::client::ui {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

bool near(Color a, Color b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

::testing::AssertionResult colourIs(const gfxtest::Pixels& pixels, int x, int y, Color expected) {
    const Color c = pixels.at(x, y);
    if (near(c, expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at (" << x << ", " << y << "): (" << int(c.r) << ", " << int(c.g) << ", "
                                         << int(c.b) << "), expected (" << int(expected.r) << ", " << int(expected.g)
                                         << ", " << int(expected.b) << ")";
}

::testing::AssertionResult samePixels(const gfxtest::Pixels& a, const gfxtest::Pixels& b) {
    if (a.width != b.width || a.height != b.height) return ::testing::AssertionFailure() << "sizes differ";
    int differing = 0;
    int firstX = -1;
    int firstY = -1;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const Color p = a.at(x, y);
            const Color q = b.at(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b) {
                if (differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, the first at (" << firstX << ", " << firstY
                                         << ")";
}

class UiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
#ifndef _WIN32
        // Windows has no offscreen driver (it needs EGL): there the tests draw on the display they are given.
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
#endif
        InitWindow(kWidth, kHeight, "ui test");
        ASSERT_TRUE(IsWindowReady());
        gfxtest::SetFixedFrameTime(0.25);
        fonts_.regular = LoadFontEx(PELMORA_TEST_FONT_REGULAR, 32, nullptr, 0);
        fonts_.bold = LoadFontEx(PELMORA_TEST_FONT_BOLD, 32, nullptr, 0);
        ASSERT_NE(fonts_.regular.texture.id, 0u);
        ASSERT_NE(fonts_.bold.texture.id, 0u);
    }
    static void TearDownTestSuite() {
        UnloadFont(fonts_.regular);
        UnloadFont(fonts_.bold);
        CloseWindow();
    }
    void SetUp() override {
        ui.colorBlindMode = false;
        // Forget any press or key state left by the test before.
        gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, false);
        gfxtest::InjectKey(KEY_BACKSPACE, false);
        gfxtest::InjectMouseMove(kWidth - 1, kHeight - 1);
        frame([] {});
        frame([] {});
    }

    // One frame of the toolkit on a black background; returns what it showed.
    gfxtest::Pixels frame(const std::function<void()>& draw) {
        BeginDrawing();
        ClearBackground(BLACK);
        ui.beginFrame(fonts_, 1.0f);
        draw();
        ui.updateFocus();
        ui.endFrame();
        EndDrawing();
        return gfxtest::ReadScreenPixels();
    }

    // One frame of the toolkit without reading it back.
    void frameOnly(const std::function<void()>& draw) {
        BeginDrawing();
        ClearBackground(BLACK);
        ui.beginFrame(fonts_, 1.0f);
        draw();
        ui.updateFocus();
        ui.endFrame();
        EndDrawing();
    }

    // A reference frame drawn with the layer alone.
    gfxtest::Pixels reference(const std::function<void()>& draw) {
        BeginDrawing();
        ClearBackground(BLACK);
        draw();
        EndDrawing();
        return gfxtest::ReadScreenPixels();
    }

    // The text as Ui::text places it at the left of r, drawn directly.
    void drawLeft(const char* text, Rectangle r, float size, Color colour, bool bold = false) {
        const Font& font = bold ? fonts_.bold : fonts_.regular;
        const Vector2 m = MeasureTextEx(font, text, size, size / 40.0f);
        DrawTextEx(font, text, {r.x, r.y + (r.height - m.y) / 2.0f}, size, size / 40.0f, colour);
    }

    // Each queues an event and draws one frame (with `draw`, so a focused field stays drawn), whose end
    // takes the event: the next frame sees it.
    void moveTo(
        float x, float y, const std::function<void()>& draw = [] {}) {
        gfxtest::InjectMouseMove(x, y);
        frame(draw);
    }
    void press(const std::function<void()>& draw = [] {}) {
        gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, true);
        frame(draw);
    }
    void release(const std::function<void()>& draw = [] {}) {
        gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, false);
        frame(draw);
    }
    void type(const char* utf8, const std::function<void()>& draw) {
        gfxtest::InjectText(utf8);
        frame(draw);
    }
    void key(int code, bool down, bool repeat, const std::function<void()>& draw) {
        gfxtest::InjectKey(code, down, repeat);
        frame(draw);
    }
    // Clicks into a field drawn by `field` (the press lands in the frame after it is queued) and lets go.
    void focusField(Rectangle r, const std::function<void()>& field) {
        moveTo(r.x + 50, r.y + 20, field);
        press(field);
        frame(field);
        release(field);
    }
    float width(const char* text, float size, bool bold = false) {
        return MeasureTextEx(bold ? fonts_.bold : fonts_.regular, text, size, size / 40.0f).x;
    }

    static UiFonts fonts_;
    Ui ui;
};

UiFonts UiTest::fonts_;

TEST_F(UiTest, TextIsShortenedByWholeCodePointsWithAnEllipsis) {
    const float size = 20.0f;
    const Color ink = WHITE;
    struct Case {
        const char* text;
        float width;  // rectangle width; 0 means exactly the text's width
        float extraPixels;
        const char* shown;
    };
    const float caféWidth = width("Café au laitW", size);
    // The ellipsis is narrower than the W it replaces, so losing one code point is enough.
    ASSERT_LE(width("Café au lait\xE2\x80\xA6", size), caféWidth - 1);
    const Case cases[] = {
        {"Café au laitW", 0, 0, "Café au laitW"},                               // exactly as wide: whole
        {"Café au laitW", 0, -1, "Café au lait\xE2\x80\xA6"},                   // one pixel less: the W goes
        {"Café", width("Caf\xE2\x80\xA6", size) + 0.5f, 0, "Caf\xE2\x80\xA6"},  // é leaves with both bytes
        {"Wide", 3, 0, "\xE2\x80\xA6"},                                         // too narrow for one letter
        {"first line\nsecond line", 10, 0, "first line\nsecond line"},          // a line feed: never cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const float w = (c.width == 0 ? caféWidth : c.width) + c.extraPixels;
        const Rectangle r{20, 40, w, 60};
        const gfxtest::Pixels drawn = frame([&] { ui.text(c.text, r, size, ink, Align::Left, false); });
        const gfxtest::Pixels expected = reference([&] { drawLeft(c.shown, r, size, ink); });
        EXPECT_TRUE(samePixels(drawn, expected));
    }
}

TEST_F(UiTest, TextOfTenKilobytesInANarrowFieldIsCutLikeTheLoop) {
    std::string longText;
    for (int i = 0; i < 2000; ++i) longText += (i % 7 == 0) ? "é " : "word ";
    const Rectangle r{10, 10, 150, 40};
    const gfxtest::Pixels drawn = frame([&] { ui.text(longText, r, 18.0f, WHITE, Align::Left, false); });
    // The loop's own answer, found by removing code points one at a time from the end.
    std::string cut = longText;
    while (true) {
        std::size_t n = cut.size() - 1;
        while (n > 0 && (static_cast<unsigned char>(longText[n]) & 0xC0) == 0x80) --n;
        cut = longText.substr(0, n);
        if (width((cut + "\xE2\x80\xA6").c_str(), 18.0f) <= r.width) break;
    }
    const std::string shown = cut + "\xE2\x80\xA6";
    const gfxtest::Pixels expected = reference([&] { drawLeft(shown.c_str(), r, 18.0f, WHITE); });
    EXPECT_TRUE(samePixels(drawn, expected));
}

TEST_F(UiTest, WrapTextBreaksAtSpacesAndLineFeeds) {
    struct Case {
        std::string text;
        float maxWidth;
        std::vector<std::string> lines;
    };
    const float size = 16.0f;
    const float twoWords = width("one two", size);
    const std::vector<Case> cases = {
        {"a\n\nb", 200, {"a", "b"}},         {"\nx", 200, {"", "x"}},
        {"unbreakable", 5, {"unbreakable"}}, {"one two three", twoWords + 0.5f, {"one two", "three"}},
        {"  lead", 200, {"  lead"}},         {"", 200, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ui.wrapText(c.text, c.maxWidth, size), c.lines);
    }
    float used = -1;
    frame([&] { used = ui.wrappedText("", {0, 0, 100, 100}, size, WHITE); });
    EXPECT_EQ(used, 0.0f);
    frame([&] { used = ui.wrappedText("a\nb", {0, 0, 100, 100}, size, WHITE); });
    EXPECT_FLOAT_EQ(used, 2 * 1.25f * size);
}

// Wrapping as it was first written: every candidate line measured whole. The toolkit's layout must break
// every text at the same bytes for every width, the widths where a line just fits included.
std::vector<std::string> wrapByMeasuringWholeLines(const Font& font, std::string_view s, float maxWidth, float size) {
    const auto measure = [&](std::string_view piece) {
        const std::string copy(piece);
        return MeasureTextEx(font, copy.c_str(), size, size / 40.0f).x;
    };
    std::vector<std::string> lines;
    const std::size_t length = s.size();
    std::size_t start = 0;
    while (start < length) {
        std::size_t end = start;
        while (s[end] != '\n') {
            std::size_t next = s.find_first_of(" \n", end + 1);
            if (next == std::string_view::npos) next = length;
            if (end > start && measure(s.substr(start, next - start)) > maxWidth) break;
            end = next;
            if (end >= length) break;
        }
        lines.emplace_back(s.substr(start, end - start));
        start = end;
        while (start < length && (s[start] == ' ' || s[start] == '\n')) ++start;
    }
    return lines;
}

TEST_F(UiTest, WrappedLinesBreakWhereMeasuringWholeLinesBreaks) {
    using namespace std::string_literals;
    const std::vector<std::string> texts = {
        "Place a settlement on a free corner, two roads away from any other.",
        "Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65 \xE2\x80\x94 \xE2\x82\xAC"
        "12 \xE2\x80\xA6 \xC5\x93uvre",
        "antidisestablishmentarianism is long; so is pneumonoultramicroscopic",
        "two  spaces,   three, and a trailing one ",
        "first\nsecond line here\n\nafter a blank line\n",
        " \n lead and\tt\xC3\xA1"
        "b",
        "bad \xC3 bytes \xE2\x82 and \xFF\xFE here \xF0\x9F\x98\x80 end",
        "nul \0inside the text"s,
        "",
        "x",
    };
    const float size = 17.0f;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // The widths where a line just fits: every prefix that ends before a space, and a hair either side.
        std::vector<float> widths = {0.0f, 1.0f, 1e6f};
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != ' ' && text[i] != '\n') continue;
            for (std::size_t from = 0; from < i; from += 7) {
                const std::string piece = text.substr(from, i - from);
                const float w = MeasureTextEx(fonts_.regular, piece.c_str(), size, size / 40.0f).x;
                widths.insert(widths.end(), {w, std::nextafter(w, 0.0f), std::nextafter(w, 1e9f)});
            }
        }
        for (const float w : widths) {
            const std::vector<std::string> expected = wrapByMeasuringWholeLines(fonts_.regular, text, w, size);
            ASSERT_EQ(ui.wrapText(text, w, size), expected) << "width " << w;
            // Asked again, the cached layout gives the same lines.
            ASSERT_EQ(ui.wrapText(text, w, size), expected) << "width " << w << ", cached";
        }
    }
}

TEST_F(UiTest, CachedLayoutsFollowTheFontTheSizeAndTheWidth) {
    const std::string text = "one two three four five six seven eight nine ten";
    const float size = 16.0f;
    const float w = width("one two three", size);
    const std::vector<std::string> atFirst = ui.wrapText(text, w, size);
    ASSERT_EQ(atFirst.size(), 4u);
    EXPECT_EQ(atFirst[0], "one two three");
    // Another size, another width: laid out anew, while the first layout stays right.
    EXPECT_EQ(ui.wrapText(text, w, 2 * size), wrapByMeasuringWholeLines(fonts_.regular, text, w, 2 * size));
    EXPECT_EQ(ui.wrapText(text, 2 * w, size), wrapByMeasuringWholeLines(fonts_.regular, text, 2 * w, size));
    EXPECT_EQ(ui.wrapText(text, w, size), atFirst);

    // Another font, in the frame or set directly: the bold letters are wider, and lines break sooner.
    const std::vector<std::string> inBold = wrapByMeasuringWholeLines(fonts_.bold, text, w, size);
    ASSERT_NE(inBold, atFirst);
    UiFonts swapped{fonts_.bold, fonts_.regular};
    ui.beginFrame(swapped, 1.0f);
    EXPECT_EQ(ui.wrapText(text, w, size), inBold);
    ui.fonts = fonts_;
    EXPECT_EQ(ui.wrapText(text, w, size), atFirst);
    ui.fonts = swapped;
    EXPECT_EQ(ui.wrapText(text, w, size), inBold);
    ui.beginFrame(fonts_, 1.0f);
    EXPECT_EQ(ui.wrapText(text, w, size), atFirst);

    // More texts than the cache keeps: the evicted ones come back right.
    std::vector<std::string> many;
    for (int i = 0; i < 200; ++i) many.push_back(text + " " + std::to_string(i));
    for (int round = 0; round < 2; ++round) {
        for (const std::string& t : many)
            ASSERT_EQ(ui.wrapText(t, w, size), wrapByMeasuringWholeLines(fonts_.regular, t, w, size));
    }
    // A text beyond the cache's size limit is laid out each time.
    std::string huge;
    while (huge.size() < 40000) huge += "word and more words ";
    EXPECT_EQ(ui.wrapText(huge, 300, size), wrapByMeasuringWholeLines(fonts_.regular, huge, 300, size));
}

TEST_F(UiTest, WrappedTextDrawsItsLinesAsTheLayerDoes) {
    const std::string help =
        "Left click paints the tile; right click clears it.\nShift and the wheel change the number.";
    const Rectangle r{20, 30, 220, 200};
    const float size = 15.0f;
    const gfxtest::Pixels drawn = frame([&] { ui.wrappedText(help, r, size, WHITE); });
    const gfxtest::Pixels expected = reference([&] {
        float y = r.y;
        for (const std::string& line : wrapByMeasuringWholeLines(fonts_.regular, help, r.width, size)) {
            DrawTextEx(fonts_.regular, line.c_str(), {r.x, y}, size, size / 40.0f, WHITE);
            y += 1.25f * size;
        }
    });
    EXPECT_TRUE(samePixels(drawn, expected));
}

TEST_F(UiTest, PanelsBlockTheBoardInTheirFrameAndTheNext) {
    const Rectangle r{100, 100, 200, 100};
    moveTo(150, 150);
    bool overDuring = false;
    frame([&] {
        ui.panel(r);
        overDuring = ui.mouseOverUi();
    });
    EXPECT_TRUE(overDuring);
    // Between frames (as the game screen's update asks) and in the next frame that no longer draws it.
    EXPECT_TRUE(ui.mouseOverUi());
    bool overNext = false;
    frame([&] { overNext = ui.mouseOverUi(); });
    EXPECT_TRUE(overNext);
    bool overAfter = true;
    frame([&] { overAfter = ui.mouseOverUi(); });
    EXPECT_FALSE(overAfter);
}

TEST_F(UiTest, TooltipsFollowInputAndStayInsideTheWindow) {
    const Rectangle whole{0, 0, kWidth, kHeight};
    moveTo(50, 50);
    frame([&] {
        ui.panel({0, 0, 100, 100});
        ui.inputEnabled = false;
        ui.tooltip(whole, "hidden");
        EXPECT_TRUE(ui.tooltipText.empty());
        EXPECT_TRUE(ui.mouseOverUi());
        ui.inputEnabled = true;
        ui.tooltip(whole, "first");
        ui.tooltip(whole, "second");
        EXPECT_EQ(ui.tooltipText, "second");
    });

    // At the bottom-right corner the box is pushed to end 4 pixels from both edges.
    moveTo(kWidth - 1, kHeight - 1);
    const gfxtest::Pixels corner = frame([&] { ui.tooltip(whole, "Tip"); });
    const Vector2 m = MeasureTextEx(fonts_.regular, "Tip", 16, 16 / 40.0f);
    const int boxBottom = kHeight - 4;
    const int boxRight = kWidth - 4;
    const int middleY = static_cast<int>(boxBottom - (m.y + 10) / 2);
    const Color fill{37, 29, 24, 255};  // the tooltip fill at alpha 235 over black
    EXPECT_TRUE(colourIs(corner, boxRight - 2, middleY, fill));
    EXPECT_TRUE(colourIs(corner, boxRight + 1, middleY, BLACK));
    EXPECT_TRUE(colourIs(corner, static_cast<int>(boxRight - (m.x + 16) / 2), boxBottom - 2, fill));
    EXPECT_TRUE(colourIs(corner, static_cast<int>(boxRight - (m.x + 16) / 2), boxBottom + 1, BLACK));

    // Near the top-left corner it starts 14 pixels below and right of the mouse.
    moveTo(5, 5);
    const gfxtest::Pixels topLeft = frame([&] { ui.tooltip(whole, "Tip"); });
    EXPECT_TRUE(colourIs(topLeft, 19 + 2, 19 + static_cast<int>((m.y + 10) / 2), fill));
    EXPECT_TRUE(colourIs(topLeft, 19 - 2, 19 + static_cast<int>((m.y + 10) / 2), BLACK));
}

TEST_F(UiTest, ButtonsColourTheirStateAndClickOnlyWhenEnabled) {
    const Rectangle r{100, 100, 160, 48};
    const Color yellow{250, 240, 10, 255};
    const int px = 110;  // inside the fill, clear of the label and the rounded corners
    const int py = 124;
    bool result = false;
    moveTo(px, py);
    const gfxtest::Pixels hover = frame([&] { result = ui.button(r, "", yellow, true, ""); });
    EXPECT_FALSE(result);
    EXPECT_TRUE(colourIs(hover, px, py, {255, 255, 34, 255}));

    press();
    ui.clickRegistered = false;
    frame([&] { result = ui.button(r, "Ok", yellow, true, ""); });
    EXPECT_TRUE(result);
    EXPECT_TRUE(ui.clickRegistered);
    // Still held: the pressed colour and no second click.
    ui.clickRegistered = false;
    const gfxtest::Pixels held = frame([&] { result = ui.button(r, "", yellow, true, ""); });
    EXPECT_FALSE(result);
    EXPECT_FALSE(ui.clickRegistered);
    EXPECT_TRUE(colourIs(held, px, py, palette::ButtonPressed));
    release();

    // Disabled: grey, its tooltip shows, no click and no click sound.
    press();
    std::string tip;
    const gfxtest::Pixels disabled = frame([&] {
        result = ui.standardButton(r, "", false, "why not");
        tip = ui.tooltipText;
    });
    EXPECT_FALSE(result);
    EXPECT_FALSE(ui.clickRegistered);
    EXPECT_EQ(tip, "why not");
    EXPECT_TRUE(colourIs(disabled, px, py, palette::ButtonDisabled));
    release();
}

TEST_F(UiTest, StepperStepsWithinItsBoundsAndDisablesItsButtons) {
    const Rectangle r{100, 100, 200, 40};
    std::int32_t value = 5;
    bool changed = false;
    const auto draw = [&] { changed = ui.stepper(r, value, 2, 6, 3); };
    moveTo(r.x + r.width - 20, r.y + 20);  // on "+"
    press();
    frame(draw);
    EXPECT_TRUE(changed);
    EXPECT_EQ(value, 6);
    release();
    // At the maximum "+" is disabled.
    const gfxtest::Pixels atMax = frame(draw);
    EXPECT_TRUE(
        colourIs(atMax, static_cast<int>(r.x + r.width - 36), static_cast<int>(r.y + 20), palette::ButtonDisabled));
    moveTo(r.x + 20, r.y + 20);  // on "-"
    press();
    frame(draw);
    EXPECT_TRUE(changed);
    EXPECT_EQ(value, 3);
    release();
    value = 2;
    const gfxtest::Pixels atMin = frame(draw);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(colourIs(atMin, static_cast<int>(r.x + 4), static_cast<int>(r.y + 20), palette::ButtonDisabled));
}

TEST_F(UiTest, CheckBoxToggleShowsFromTheNextFrameWithoutAClickSound) {
    const Rectangle r{100, 100, 240, 30};
    bool state = false;
    bool toggled = false;
    const auto draw = [&] { toggled = ui.checkbox(r, "Label", state); };
    // A point of the box clear of the tick and the outline.
    const int boxX = 100 + 16;
    const int boxY = 104 + 18;
    moveTo(r.x + 150, r.y + 15);  // on the label
    press();
    ui.clickRegistered = false;
    const gfxtest::Pixels toggleFrame = frame(draw);
    EXPECT_TRUE(toggled);
    EXPECT_TRUE(state);
    EXPECT_FALSE(ui.clickRegistered);
    const Color offOverBlack{220, 220, 220, 255};
    EXPECT_TRUE(colourIs(toggleFrame, boxX, boxY, offOverBlack));  // still the old state
    const gfxtest::Pixels next = frame(draw);
    EXPECT_FALSE(toggled);
    EXPECT_TRUE(colourIs(next, boxX, boxY, palette::HoverGreen));
    release();
}

TEST_F(UiTest, TextFieldTakesCodePointsWithinItsByteLimit) {
    const Rectangle r{100, 100, 300, 40};
    std::string text = "abcd";
    bool changed = false;
    const auto field = [&] { changed = ui.textField(r, text, 5, "name", 7, false); };
    moveTo(r.x + 50, r.y + 20);
    press();
    frame(field);
    EXPECT_EQ(ui.focusedId, 7);
    EXPECT_FALSE(changed);  // gaining focus alone changes nothing
    release(field);

    type("\xC3\xA9", field);  // é (two bytes) does not fit
    frame(field);
    EXPECT_FALSE(changed);
    EXPECT_EQ(text, "abcd");
    type("e", field);
    frame(field);
    EXPECT_TRUE(changed);
    EXPECT_EQ(text, "abcde");

    // Several code points in one frame, each against the limit.
    text = "ab";
    type("x\xC3\xA9yz", field);
    frame(field);
    EXPECT_EQ(text, "abx\xC3\xA9");
}

TEST_F(UiTest, BackspaceRemovesWholeCodePointsAndRepeats) {
    const Rectangle r{100, 100, 300, 40};
    std::string text = "ab\xC3\xA9";
    bool changed = false;
    const auto field = [&] { changed = ui.textField(r, text, 64, "", 3, false); };
    focusField(r, field);
    key(KEY_BACKSPACE, true, false, field);
    frame(field);
    EXPECT_TRUE(changed);
    EXPECT_EQ(text, "ab");
    // Held: the platform's repeats keep deleting.
    key(KEY_BACKSPACE, true, true, field);
    frame(field);
    EXPECT_EQ(text, "a");
    key(KEY_BACKSPACE, true, true, field);
    frame(field);
    EXPECT_EQ(text, "");
    key(KEY_BACKSPACE, false, false, field);
}

TEST_F(UiTest, EnterKeypadEnterAndTabEndTheFocus) {
    const Rectangle r{100, 100, 300, 40};
    std::string text;
    bool changed = false;
    const auto field = [&] { changed = ui.textField(r, text, 64, "", 4, false); };
    for (const int code : {KEY_ENTER, KEY_KP_ENTER, KEY_TAB}) {
        SCOPED_TRACE(code);
        focusField(r, field);
        ASSERT_EQ(ui.focusedId, 4);
        key(code, true, false, field);
        frame(field);
        EXPECT_EQ(ui.focusedId, 0);
        EXPECT_FALSE(changed);
        key(code, false, false, [] {});
    }
    // A character typed in the same frame as Enter still counts.
    focusField(r, field);
    gfxtest::InjectText("q");
    key(KEY_ENTER, true, false, field);
    frame(field);
    EXPECT_TRUE(changed);
    EXPECT_EQ(ui.focusedId, 0);
    key(KEY_ENTER, false, false, [] {});
}

TEST_F(UiTest, PasswordStarsAndTheBlinkingCaret) {
    const Rectangle r{100, 100, 300, 40};
    const Rectangle inner{r.x + 10, r.y, r.width - 20, r.height};
    const float size = std::min(0.55f * r.height, 19.0f);
    std::string text =
        "ab\xC3\xA9"
        "cd";  // five code points, one of two bytes
    const auto field = [&] { ui.textField(r, text, 64, "", 9, true); };
    const auto fieldFrame = [&](const char* shown) {
        return reference([&] {
            DrawRectangleRounded(r, 0.25f, 6, palette::FieldFill);
            DrawRectangleRoundedLinesEx(r, 0.25f, 6, 2.5f, palette::HoverGreen);
            drawLeft(shown, inner, size, palette::InkDark);
        });
    };
    focusField(r, field);
    // The fixed clock steps a quarter second a frame: the caret shows while floor(2 t) is even.
    bool sawCaret = false;
    bool sawNoCaret = false;
    for (int i = 0; i < 4; ++i) {
        const bool caretOn = static_cast<long long>(2.0 * (GetTime())) % 2 == 0;
        const gfxtest::Pixels drawn = frame(field);
        const gfxtest::Pixels expected = fieldFrame(caretOn ? "*****|" : "*****");
        // The reference frame advanced the clock too; compare with what was due when the field drew.
        EXPECT_TRUE(samePixels(drawn, expected)) << "frame " << i << (caretOn ? " with caret" : " without caret");
        (caretOn ? sawCaret : sawNoCaret) = true;
    }
    EXPECT_TRUE(sawCaret);
    EXPECT_TRUE(sawNoCaret);
}

TEST_F(UiTest, FocusStaysOnPressesInsideAndEndsElsewhere) {
    const Rectangle fieldRect{100, 100, 300, 40};
    const Rectangle buttonRect{100, 200, 120, 40};
    std::string text;
    const auto screen = [&] {
        ui.textField(fieldRect, text, 64, "", 5, false);
        ui.standardButton(buttonRect, "Go", true, "");
    };
    const auto focus = [&] {
        moveTo(fieldRect.x + 50, fieldRect.y + 20, screen);
        press(screen);
        frame(screen);
        release(screen);
    };
    focus();
    ASSERT_EQ(ui.focusedId, 5);
    // A press inside keeps it.
    press(screen);
    frame(screen);
    EXPECT_EQ(ui.focusedId, 5);
    release(screen);
    // A press on a button ends it.
    moveTo(buttonRect.x + 20, buttonRect.y + 20, screen);
    press(screen);
    frame(screen);
    EXPECT_EQ(ui.focusedId, 0);
    release(screen);
    // A press on empty space ends it.
    focus();
    moveTo(500, 300, screen);
    press(screen);
    frame(screen);
    EXPECT_EQ(ui.focusedId, 0);
    release(screen);
    // A frame that does not draw the field ends it.
    focus();
    frame([] {});
    EXPECT_EQ(ui.focusedId, 0);
}

TEST_F(UiTest, ColourBlindMarkersCarrySeatSymbols) {
    ui.colorBlindMode = true;
    struct Case {
        std::uint8_t seat;
        Color disc;
        Color centre;  // the symbol's ink at the centre, or the disc where the symbol is hollow
        Color onEdge;  // a point on the symbol's outline (top corner towards the centre)
    };
    const Color light{252, 248, 240, 255};
    const Color dark{30, 26, 22, 255};
    const Case cases[] = {
        {3, {44, 44, 48, 255}, light, light},              // filled diamond, light ink
        {7, {213, 94, 0, 255}, {213, 94, 0, 255}, light},  // hollow diamond of four lines
        {2, {240, 240, 232, 255}, dark, dark},             // filled triangle, dark ink
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.seat));
        const Vector2 centre{200, 180};
        const float radius = 40;
        const gfxtest::Pixels drawn = frame([&] { ui.playerMarker(centre, radius, c.seat); });
        const float s = 0.55f * radius;
        EXPECT_TRUE(colourIs(drawn, 200, static_cast<int>(180 + 0.2f * s), c.centre));
        EXPECT_TRUE(colourIs(drawn, static_cast<int>(200 - 0.85f * radius), 180, c.disc));
        if (c.seat == 7) {
            // The left side's middle, halfway between left corner and bottom corner.
            EXPECT_TRUE(colourIs(drawn, static_cast<int>(200 - s / 2), static_cast<int>(180 + s / 2), c.onEdge));
        }
    }
    ui.colorBlindMode = false;
    EXPECT_TRUE(near(ui.playerColor(3), {238, 142, 30, 255}));
    EXPECT_TRUE(near(ui.playerColor(11), {238, 142, 30, 255}));
}

TEST_F(UiTest, ABusyFrameAllocatesNothingOnceWarm) {
    std::string name =
        "Ann\xC3\xA9"
        "e";
    std::string password = "secret";
    std::int32_t players = 4;
    bool ticked = true;
    const std::string longLabel(400, 'x');
    moveTo(120, 130);
    const std::function<void()> busy = [&] {
        ui.panel({10, 10, 620, 340});
        for (int i = 0; i < 12; ++i) { ui.standardButton({20.0f + 50 * i, 20, 46, 30}, "Play", i % 3 != 0, "A tip"); }
        ui.text(longLabel, {20, 60, 200, 24}, 18, palette::InkDark, Align::Left, true);
        ui.text("Caf\xC3\xA9", {20, 90, 200, 24}, 18, palette::InkDark, Align::Centre, false);
        ui.stepper({20, 120, 160, 32}, players, 2, 6, 1);
        ui.checkbox({200, 120, 200, 30}, "Friendly robber", ticked);
        ui.textField({20, 160, 300, 36}, name, 48, "Name", 1, false);
        ui.textField({20, 200, 300, 36}, password, 48, "Password", 2, true);
        for (std::uint8_t seat = 0; seat < 6; ++seat) ui.playerMarker({40.0f + 40 * seat, 280}, 14, seat);
        ui.wrappedText("Paint tiles with the left button, clear them with the right one.", {330, 200, 150, 120}, 14,
                       palette::InkMuted);
        ui.tooltip({0, 0, 640, 360}, "Everything at once");
    };
    for (const bool probing : {false, true}) {
        SCOPED_TRACE(probing ? "probing" : "not probing");
        ui.probing = probing;
        for (int i = 0; i < 3; ++i) frameOnly(busy);
        const long before = allocationCount();
        for (int i = 0; i < 10; ++i) frameOnly(busy);
        EXPECT_EQ(allocationCount() - before, 0);
    }
    ui.probing = false;
}

TEST_F(UiTest, WrappingButtonBreaksALongLabelAndCutsOnlyAWordThatFitsNoSize) {
    ui.probing = true;
    const Rectangle r{20, 20, 104, 30};
    const std::string_view label = "Anyone want to trade?";
    const gfxtest::Pixels wrapped = frame([&] { ui.wrappingButton(r, label, palette::ButtonStandard, true, {}); });
    ASSERT_EQ(ui.probedItems().size(), 1u);
    EXPECT_EQ(ui.probedItems()[0].text, label);
    EXPECT_TRUE(ui.probedItems()[0].whole.empty());
    // Light ink in the upper and in the lower half of the button: two lines.
    const auto inkIn = [&](int top, int bottom) {
        int light = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = static_cast<int>(r.x) + 4; x < static_cast<int>(r.x + r.width) - 4; ++x) {
                const Color c = wrapped.at(x, y);
                if (c.r > 230 && c.g > 225 && c.b > 215) ++light;
            }
        return light;
    };
    EXPECT_GT(inkIn(21, 34), 5);
    EXPECT_GT(inkIn(36, 49), 5);

    // A label that fits one line is drawn as the plain button draws it.
    const gfxtest::Pixels plain = frame([&] { ui.standardButton(r, "Hello!", true, {}); });
    const gfxtest::Pixels same = frame([&] { ui.wrappingButton(r, "Hello!", palette::ButtonStandard, true, {}); });
    int differing = 0;
    for (int y = 15; y < 55; ++y)
        for (int x = 15; x < 130; ++x) {
            const Color a = plain.at(x, y);
            const Color b = same.at(x, y);
            if (a.r != b.r || a.g != b.g || a.b != b.b) ++differing;
        }
    EXPECT_EQ(differing, 0);

    // One word wider than the button at every size is shortened, as a plain label is.
    const std::string word(40, 'x');
    frame([&] { ui.wrappingButton(r, word, palette::ButtonStandard, true, {}); });
    ASSERT_EQ(ui.probedItems().size(), 1u);
    EXPECT_EQ(ui.probedItems()[0].whole, word);

    // Breaking lines allocates nothing once warm.
    ui.probing = false;
    const std::function<void()> draw = [&] { ui.wrappingButton(r, label, palette::ButtonStandard, true, {}); };
    for (int i = 0; i < 3; ++i) frameOnly(draw);
    const long before = allocationCount();
    for (int i = 0; i < 5; ++i) frameOnly(draw);
    EXPECT_EQ(allocationCount() - before, 0);
}

TEST_F(UiTest, ProbeRecordsEachWidgetOnceWithWhatItShowed) {
    ui.probing = true;
    std::int32_t players = 2;
    bool ticked = false;
    std::string name;
    std::string secret = "ab\xC3\xA9";
    const std::string_view title = "Title";
    const std::string longLabel(200, 'x');
    const auto draw = [&] {
        ui.panel({10, 10, 400, 300});
        ui.probeKey("menu.title");
        ui.text(title, {20, 20, 200, 30}, 20, palette::InkDark, Align::Left, true);
        ui.standardButton({20, 60, 80, 30}, longLabel, false, {});
        ui.stepper({20, 100, 160, 32}, players, 2, 6, 1);
        ui.checkbox({200, 100, 150, 30}, "Robber", ticked);
        ui.textField({20, 140, 200, 36}, name, 40, "Your name", 1, false);
        ui.textField({20, 180, 200, 36}, secret, 40, "Password", 2, true);
        ui.playerMarker({40, 240}, 11, 3);
        ui.wrappedText("one two three", {250, 200, 40, 100}, 16, palette::InkDark);
    };
    focusField({20, 180, 200, 36}, draw);
    frame(draw);
    const std::span<const ProbeItem> items = ui.probedItems();
    const std::vector<std::string_view> kinds = {"panel",    "label", "button", "stepper", "button", "button",
                                                 "checkbox", "field", "field",  "marker",  "text"};
    ASSERT_EQ(items.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(items[i].kind, kinds[i]) << i;

    EXPECT_EQ(items[1].key, "menu.title");  // the attached key goes to the next item only
    EXPECT_EQ(items[1].origin, title.data());
    EXPECT_EQ(items[1].text, "Title");
    for (std::size_t i = 2; i < items.size(); ++i) EXPECT_EQ(items[i].key, "") << i;
    // A label too wide for its button is recorded as drawn, shortened, and the button as disabled.
    EXPECT_FALSE(items[2].enabled);
    EXPECT_EQ(items[2].origin, longLabel.data());
    EXPECT_EQ(items[2].whole, longLabel);
    EXPECT_LT(items[2].text.size(), longLabel.size());
    EXPECT_EQ(items[2].text.substr(items[2].text.size() - 3), "\xE2\x80\xA6");
    // The stepper shows its value; its "-" is disabled at the minimum, its "+" enabled.
    EXPECT_EQ(items[3].text, "2");
    EXPECT_EQ(items[4].text, "-");
    EXPECT_FALSE(items[4].enabled);
    EXPECT_EQ(items[5].text, "+");
    EXPECT_TRUE(items[5].enabled);
    EXPECT_EQ(items[5].rect.x, 20 + 160 - 32);
    EXPECT_EQ(items[6].text, "Robber");
    // An empty field shows its placeholder; the focused password field shows its stars, not the caret.
    EXPECT_EQ(items[7].text, "Your name");
    EXPECT_EQ(items[7].field, 1);
    EXPECT_FALSE(items[7].focus);
    EXPECT_EQ(items[8].text, "***");
    EXPECT_EQ(items[8].field, 2);
    EXPECT_TRUE(items[8].focus);
    EXPECT_EQ(items[9].rect.x, 29);
    EXPECT_EQ(items[9].rect.width, 22);
    // Wrapped text: one item whose height is the height used.
    EXPECT_EQ(items[10].text, "one two three");
    EXPECT_FLOAT_EQ(items[10].rect.height, 3 * 1.25f * 16);

    frame([] {});
    EXPECT_TRUE(ui.probedItems().empty());
    ui.probing = false;
    frame(draw);
    EXPECT_TRUE(ui.probedItems().empty());
}

TEST_F(UiTest, ProbeRecordsTheTooltipWhereItIsDrawn) {
    ui.probing = true;
    const std::string_view tip = "Starts the game";
    moveTo(600, 340);
    frame([&] { ui.standardButton({560, 300, 80, 60}, "Go", true, tip); });
    const std::span<const ProbeItem> items = ui.probedItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].kind, "tooltip");
    EXPECT_EQ(items[1].text, tip);
    EXPECT_EQ(items[1].origin, tip.data());
    // Pushed inside the window's bottom-right corner, 4 pixels from both edges.
    EXPECT_FLOAT_EQ(items[1].rect.x + items[1].rect.width, kWidth - 4);
    EXPECT_FLOAT_EQ(items[1].rect.y + items[1].rect.height, kHeight - 4);
    // A tooltip text assigned directly keeps no stale origin.
    frame([&] {
        ui.standardButton({560, 300, 80, 60}, "Go", true, tip);
        ui.tooltipText = "Board hover";
    });
    ASSERT_EQ(ui.probedItems().size(), 2u);
    EXPECT_EQ(ui.probedItems()[1].text, "Board hover");
    EXPECT_NE(ui.probedItems()[1].origin, tip.data());
    ui.probing = false;
}

}  // namespace
}  // namespace pelmora::client::ui
