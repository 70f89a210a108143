// The house-rules dialog drawn in an offscreen window, editable and read-only: what it shows is read back
// through the toolkit's probe items, clicks go in through the graphics layer's injection hooks. The
// language table is empty, so every text is shown as its key.
#include "client/screens/house_rules_dialog.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/app.hpp"
#include "client/resources/ui_fonts.hpp"
#include "gfx_testing.hpp"

namespace pelmora::client {
namespace {

constexpr float kX = 380;
constexpr float kY = 150;
constexpr float kW = 520;

class HouseRulesDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        InitWindow(1280, 720, "house rules test");
        ASSERT_TRUE(IsWindowReady());
        gfxtest::SetFixedFrameTime(0.05);
        app_ = new App(LaunchOptions{});
        app_->fonts.regular = loadFont(PELMORA_TEST_FONT_REGULAR);
        app_->fonts.bold = loadFont(PELMORA_TEST_FONT_BOLD);
        app_->ui.probing = true;
    }
    // The App's destructor releases the fonts and closes the window.
    static void TearDownTestSuite() { delete app_; }

    void SetUp() override {
        gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, false);
        gfxtest::InjectMouseMove(1279, 719);
        draw(false);
        draw(false);
    }

    // One frame of the dialog on `config`; gives the items it drew.
    std::vector<ui::ProbeItem> draw(bool editable) {
        BeginDrawing();
        ClearBackground(BLACK);
        app_->ui.beginFrame(app_->fonts, 1.0f);
        houseRulesDialog(*app_, kX, kY, kW, config, editable);
        app_->ui.updateFocus();
        app_->ui.endFrame();
        EndDrawing();
        const auto items = app_->ui.probedItems();
        return {items.begin(), items.end()};
    }

    // Presses and releases the left button at the centre of r, one frame each; the press acts in the frame
    // after it was queued.
    void click(Rectangle r, bool editable) {
        gfxtest::InjectMouseMove(r.x + r.width / 2, r.y + r.height / 2);
        draw(editable);
        gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, true);
        draw(editable);
        gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, false);
        draw(editable);
    }

    static const ui::ProbeItem& only(const std::vector<ui::ProbeItem>& items, std::string_view kind, float top,
                                     std::string_view text = {}) {
        const ui::ProbeItem* found = nullptr;
        int count = 0;
        for (const ui::ProbeItem& item : items) {
            if (item.kind == kind && item.rect.y == top && (text.empty() || item.text == text)) {
                found = &item;
                ++count;
            }
        }
        EXPECT_EQ(count, 1) << kind << " at " << top << " " << text;
        static const ui::ProbeItem none;
        return found ? *found : none;
    }

    static float rowTop(int k) { return kY + 52 + 46.0f * static_cast<float>(k); }

    static App* app_;
    engine::GameConfig config;
};

App* HouseRulesDialogTest::app_ = nullptr;

TEST_F(HouseRulesDialogTest, ReadOnlyShowsTheValuesAndOnlyClearsBalancedDiceUnderTheEventCards) {
    config.victoryPoints = 12;
    config.discardLimit = 2;
    config.balancedDice = 1;
    config.eventCards = 1;
    config.noEarlySeven = 1;
    config.portsMode = 2;
    engine::GameConfig expected = config;
    expected.balancedDice = 0;

    std::vector<ui::ProbeItem> items = draw(false);
    EXPECT_EQ(only(items, "panel", kY).rect.height, kHouseRulesHeight);
    EXPECT_EQ(only(items, "label", kY + 10, "house.title").rect.x, kX + 20);
    const char* labels[] = {"house.points", "house.discard", "house.balanced_dice", "house.no_early_seven",
                            "house.ports"};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(only(items, "label", rowTop(k), labels[k]).rect.width, kW - 260);
    // The numbers as plain text in the value box, no stepper; the three buttons disabled with their values.
    for (const ui::ProbeItem& item : items) EXPECT_NE(item.kind, "stepper");
    const ui::ProbeItem& points = only(items, "label", rowTop(0), "12");
    EXPECT_EQ(points.rect.x, kX + kW - 236);
    EXPECT_EQ(points.rect.width, 216);
    only(items, "label", rowTop(1), "2");
    const char* values[] = {"lobby.no", "lobby.yes", "house.ports_none"};
    for (int k = 2; k < 5; ++k) EXPECT_FALSE(only(items, "button", rowTop(k), values[k - 2]).enabled) << k;
    EXPECT_EQ(config, expected);

    // Clicks on the buttons change nothing; the rows' tooltips still show.
    for (int k = 2; k < 5; ++k) click(only(draw(false), "button", rowTop(k)).rect, false);
    EXPECT_EQ(config, expected);
    gfxtest::InjectMouseMove(kX + 40, rowTop(4) + 18);
    draw(false);
    items = draw(false);
    EXPECT_EQ(items.back().kind, "tooltip");
    EXPECT_EQ(items.back().text, "house.ports.tip");
}

TEST_F(HouseRulesDialogTest, EditableSteppersKeepTheirRangesAndButtonsCycle) {
    config.victoryPoints = 30;
    config.discardLimit = 2;  // the configuration allows it, the dialog's range starts at 4
    std::vector<ui::ProbeItem> items = draw(true);
    const auto sign = [&](int row, std::string_view text) -> const ui::ProbeItem& {
        return only(items, "button", rowTop(row), text);
    };
    EXPECT_EQ(only(items, "stepper", rowTop(0)).text, "30");
    EXPECT_FALSE(sign(0, "+").enabled);
    EXPECT_TRUE(sign(0, "-").enabled);
    EXPECT_EQ(only(items, "stepper", rowTop(1)).text, "2");
    EXPECT_FALSE(sign(1, "-").enabled);
    EXPECT_TRUE(sign(1, "+").enabled);

    click(sign(1, "+").rect, true);
    EXPECT_EQ(config.discardLimit, 3);
    click(sign(0, "-").rect, true);
    EXPECT_EQ(config.victoryPoints, 29);
    config.victoryPoints = 3;
    items = draw(true);
    EXPECT_FALSE(sign(0, "-").enabled);

    // Balanced dice and no early seven flip; the ports go standard, shuffled, none and back.
    click(only(draw(true), "button", rowTop(2)).rect, true);
    click(only(draw(true), "button", rowTop(3)).rect, true);
    EXPECT_EQ(config.balancedDice, 1);
    EXPECT_EQ(config.noEarlySeven, 1);
    items = draw(true);
    EXPECT_EQ(only(items, "button", rowTop(2)).text, "lobby.yes");
    const char* ports[] = {"house.ports_shuffled", "house.ports_none", "house.ports_standard"};
    for (const char* expected : ports) {
        click(only(draw(true), "button", rowTop(4)).rect, true);
        EXPECT_EQ(only(draw(true), "button", rowTop(4)).text, expected);
    }
    EXPECT_EQ(config.portsMode, 0);

    // Under the event cards balanced dice read "no", are cleared and cannot be chosen.
    config.eventCards = 1;
    items = draw(true);
    EXPECT_EQ(config.balancedDice, 0);
    const ui::ProbeItem& balanced = only(items, "button", rowTop(2));
    EXPECT_EQ(balanced.text, "lobby.no");
    EXPECT_FALSE(balanced.enabled);
    click(balanced.rect, true);
    EXPECT_EQ(config.balancedDice, 0);
}

}  // namespace
}  // namespace pelmora::client
