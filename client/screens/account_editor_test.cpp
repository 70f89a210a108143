// The account screen's and the board editor's logic in the application of this process (offscreen
// window, fixed clock): the percent and date texts, the loopback test, the editor's tools and cycles, a
// map far outside the area drawn without overflow, and the back buttons that destroy their screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include <chrono>
#include <functional>
#include <thread>

#include "client/app/app_fixture.hpp"
#include "client/app/all_screens.hpp"
#include "client/screens/account_screen.hpp"
#include "client/screens/editor_screen.hpp"
#include "client/screens/main_menu.hpp"
#include "gfx_testing.hpp"
#include "net/server_client.hpp"
#include "testing/server_process_fixture.hpp"

namespace pelmora::client {
namespace {

using engine::HexSpec;
using engine::PortSpec;
using engine::PortType;
using engine::Terrain;

TEST(AccountTexts, PercentRoundsHalvesUpInSixtyFourBits) {
    struct Case {
        std::uint64_t part, whole, expected;
    };
    const Case cases[] = {
        {7, 9, 78}, {1, 8, 13}, {0, 0, 0}, {5, 0, 0}, {1, 3, 33}, {2, 3, 67}, {1, 200, 1}, {1, 201, 0},
        // 100 × wins passes 32 bits.
        {4294967295u, 4294967295u, 100}, {4294967295u, 2 * 4294967295ull, 50}, {50000000, 100000000, 50},
    };
    for (const Case& c : cases) EXPECT_EQ(percentOf(c.part, c.whole), c.expected) << c.part << "/" << c.whole;
}

TEST(AccountTexts, RecentGameDatesInLocalTimeOrAQuestionMark) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(recentGameDate(0), "01/01/1970");
    EXPECT_EQ(recentGameDate(1767225599), "31/12/2025");
    EXPECT_EQ(recentGameDate(std::numeric_limits<std::uint64_t>::max()), "?");
    EXPECT_EQ(recentGameDate(static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())), "?");
}

TEST(AccountTexts, LoopbackHosts) {
    for (const char* host : {"127.0.0.1", "127.1.2.3", "localhost", "::1", "[::1]"}) EXPECT_TRUE(isLoopbackHost(host)) << host;
    for (const char* host : {"", "128.0.0.1", "127.example.org", "192.0.2.1", "localhost.example", "::2"})
        EXPECT_FALSE(isLoopbackHost(host)) << host;
}

// A left click at window pixels, one frame for each step.
void click(testing::TestApp& test, float x, float y) {
    gfxtest::InjectMouseMove(x, y);
    test.frames(1);
    gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, true);
    test.frames(1);
    gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, false);
}

// The enabled widgets of the last frame that a player clicks or types into.
std::vector<ui::ProbeItem> controls(const App& a) {
    std::vector<ui::ProbeItem> found;
    for (const ui::ProbeItem& item : a.ui.probedItems()) {
        if (item.kind == "button" || item.kind == "field" || item.kind == "checkbox") {  // a stepper is its buttons
            found.push_back(item);
        }
    }
    return found;
}

// Every control wholly inside the 1280 × 720 window and none over another; the names of those that fail.
std::string misplaced(const std::vector<ui::ProbeItem>& items) {
    std::string faults;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Rectangle& r = items[i].rect;
        if (r.x < 0 || r.y < 0 || r.x + r.width > 1280.5f || r.y + r.height > 720.5f) {
            faults += " [" + items[i].text + " outside]";
        }
        for (std::size_t j = 0; j < i; ++j) {
            const Rectangle& o = items[j].rect;
            if (std::min(r.x + r.width, o.x + o.width) - std::max(r.x, o.x) > 0.5f &&
                std::min(r.y + r.height, o.y + o.height) - std::max(r.y, o.y) > 0.5f) {
                faults += " [" + items[i].text + " over " + items[j].text + "]";
            }
        }
    }
    return faults;
}

class ScreensInApp : public ::testing::Test {
protected:
    App& start() {
        test.writeSettings("language = en\nserver_host = 127.0.0.1\nserver_port = 9\nserver_tls = 0\n");
        return test.start();
    }
    EditorScreen& editor() {
        App& a = *test.app;
        return a.openEditorScreen();
    }
    testing::TestApp test;
};

TEST_F(ScreensInApp, EditorToolsFollowTheirCycles) {
    start();
    EditorScreen& e = editor();
    EXPECT_EQ(e.map.name, "My island");
    EXPECT_TRUE(e.map.hexes.empty());

    // Terrain: hills, then forest keeps the number; desert drops it.
    e.terrain = Terrain::Hills;
    e.applyTool({0, 0}, -1, false);
    ASSERT_EQ(e.map.hexes.size(), 1u);
    e.tool = EditorTool::Numbers;
    const int forwards[] = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 2};
    for (int expected : forwards) {
        e.applyTool({0, 0}, -1, false);
        EXPECT_EQ(e.map.hexes[0].number, expected);
    }
    e.applyTool({0, 0}, -1, true);
    EXPECT_EQ(e.map.hexes[0].number, 12);
    e.map.hexes[0].number = 7;  // not in the cycle
    e.applyTool({0, 0}, -1, true);
    EXPECT_EQ(e.map.hexes[0].number, 12);
    e.tool = EditorTool::Terrain;
    e.terrain = Terrain::Forest;
    e.applyTool({0, 0}, -1, false);
    EXPECT_EQ(e.map.hexes[0].terrain, Terrain::Forest);
    EXPECT_EQ(e.map.hexes[0].number, 12);
    e.terrain = Terrain::Desert;
    e.applyTool({0, 0}, -1, false);
    EXPECT_EQ(e.map.hexes[0].number, 0);
    ASSERT_EQ(e.map.hexes.size(), 1u);
    e.tool = EditorTool::Numbers;
    e.applyTool({0, 0}, -1, false);
    EXPECT_EQ(e.map.hexes[0].number, 0) << "no number on a desert";
    e.applyTool({1, 0}, -1, false);
    EXPECT_EQ(e.map.hexes.size(), 1u) << "no hex from the numbers tool";

    // Ports: forwards none, 3:1, brick .. ore, none; backwards the reverse; a port stays last in the list.
    e.tool = EditorTool::Ports;
    e.applyTool({0, 0}, -1, false);
    EXPECT_TRUE(e.map.ports.empty());
    e.map.ports.push_back(PortSpec{5, 5, 2, PortType::Wool});
    for (int type = 0; type <= 5; ++type) {
        e.applyTool({0, 0}, 3, false);
        ASSERT_EQ(e.map.ports.size(), 2u);
        EXPECT_EQ(static_cast<int>(e.map.ports.back().type), type);
        EXPECT_EQ(e.map.ports.back().side, 3);
    }
    e.applyTool({0, 0}, 3, false);
    EXPECT_EQ(e.map.ports.size(), 1u);
    e.applyTool({0, 0}, 3, true);
    EXPECT_EQ(e.map.ports.back().type, PortType::Ore);
    e.applyTool({0, 0}, 3, true);
    EXPECT_EQ(e.map.ports.back().type, PortType::Grain);

    // Sea removes the cell's ports, erase the hex and its ports; other cells keep theirs.
    e.tool = EditorTool::Terrain;
    e.terrain = Terrain::Sea;
    e.applyTool({0, 0}, -1, false);
    EXPECT_EQ(e.map.ports.size(), 1u);
    e.map.ports.push_back(PortSpec{0, 0, 1, PortType::Generic});
    e.tool = EditorTool::Erase;
    e.applyTool({0, 0}, -1, false);
    EXPECT_TRUE(e.map.hexes.empty());
    ASSERT_EQ(e.map.ports.size(), 1u);
    EXPECT_EQ(e.map.ports[0].q, 5);
}

TEST_F(ScreensInApp, SavingOverAnotherMapsFileAsksFirst) {
    start();
    EditorScreen& e = editor();
    const std::string path = mapsDirectory() + "/a_b.pmm";
    e.map.name = "a b";
    e.save();
    EXPECT_EQ(e.status, "Board saved.");
    ASSERT_EQ(e.mapFiles.size(), 1u);
    e.map.name = "a.b";  // the same file name
    e.save();
    EXPECT_NE(e.status, "Board saved.");
    EXPECT_NE(e.status.find("a b"), std::string::npos) << e.status;
    EXPECT_EQ(loadMapFile(path)->name, "a b");
    e.save();
    EXPECT_EQ(e.status, "Board saved.");
    EXPECT_EQ(loadMapFile(path)->name, "a.b");
    e.map.hexes.push_back(HexSpec{0, 0, Terrain::Desert, 0});
    e.save();  // the same map again: at once
    EXPECT_EQ(e.status, "Board saved.");
    EXPECT_EQ(loadMapFile(path)->hexes.size(), 1u);
    EXPECT_EQ(listMapFiles().size(), 1u);
}

TEST_F(ScreensInApp, ALongMessageBeforeTheVerdictWrapsWhole) {
    App& a = start();
    EditorScreen& e = editor();
    a.ui.probing = true;
    test.frames(2);
    auto line = [&]() -> const ui::ProbeItem* {
        for (const ui::ProbeItem& item : a.ui.probedItems())
            if (item.text.find("board") != std::string::npos || item.whole.find("board") != std::string::npos)
                return &item;
        return nullptr;
    };
    ASSERT_NE(line(), nullptr);
    EXPECT_EQ(line()->kind, "label") << "the verdict alone fits on one line";
    e.status = "The clipboard holds no valid board, and this message goes on well past the buttons' edge.";
    test.frames(1);
    ASSERT_NE(line(), nullptr);
    EXPECT_EQ(line()->kind, "text");
    EXPECT_TRUE(line()->whole.empty()) << line()->text;
    EXPECT_NE(line()->text.find(" \u00b7 "), std::string::npos) << line()->text;
    EXPECT_LE(line()->rect.y + line()->rect.height, 720.5f);
    EXPECT_LE(line()->rect.height, 40.5f) << "two lines in the line's box";
    a.ui.probing = false;
}

TEST_F(ScreensInApp, AMapFarOutsideTheAreaIsDrawnWithoutOverflow) {
    start();
    EditorScreen& e = editor();
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    e.map.hexes = {HexSpec{hi, hi, Terrain::Forest, 8}, HexSpec{lo, lo, Terrain::Hills, 5}, HexSpec{0, 0, Terrain::Sea, 0}};
    e.map.ports = {PortSpec{hi, hi, 0, PortType::Generic}, PortSpec{hi, lo, 1, PortType::Brick},
                   PortSpec{lo, lo, 3, PortType::Ore}, PortSpec{lo, hi, 5, PortType::Generic},
                   PortSpec{0, 0, 9, PortType::Generic}, PortSpec{0, 0, -1, static_cast<PortType>(200)}};
    test.frames(3);
    EXPECT_EQ(internals(*test.app).screen(), Screen::Editor);
    EXPECT_EQ(e.map.hexes.size(), 3u);
    EXPECT_EQ(e.map.ports.size(), 6u);
    // The far cells place where their coordinates say, in double.
    const EditorGeometry g = editorGeometry(250, 60, 1022, 610, 1.0f);
    const Vector2 far = g.centre(hi, 0);
    EXPECT_GT(far.x, 1e10f);
    const Vector2 near = g.centre(1, 0);
    EXPECT_NEAR(near.x - g.cx, g.size * 1.7320508f, 1e-3);
}

TEST_F(ScreensInApp, SavedShowsThreeSecondsFromTheFrameAfterANewOkTag) {
    App& a = start();
    a.openAccountScreen();
    test.frames(2);
    AccountScreen& screen = *internals(a).accountScreen();
    EXPECT_EQ(screen.lastOkTag, -1);
    a.networkController.lastOk = 5;
    test.frames(1);
    EXPECT_EQ(screen.lastOkTag, 5);
    const double first = screen.lastOkTime;
    test.frames(60);
    // The same tag again does not restart the three seconds; a new one does.
    a.networkController.lastOk = 5;
    test.frames(1);
    EXPECT_EQ(screen.lastOkTime, first);
    a.networkController.lastOk = 6;
    test.frames(1);
    EXPECT_EQ(screen.lastOkTag, 6);
    EXPECT_GT(screen.lastOkTime, first + 0.9);
}

TEST_F(ScreensInApp, BackButtonsLeaveAfterTheScreensDraw) {
    App& a = start();
    a.openAccountScreen();
    test.frames(2);
    ASSERT_EQ(internals(a).screen(), Screen::Account);
    // The sign-in page's back button: at (R, Y + 118) of the 560-wide panel in a 1280 × 720 window.
    click(test, 360 + 36 + 250 + 125, 64 + 224 + 118 + 20);
    test.frames(2);
    EXPECT_EQ(internals(a).screen(), Screen::MainMenu);
    EXPECT_EQ(internals(a).accountScreen(), nullptr);

    // The editor's back button sets its flag; the App returns to the menu after the draw.
    a.openEditorScreen();
    test.frames(2);
    click(test, 250 + 1022 - 184 + 90, 60 + 610 + 6 + 20);
    test.frames(1);
    EXPECT_EQ(internals(a).screen(), Screen::MainMenu);
}

// The account screen drawn by hand in the frame of its back click: the draw only asks to leave, the
// screen is whole after it, and the frame loop's next frame returns to the menu.
TEST_F(ScreensInApp, TheAccountScreenOutlivesTheDrawThatLeavesIt) {
    App& a = start();
    a.openAccountScreen();
    test.frames(2);
    AccountScreen* const account = internals(a).accountScreen().get();
    ASSERT_NE(account, nullptr);
    gfxtest::InjectMouseMove(360 + 36 + 250 + 125, 64 + 224 + 118 + 20);
    test.frames(1);
    gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, true);
    test.frames(1);  // the press is read at the end of this frame
    BeginDrawing();
    a.ui.beginFrame(a.fonts, a.uiScale());
    account->draw();
    EXPECT_EQ(internals(a).accountScreen().get(), account);
    EXPECT_EQ(internals(a).screen(), Screen::Account);
    EXPECT_TRUE(account->leaveRequested());
    a.ui.endFrame();
    EndDrawing();
    gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, false);
    test.frames(1);
    EXPECT_EQ(internals(a).screen(), Screen::MainMenu);
    EXPECT_EQ(internals(a).accountScreen(), nullptr);
}

TEST_F(ScreensInApp, LocalSetUpOfSixSeatsKeepsBackAndHouseRulesInTheWindow) {
    App& a = start();
    a.ui.probing = true;
    MainMenu& menu = *internals(a).mainMenu();
    menu.mode = MainMenu::Mode::LocalSetup;
    menu.playerCount = 6;
    for (int percent : {100, 115, 130}) {
        a.settings.ui_scale = percent;
        test.frames(2);
        const std::vector<ui::ProbeItem> items = controls(a);
        EXPECT_EQ(misplaced(items), "") << percent;
        int back = 0;
        int houseRules = 0;
        for (const ui::ProbeItem& item : items) {
            if (item.text == a.tr("menu.back")) ++back;
            if (item.text == a.tr("menu.house_rules")) ++houseRules;
        }
        EXPECT_EQ(back, 1) << percent;
        EXPECT_EQ(houseRules, 1) << percent;
    }
    // The house rules are reached from the moved button at the largest scale.
    for (const ui::ProbeItem& item : controls(a)) {
        if (item.text != a.tr("menu.house_rules")) continue;
        click(test, item.rect.x + item.rect.width / 2, item.rect.y + item.rect.height / 2);
        test.frames(1);
        break;
    }
    EXPECT_EQ(menu.mode, MainMenu::Mode::HouseRules);
    a.ui.probing = false;
}

TEST_F(ScreensInApp, AnUnreachableServerSaysWhichButtonSetsItsAddress) {
    App& a = start();  // port 9 of the loopback: refused
    a.ui.probing = true;
    a.openAccountScreen();
    const auto server = a.networkController.serverClient();
    ASSERT_NE(server, nullptr);
    // The refusal comes on the link's own thread: waited for on the clock, not on a count of frames
    // (a busy machine draws them slowly or quickly without the refusal coming sooner).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (server->state != net::ServerClient::kOffline && std::chrono::steady_clock::now() < deadline) {
        test.frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(server->state, net::ServerClient::kOffline);
    test.frames(2);
    bool hint = false;
    bool button = false;
    for (const ui::ProbeItem& item : a.ui.probedItems()) {
        hint = hint || (item.kind == "text" && item.text == a.tr("account.status.unreachable_hint"));
        button = button || (item.kind == "button" && item.text == a.tr("account.server_settings"));
    }
    EXPECT_TRUE(hint);
    EXPECT_TRUE(button);
    a.ui.probing = false;
}

class AccountOnServer : public pelmora::testing::ServerOnLoopback {
protected:
    void TearDown() override { test.app.reset(); }
    // Frames until the condition holds or 60 s have passed (replies of the server on a busy machine).
    bool framesUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            test.app->frame();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    testing::TestApp test;
};

// The profile page's back button destroys the screen after its draw: nothing of it (the right panel
// included) is drawn or touched by a destroyed screen.
TEST_F(AccountOnServer, BackFromTheProfileLeavesAfterTheDraw) {
    startServer("[webrtc]\nice_servers =\n");
    test.writeSettings("language = en\nserver_host = 127.0.0.1\nserver_port = " + std::to_string(port) +
                       "\nserver_tls = 0\nice_servers =\n");
    App& a = test.start();
    a.openAccountScreen();
    const auto server = a.networkController.serverClient();
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(framesUntil([&] { return server->state == net::ServerClient::kConnected; })) << server->state;
    click(test, 640, 64 + 224 + 58 + 23);  // the guest button
    ASSERT_TRUE(framesUntil([&] { return server->state == net::ServerClient::kSignedIn; })) << server->state;
    test.frames(2);
    ASSERT_EQ(internals(a).screen(), Screen::Account);
    click(test, 90 + 30 + 205 + 100, 64 + 448 + 20);  // the profile's back button
    test.frames(1);
    EXPECT_EQ(internals(a).screen(), Screen::MainMenu);
    EXPECT_EQ(internals(a).accountScreen(), nullptr);
    EXPECT_EQ(server->state, net::ServerClient::kSignedIn) << "leaving the screen keeps the session";
}

// A server that asks for an invitation code: its registration page, with four fields, at the largest
// scale keeps the server and back buttons in the window.
TEST_F(AccountOnServer, RegistrationWithAnInvitationCodeFitsAtTheLargestScale) {
    startServer("[webrtc]\nice_servers =\n[accounts]\ninvite_code = Secret42\n");
    test.writeSettings("language = fr\nui_scale = 130\nserver_host = 127.0.0.1\nserver_port = " +
                       std::to_string(port) + "\nserver_tls = 0\nice_servers =\n");
    App& a = test.start();
    a.ui.probing = true;
    a.openAccountScreen();
    const auto server = a.networkController.serverClient();
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(framesUntil([&] { return server->state == net::ServerClient::kConnected; })) << server->state;
    ASSERT_TRUE(server->welcome.inviteRequired);
    internals(a).accountScreen()->registering = true;
    test.frames(2);
    const std::vector<ui::ProbeItem> items = controls(a);
    EXPECT_EQ(misplaced(items), "");
    int fields = 0;
    bool serverButton = false;
    bool back = false;
    for (const ui::ProbeItem& item : items) {
        if (item.kind == "field") ++fields;
        serverButton = serverButton || item.text == a.tr("account.server_settings");
        back = back || item.text == a.tr("menu.back");
    }
    EXPECT_EQ(fields, 4) << "user name, password, its confirmation and the invitation code";
    EXPECT_TRUE(serverButton);
    EXPECT_TRUE(back);
    // The field labels beside the fields are drawn whole.
    for (const char* key : {"account.username", "account.password", "account.password_confirm", "account.invite_code"}) {
        bool whole = false;
        for (const ui::ProbeItem& item : a.ui.probedItems()) whole = whole || item.text == a.tr(key);
        EXPECT_TRUE(whole) << key;
    }
    a.ui.probing = false;
}

}  // namespace
}  // namespace pelmora::client
