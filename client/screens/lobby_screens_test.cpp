// The saves page, the join screen and the lobby in the real application object, in one offscreen
// window on a fixed frame clock, with input injected through the graphics layer. A second network
// controller of the test plays the other end of a room: the host the application joins, or the player
// who joins the application's room. Each test program runs in a network namespace of its own (made at
// start, loopback only), so the beacons and the game traffic never leave it; without the right to make
// one, the tests that open sockets skip.
#include <gtest/gtest.h>

#include <sched.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "client/app/app.hpp"
#include "client/app/app_fixture.hpp"
#include "client/session/local_session.hpp"
#include "client/app/all_screens.hpp"
#include "client/base/board_map.hpp"
#include "client/screens/main_menu.hpp"
#include "engine/board_generation.hpp"
#include "client/session/replay_session.hpp"
#include "client/base/save_records.hpp"
#include "client/netplay/network_controller_fixture.hpp"
#include "client/screens/join_screen.hpp"
#include "client/screens/lobby_screen.hpp"
#include "client/screens/saves_page.hpp"
#include "client/screens/house_rules_dialog.hpp"
#include "gfx_testing.hpp"
#include "platform/services.hpp"
#include "testing/temp_dir_fixture.hpp"

namespace pelmora::client {
namespace {

// ---- The network namespace of the test program ----------------------------------------------------

bool& isolated() {
    // One flag for the whole program, false until the environment below has made its namespace.
    // The cases that open sockets read it through the macro, so a failed setup makes them skip
    // instead of running on the machine's real network.
    static bool value = false;
    return value;
}

class IsolatedNetwork : public ::testing::Environment {
public:
    void SetUp() override {
        // Before any thread exists, so every later thread and child is in the new namespace.
        isolated() = ::unshare(CLONE_NEWNET) == 0 && std::system("ip link set lo up >/dev/null 2>&1") == 0;
        if (!isolated()) std::printf("network namespaces unavailable: the network cases skip\n");
    }
};
// Googletest takes ownership of the environment and deletes it, so the plain new is right and
// nothing here may free it. Registering from a namespace-scope initializer puts it in place before
// the tests run.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new IsolatedNetwork);

// GTEST_SKIP() returns from the function it stands in. The macro therefore belongs in the test
// body itself, before anything opens a socket; inside a helper it would end only the helper and
// the case would go on.
#define REQUIRE_ISOLATED_NETWORK() \
    if (!isolated()) GTEST_SKIP() << "no network namespace could be made (needs CAP_SYS_ADMIN)"

// ---- Colours the probes look for --------------------------------------------------------------------

constexpr Color kGreen{58, 130, 90, 255};
constexpr Color kRed{186, 64, 52, 255};
constexpr Color kStandard{176, 118, 62, 255};
constexpr Color kDisabled{190, 180, 168, 255};
constexpr Color kPanel{250, 244, 228, 255};
constexpr Color kSky{150, 196, 222, 255};

// Compares channel by channel and ignores alpha. The default tolerance leaves room for small
// rendering differences and still keeps the probed colours apart: kRed and kStandard, for example,
// differ by 54 in green.
bool near(Color a, Color b, int tolerance = 12) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string describe(Color c) {
    // The channels are bytes; std::to_string takes them as integers, so a failure message shows
    // 186 and not a character.
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// ---- The application under test ---------------------------------------------------------------------

class ScreensTest : public ::testing::Test {
protected:
    // The order matters: the environment variables and the data folder are set before the App is
    // constructed, and the server settings before init(), so nothing at start-up works with the
    // user's own folder or with other values.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The last argument is 0 here, so a thread count already set in the environment wins. The
        // video driver and the time zone are forced with 1 because the cases depend on them.
        setenv("LP_NUM_THREADS", "2", 0);
        setenv("TZ", "UTC", 1);
        // Makes the C library read TZ again. Without it a zone cached earlier could still be used
        // for the dates that the pages show.
        tzset();
        platform::setDataDirOverride(data.path().string());
        LaunchOptions options;
        options.registerUrlScheme = false;
        app = std::make_unique<App>(std::move(options));
        app->settings.server_host = "127.0.0.1";
        app->settings.server_port = 9;
        app->init();
        // A fatal failure in SetUp() keeps the test body from running, so without a window a case
        // stops here with one clear failure. TearDown() still runs.
        ASSERT_TRUE(IsWindowReady());
        // With a fixed step, waiting is counted in frames and not in real time: 30 frames are one
        // second, however fast or slow the machine draws.
        gfxtest::SetFixedFrameTime(1.0 / 30.0);
        // The namespace has only loopback, so both controllers announce their rooms to 127.0.0.1.
        // Each needs the setting, because either side may be the host.
        app->networkController.beaconDestinations = [] { return std::vector<std::string>{"127.0.0.1"}; };
        peer.beaconDestinations = [] { return std::vector<std::string>{"127.0.0.1"}; };
        peer.noIceServers = true;
        app->networkController.noIceServers = true;
        // Makes the UI record what it draws. widget() and widgetsAt() search that record, so
        // without it they would find nothing.
        app->ui.probing = true;
        // The texts with arguments that the cases read back, whatever the language files hold.
        app->textTable.parse("lobby.seconds = {0} s\njoin.room_line = {0} {1} {2}/{3}\nlobby.lan_address = LAN {0}\n");
        // Parks the cursor in the corner that click() also returns to, so the first frames are
        // drawn without a hovered widget.
        gfxtest::InjectMouseMove(2, 715);
        frames(2);
    }

    void TearDown() override {
        // The peer stops before the application goes, and the application is destroyed while the
        // data folder still points at the temporary one, so anything it writes on the way out
        // lands there. Only then is the override lifted.
        peer.stop();
        app.reset();
        platform::setDataDirOverride("");
    }

    // One frame of the application, with the test's own controller driven beside it.
    void frame() {
        // The fixture drives the peer nowhere else, so a case that waits for an answer from the
        // other side has to run frames; sleeping would not advance it. The step equals the fixed
        // frame time, which keeps both clocks level.
        peer.update(1.0f / 30.0f);
        app->frame();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Frames until the condition holds, at most `limit` of them; whether it held.
    bool until(const std::function<bool()>& condition, int limit = 900) {
        // The condition is tested before each frame, so one that already holds costs no frame, and
        // once more after the last, so the effect of that frame counts. The default limit of 900
        // frames is 30 seconds of frame time.
        for (int i = 0; i < limit; ++i) {
            if (condition()) return true;
            frame();
        }
        return condition();
    }

    // A left click at a logical point (the test window has the UI scale 1).
    void click(float x, float y) {
        // Move, press and release each get a frame of their own, so the widget sees the cursor
        // over it before the button goes down, and the press and the release as two separate
        // events. One click thus takes four frames, which matters where the state after it is
        // short-lived.
        gfxtest::InjectMouseMove(x, y);
        frame();
        gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, true);
        frame();
        gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, false);
        frame();
        // Away from every widget, so that no hover lightens what the probes read.
        gfxtest::InjectMouseMove(2, 715);
        frame();
    }
    void type(float x, float y, const std::string& text) {
        // The click gives the field the focus, the text is added to what it already holds, and
        // Enter ends the entry. A case that wants to replace the content has to empty the field
        // first, as clearCode() does.
        click(x, y);
        gfxtest::InjectText(text.c_str());
        frame();
        gfxtest::InjectKey(KEY_ENTER, true);
        frame();
        gfxtest::InjectKey(KEY_ENTER, false);
        frame();
    }

    // The widgets of the last frame: the first of a kind whose label is the text of `key`, and every
    // one of a kind whose rectangle starts at the logical point.
    const ui::ProbeItem* widget(std::string_view kind, std::string_view key) {
        const std::string_view text = app->tr(key);
        for (const ui::ProbeItem& item : app->ui.probedItems()) {
            // Compares addresses, not characters: the label must be the very text that the table
            // holds for the key. Two keys that read the same in some language therefore stay
            // apart. The returned pointer leads into the UI's own record, so use it before running
            // another frame.
            if (item.kind == kind && item.origin == text.data()) return &item;
        }
        return nullptr;
    }
    std::vector<ui::ProbeItem> widgetsAt(std::string_view kind, float x, float y) {
        std::vector<ui::ProbeItem> found;
        for (const ui::ProbeItem& item : app->ui.probedItems()) {
            // The exact float comparison works because the layouts probed this way have
            // whole-number coordinates at UI scale 1. At other scales use widget(), which finds a
            // label wherever it stands.
            if (item.kind == kind && item.rect.x == x && item.rect.y == y) found.push_back(item);
        }
        return found;
    }

    // Reads back the whole screen for one pixel. That suits single probes; a scan over an area can
    // keep one Pixels object instead, as the search for the failure text does.
    Color pixel(int x, int y) { return gfxtest::ReadScreenPixels().at(x, y); }
    ::testing::AssertionResult colourAt(int x, int y, Color expected) {
        const Color c = pixel(x, y);
        if (near(c, expected)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "at (" << x << ", " << y << "): " << describe(c) << ", expected "
                                             << describe(expected);
    }
    void screenshot(const std::string& name) {
        const char* folder = std::getenv("PELMORA_SCREENSHOT_DIR");
        // Pictures are an aid for looking at the screens, not part of a check: without the folder
        // in the environment nothing is written and the case goes on.
        if (folder == nullptr || *folder == '\0') return;
        TakeScreenshot((std::filesystem::path(folder) / name).string().c_str());
    }

    // Declared first and so destroyed last: the temporary folder outlives the application and the
    // peer even where TearDown() did not release them.
    pelmora::testing::TempDir data;
    std::unique_ptr<App> app;
    NetworkController peer;
};

// ---- Saves and replays --------------------------------------------------------------------------------

std::vector<SeatInfo> botSeats(int n, const char* prefix) {
    std::vector<SeatInfo> seats;
    for (int i = 0; i < n; ++i) {
        SeatInfo seat;
        seat.kind = SeatInfo::kBot;
        // Names count from 1, so the prefix "Ana" with three seats gives Ana1, Ana2 and Ana3.
        seat.name = std::string(prefix) + std::to_string(i + 1);
        seat.connected = 1;
        seat.botLevel = 1;
        seats.push_back(seat);
    }
    return seats;
}

// A local game of bots, played `steps` bot steps in (or to its end when steps is negative).
LocalSession playedGame(int steps, std::uint64_t seed = 7) {
    engine::GameConfig config;
    config.players = 3;
    std::optional<LocalSession> session = LocalSession::create(config, seed, botSeats(3, "Ana"));
    EXPECT_TRUE(session);
    // A negative count switches the bound off, so the loop then ends at game over or when
    // stepBot() refuses. With a count, the game may still end earlier, and the session is returned
    // as it stands. Config, seats and seed are fixed, so cases differ only in seed and length.
    for (int i = 0; steps < 0 || i < steps; ++i) {
        if (session->state().phase == engine::Phase::GameOver) break;
        if (!session->stepBot()) break;
    }
    // The explicit move is needed because *session is not a plain local variable: returning it
    // without std::move would ask for a copy of the session.
    return std::move(*session);
}

// The saves page as the menu shows it in its saves mode, in the application's own frames.
class SavesPageTest : public ScreensTest {
protected:
    MainMenu& menu() { return *internals(*app).mainMenu(); }
    // The cases store their files before calling this, so that the lists hold them. The assertion
    // leaves only this helper, which is why callers check the list sizes again before they index
    // into them.
    void openPage() {
        menu().openSaves();
        ASSERT_EQ(menu().mode, MainMenu::Mode::Saves);
        frames(2);
    }
};

// The page's rows start 36 below each section title: saves at 192, replays at 420 (page top 140).
constexpr float kSaveRow0 = 192;
constexpr float kReplayRow0 = 420;
constexpr float kActionX = 790 + 6;   // left edge of the resume or watch button, inside it
constexpr float kDeleteX = 950 + 6;

TEST(SaveTexts, DateIsDayMonthHourMinuteAndUnrepresentableTimesReadAsAQuestionMark) {
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(saveDateText(0), "01/01 00:00");
    EXPECT_EQ(saveDateText(1767225599), "31/12 23:59");  // 2025-12-31 23:59:59
    // One second before the epoch is 31 December 1969, 23:59:59. The text carries no year, so it
    // equals the one above; negative times are valid input and must not fall into the question
    // mark.
    EXPECT_EQ(saveDateText(-1), "31/12 23:59");
    // Years beyond what struct tm holds: localtime gives no result.
    EXPECT_EQ(saveDateText(std::int64_t{1} << 62), "?");
    EXPECT_EQ(saveDateText(INT64_MIN), "?");
}

TEST(SaveTexts, LineNamesKindDateSeatsTurnAndOnlyARealWinner) {
    setenv("TZ", "UTC", 1);
    tzset();
    // A table of its own with short patterns, so the expected lines depend on neither the language
    // files nor the application.
    TextTable texts;
    texts.parse("saves.line = {0}|{1}|{2}|{3}\nsaves.winner = won by {0}\nsaves.kind_local = L\n"
                "saves.kind_hosted = H\nsaves.kind_replay = R\n");
    SaveEntry entry;
    // One day, five hours and seven minutes after the epoch, 104820 seconds: 2 January, 05:07 in
    // UTC.
    entry.record.time = 86400 + 3600 * 5 + 60 * 7;
    entry.record.resume.seats = {LobbySeat{LobbySeat::kHuman, "Ana", true, false, 1},
                                 LobbySeat{LobbySeat::kBot, "Bo", true, false, 1}};
    entry.turn = 12;
    // The entry has two seats, so only 0 and 1 name a winner. 255 lies past the list just as the 2
    // further down does, and the line must then end at the turn.
    entry.winner = 255;
    EXPECT_EQ(saveLineText(texts, entry), "L|02/01 05:07|Ana, Bo|12");
    entry.record.kind = SaveKind::Hosted;
    entry.winner = 2;  // past the seat list: no winner
    EXPECT_EQ(saveLineText(texts, entry), "H|02/01 05:07|Ana, Bo|12");
    entry.record.kind = SaveKind::Replay;
    entry.winner = 1;
    // Neither pattern of the table contains the dash, so it is the code that joins the line and
    // the winner text, and only when there is a winner.
    EXPECT_EQ(saveLineText(texts, entry), "R|02/01 05:07|Ana, Bo|12 \u2014 won by Bo");
}

TEST_F(SavesPageTest, FourSavesShowThreeRowsAndTheReplaysFillTheirSection) {
    LocalSession game = playedGame(40);
    for (int i = 0; i < 4; ++i) {
        // The times run from 1000 to 1003 in the order of saving, so the page has to turn the
        // order round to show 1003 first.
        ASSERT_TRUE(app->saveStore.saveGame("game" + std::to_string(i), makeLocalSaveRecord(game, 1000 + i)));
    }
    LocalSession finished = playedGame(-1);
    ASSERT_EQ(finished.state().phase, engine::Phase::GameOver);
    std::vector<LobbySeat> seats(3);
    for (int i = 0; i < 3; ++i) seats[i] = LobbySeat{LobbySeat::kBot, "Ana" + std::to_string(i + 1), true, false, 1};
    // Six records of one finished game, told apart by their times from 2000 to 2005. That is two
    // more than the section has room for.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(app->saveStore.saveReplay(makeReplayRecord(finished.log(), seats, "", 2000 + i)));

    openPage();
    ASSERT_EQ(menu().saves.size(), 4u);
    ASSERT_EQ(menu().replays.size(), 6u);
    EXPECT_EQ(menu().saves[0].record.time, 1003);  // newest first
    frame();
    screenshot("saves_page.png");
    for (int row = 0; row < 3; ++row) {
        // The probe lies 6 inside the button's left edge, away from the middle where a label could
        // cover the colour, and 19 below the row's top: y is 211, 257 and 303 for the three rows.
        EXPECT_TRUE(colourAt(kActionX, kSaveRow0 + 46 * row + 19, kGreen)) << "save row " << row;
        EXPECT_TRUE(colourAt(kDeleteX, kSaveRow0 + 46 * row + 19, kRed)) << "save row " << row;
    }
    EXPECT_TRUE(colourAt(kActionX, kSaveRow0 + 46 * 3 + 19, kPanel)) << "a fourth save row is drawn";
    // The replays section ends 70 above the panel bottom (700): four rows of 46 from 420 fit.
    for (int row = 0; row < 4; ++row) {
        EXPECT_TRUE(colourAt(kActionX, kReplayRow0 + 46 * row + 19, kGreen)) << "replay row " << row;
    }
    // A fifth row would reach from 604 to 650, past the section's end at 630. The probe at y 623
    // must therefore find bare panel.
    EXPECT_TRUE(colourAt(kActionX, kReplayRow0 + 46 * 4 + 19, kPanel)) << "a fifth replay row is drawn";
}

TEST_F(SavesPageTest, DeletingReloadsBothListsAndEmptySectionsSayNone) {
    LocalSession game = playedGame(30);
    ASSERT_TRUE(app->saveStore.saveGame("only", makeLocalSaveRecord(game, 500)));
    LocalSession finished = playedGame(-1, 9);
    std::vector<LobbySeat> seats(3, LobbySeat{LobbySeat::kBot, "B", true, false, 1});
    ASSERT_TRUE(app->saveStore.saveReplay(makeReplayRecord(finished.log(), seats, "", 600)));
    openPage();
    ASSERT_EQ(menu().saves.size(), 1u);
    ASSERT_EQ(menu().replays.size(), 1u);
    // Copies, not references: the deletion reloads both lists, and a reference into them would not
    // survive the click.
    const std::string savePath = menu().saves[0].path;
    const std::string replayPath = menu().replays[0].path;
    // A message planted by hand, so the check below can tell a reload that clears it from a page
    // that never had one.
    menu().message = "left over";

    frame();
    click(kDeleteX, kSaveRow0 + 19);
    EXPECT_FALSE(std::filesystem::exists(savePath));
    EXPECT_TRUE(menu().saves.empty());
    EXPECT_EQ(menu().replays.size(), 1u);
    EXPECT_TRUE(menu().message.empty()) << "a deletion reloads the page and clears the failure";
    // No row: the resume button's place is panel ground now.
    EXPECT_TRUE(colourAt(kActionX, kSaveRow0 + 19, kPanel));

    // The replay row is still at its old place although the saves section is now empty: the
    // sections have fixed positions and do not move up.
    click(kDeleteX, kReplayRow0 + 19);
    EXPECT_FALSE(std::filesystem::exists(replayPath));
    EXPECT_TRUE(menu().replays.empty());
    EXPECT_TRUE(colourAt(kActionX, kReplayRow0 + 19, kPanel));
}

TEST_F(SavesPageTest, ResumingALocalSaveRestoresItsTurnAndWatchingAReplayOpensTheGame) {
    LocalSession game = playedGame(120);
    // Turn and points are taken from the running game before it is saved. They are the measure for
    // the state rebuilt from the file, which has to match for all three seats.
    const std::uint32_t turn = game.state().turn;
    std::vector<std::int32_t> points;
    for (std::uint8_t seat = 0; seat < 3; ++seat) points.push_back(game.state().totalVictoryPoints(seat));
    ASSERT_TRUE(app->saveStore.saveGame("local", makeLocalSaveRecord(game, 700)));
    openPage();
    ASSERT_EQ(menu().saves.size(), 1u);
    EXPECT_EQ(menu().saves[0].turn, turn);

    frame();
    click(kActionX, kSaveRow0 + 19);
    ASSERT_EQ(internals(*app).screen(), Screen::Game);
    ASSERT_TRUE(internals(*app).gameScreen());
    // A reference into the session that the game screen owns. It is valid only until
    // returnToMenu() below, so all checks on the resumed state stand before that call.
    const engine::GameState& resumed = internals(*app).gameScreen()->session->state();
    EXPECT_EQ(resumed.turn, turn);
    for (std::uint8_t seat = 0; seat < 3; ++seat) EXPECT_EQ(resumed.totalVictoryPoints(seat), points[seat]);
    EXPECT_FALSE(internals(*app).gameScreen()->session->isNetworked());
    app->returnToMenu();

    LocalSession finished = playedGame(-1, 11);
    std::vector<LobbySeat> seats(3, LobbySeat{LobbySeat::kBot, "C", true, false, 1});
    ASSERT_TRUE(app->saveStore.saveReplay(makeReplayRecord(finished.log(), seats, "", 800)));
    openPage();
    ASSERT_EQ(menu().replays.size(), 1u);
    EXPECT_EQ(menu().replays[0].winner, finished.state().winner);
    frame();
    click(kActionX, kReplayRow0 + 19);
    ASSERT_EQ(internals(*app).screen(), Screen::Game);
    // A replay opens the same game screen as a live game, so the type of the session behind it is
    // what tells that the file is being watched and not played.
    EXPECT_NE(dynamic_cast<ReplaySession*>(internals(*app).gameScreen()->session.get()), nullptr);
}

TEST_F(SavesPageTest, ADamagedFileIsLeftAloneAndAnUnopenableSaveSaysFailed) {
    REQUIRE_ISOLATED_NETWORK();  // resuming a hosted save opens a listener
    LocalSession game = playedGame(20);
    SaveRecord hosted = makeLocalSaveRecord(game, 900);
    hosted.kind = SaveKind::Hosted;
    hosted.resume.roomCode = "K7M2QX";
    // More seat tokens than seats: the file decodes, but no host can be built from it.
    hosted.resume.seatTokens.assign(5, SeatToken{});
    ASSERT_TRUE(app->saveStore.saveGame("hosted", hosted));
    const std::string damaged = app->saveStore.folder(false) + "/damaged.pms";
    {
        std::vector<std::uint8_t> bytes = writeSaveFile(makeLocalSaveRecord(game, 950));
        // Cutting the last three bytes leaves a file that starts correctly but cannot be decoded
        // to its end. It is written straight into the folder, because the store itself would write
        // only whole files.
        bytes.resize(bytes.size() - 3);
        std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
    }
    openPage();
    ASSERT_EQ(menu().saves.size(), 1u) << "the damaged file is not listed";
    EXPECT_EQ(menu().saves[0].record.kind, SaveKind::Hosted);

    frame();
    click(kActionX, kSaveRow0 + 19);
    EXPECT_EQ(menu().message, app->tr("saves.failed"));
    EXPECT_EQ(internals(*app).screen(), Screen::MainMenu);
    // A failed resume must leave nothing half open: still the menu, no host in the controller, and
    // both files where they were.
    EXPECT_EQ(app->networkController.gameHost(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(damaged));
    EXPECT_EQ(menu().saves.size(), 1u);
    // The failure shows in red above the back button (panel bottom 700, message at 600).
    bool red = false;
    // One picture serves the whole scan. The tolerance is 40 because the edges of the letters
    // blend with the panel; the panel itself stays far out of range, differing from kRed by 180 in
    // green.
    const gfxtest::Pixels shot = gfxtest::ReadScreenPixels();
    for (int x = 210; x < 600 && !red; ++x) {
        for (int y = 604; y < 622 && !red; ++y) red = near(shot.at(x, y), kRed, 40);
    }
    EXPECT_TRUE(red) << "no failure text";
    click(640, 662);
    EXPECT_EQ(menu().mode, MainMenu::Mode::Main) << "the back button";
}

TEST_F(SavesPageTest, AHostedSaveResumesIntoTheLobby) {
    REQUIRE_ISOLATED_NETWORK();
    LocalSession game = playedGame(20);
    SaveRecord hosted = makeLocalSaveRecord(game, 990);
    hosted.kind = SaveKind::Hosted;
    hosted.resume.roomCode = "K7M2QX";
    // playedGame() seats only bots, so one seat is made human for the player who takes the room up
    // again.
    hosted.resume.seats[0].kind = LobbySeat::kHuman;
    ASSERT_TRUE(app->saveStore.saveGame("hosted", hosted));
    openPage();
    ASSERT_EQ(menu().saves.size(), 1u);
    // click() cannot be used here. It runs four frames, and the lobby lasts only until the frame
    // after the resume, so it would be gone before the checks. The mouse is moved and pressed by
    // hand, and the release takes effect only with the frame further down.
    gfxtest::InjectMouseMove(kActionX, kSaveRow0 + 19);
    frame();
    gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, true);
    frame();  // takes the press
    frame();  // the page sees it
    gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, false);
    // The room is open again and its lobby on screen; its game is running, so the next frame goes on
    // to the game screen.
    EXPECT_EQ(internals(*app).screen(), Screen::Lobby);
    ASSERT_NE(app->networkController.gameHost(), nullptr);
    EXPECT_STREQ(app->networkController.roomCode(), "K7M2QX");
    EXPECT_TRUE(app->networkController.gameStarted());
    frame();
    EXPECT_EQ(internals(*app).screen(), Screen::Game);
    EXPECT_TRUE(internals(*app).networkGameOnScreen());
}

// ---- Join screen ----------------------------------------------------------------------------------------

// Right panel of the join screen at 1280 × 720: code field (660, 72), address field (660, 160), join
// button (660, 222, 580, 50), back button (850, 410, 200, 46). LAN rows: join button at (430, top).
constexpr float kCodeFieldX = 700, kCodeFieldY = 95;
constexpr float kAddressFieldX = 700, kAddressFieldY = 183;
// The point is 6 inside the button's left edge and at its middle height, 222 + 25. It serves both
// as the colour probe and as the place to click.
constexpr float kCodeJoinX = 666, kCodeJoinY = 247;
constexpr float kLanJoinX = 436;

class JoinScreenTest : public ScreensTest {
protected:
    void openJoin(std::optional<net::JoinLink> link = std::nullopt) {
        app->openJoinScreen(std::move(link));
        ASSERT_EQ(internals(*app).screen(), Screen::Join);
        frames(2);
    }
    // The test's controller hosts a room of four with the default settings; its code.
    std::string hostPeer() {
        RoomSettings settings;
        EXPECT_TRUE(peer.host("Peer", settings, false));
        EXPECT_NE(peer.gameHost(), nullptr);
        // A function that returns a value cannot use the ASSERT macros. If hosting failed, the
        // empty code lets the case go on to a plain failure instead of reading through a null
        // host.
        return peer.gameHost() ? peer.gameHost()->roomCode() : std::string();
    }
    // Players connected to the test's room besides its host.
    std::size_t seatedHumans() {
        std::size_t n = 0;
        if (!peer.gameHost()) return 0;
        const auto& lobby = peer.gameHost()->lobby();
        for (std::size_t j = 0; j < lobby.seats.size(); ++j) {
            // The condition counts as 0 or 1. Asking for the connection as well as the seat's kind
            // lets a wait see a player go, since a human seat without a connected player does not
            // count.
            n += j != lobby.hostSeat && lobby.seats[j].kind == LobbySeat::kHuman && lobby.seats[j].connected;
        }
        return n;
    }
    void clearCode() {
        click(kCodeFieldX, kCodeFieldY);
        // Ten presses are more than the longest code typed in these cases, "K7 M2 QX" with eight
        // characters. Each needs a frame down and a frame up to count as a press of its own.
        for (int i = 0; i < 10; ++i) {
            gfxtest::InjectKey(KEY_BACKSPACE, true);
            frame();
            gfxtest::InjectKey(KEY_BACKSPACE, false);
            frame();
        }
    }
};

TEST_F(JoinScreenTest, TheCodeJoinButtonWaitsForAValidRoomCode) {
    REQUIRE_ISOLATED_NETWORK();
    openJoin();
    EXPECT_TRUE(colourAt(kCodeJoinX, kCodeJoinY, kDisabled)) << "empty code";
    struct Case {
        const char* typed;
        bool valid;
    };
    // A valid code has six characters once dashes and spaces are dropped, in upper or lower case.
    // The refused ones have five or seven characters, or contain i, 0 or l.
    const Case cases[] = {
        {"k7m-2qx", true},  {"K7 M2 QX", true}, {"abcdef", true},  {"k7m2q", false},
        {"k7m2qxa", false}, {"k7m2qi", false},  {"k7m2q0", false}, {"k7m2ql", false},
    };
    for (const Case& c : cases) {
        clearCode();
        type(kCodeFieldX, kCodeFieldY, c.typed);
        auto* screen = internals(*app).joinScreen().get();
        ASSERT_NE(screen, nullptr);
        // The field keeps the text exactly as typed, dash, spaces and case included. Only the
        // judgement whether it is a room code ignores them.
        EXPECT_EQ(screen->code, c.typed);
        EXPECT_TRUE(colourAt(kCodeJoinX, kCodeJoinY, c.valid ? kGreen : kDisabled)) << "code " << c.typed;
    }
    // type() presses Enter after each code, the valid ones too. The idle status shows that Enter
    // in the field only ends the entry and that joining takes the button.
    EXPECT_EQ(app->networkController.status, NetworkController::Status::Idle) << "nothing was submitted";
}

TEST_F(JoinScreenTest, AnnouncedGameIsListedAndJoinedFromItsRow) {
    REQUIRE_ISOLATED_NETWORK();
    openJoin();
    const std::string code = hostPeer();
    ASSERT_TRUE(until([&] { return !app->networkController.lanGames().empty(); }));
    const net::LanGame game = app->networkController.lanGames().front();
    EXPECT_EQ(game.roomCode, code);
    EXPECT_EQ(game.players, 1);
    EXPECT_EQ(game.seats, 4);
    frame();
    screenshot("join_signed_out.png");
    // The rows start at 76 and are 54 apart, so a second one would have its button at 130. The
    // probe 22 below each start finds the first button and then bare panel.
    EXPECT_TRUE(colourAt(kLanJoinX, 76 + 22, kGreen)) << "the row's join button";
    EXPECT_TRUE(colourAt(kLanJoinX, 130 + 22, kPanel)) << "one game, one row";

    // An address that no join could produce, so any write to the setting would show.
    app->settings.last_address = "10.9.9.9";
    click(kLanJoinX, 98);
    ASSERT_TRUE(until([&] { return internals(*app).screen() == Screen::Lobby; }));
    // The lobby screen opens as soon as the join begins, before the host has given a seat. The
    // second wait is for both ends: the host counts the player and the client holds the lobby
    // state.
    ASSERT_TRUE(until([&] { return seatedHumans() == 1 && app->networkController.currentLobby() != nullptr; }));
    EXPECT_EQ(app->settings.last_address, "10.9.9.9") << "a LAN row does not remember an address";
    frames(3);
    screenshot("lobby_joined.png");
}

TEST_F(JoinScreenTest, TypedCodeFindsTheRoomOnTheLanAndATypedAddressJoinsDirectly) {
    REQUIRE_ISOLATED_NETWORK();
    const std::string code = hostPeer();
    openJoin();
    std::string typed = code.substr(0, 3) + "-" + code.substr(3);
    // The code is typed in lower case with a dash, as K7M2QX would become k7m-2qx, so the search
    // has to normalise it before comparing. The cast to unsigned char is needed because
    // std::tolower is undefined for negative values.
    for (char& ch : typed) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    type(kCodeFieldX, kCodeFieldY, typed);
    click(kCodeJoinX, kCodeJoinY);
    ASSERT_TRUE(until([&] { return internals(*app).screen() == Screen::Lobby; }));
    ASSERT_TRUE(until([&] { return seatedHumans() == 1; }));

    // Leave through the lobby and come back with the host's address typed.
    app->leaveToMenu();
    // The host has to notice the departure first. Otherwise the old player would still be counted,
    // and the wait after the second join could succeed before that join had done anything.
    ASSERT_TRUE(until([&] { return seatedHumans() == 0; }));
    openJoin();
    type(kCodeFieldX, kCodeFieldY, code);
    const std::string address = "127.0.0.1:" + std::to_string(inside(peer).listenPort);
    // Typing adds to the field. Without clearing it the code would stand there twice, twelve
    // characters long, and the join button would stay disabled.
    clearCode();
    type(kCodeFieldX, kCodeFieldY, code);
    type(kAddressFieldX, kAddressFieldY, address);
    click(kCodeJoinX, kCodeJoinY);
    EXPECT_EQ(app->settings.last_address, address) << "the code panel remembers the typed address";
    ASSERT_TRUE(until([&] { return internals(*app).screen() == Screen::Lobby; }));
    ASSERT_TRUE(until([&] { return seatedHumans() == 1; }));
}

TEST_F(JoinScreenTest, AJoinLinkFillsTheScreenAndJoinsAtOnce) {
    REQUIRE_ISOLATED_NETWORK();
    const std::string code = hostPeer();
    // A remembered address that differs from the one in the link. It shows which of the two the
    // field takes: the link's when it has one, this one when it has none.
    app->settings.last_address = "10.1.1.1";
    app->handleJoinLink("tarvo://join/" + code + "?lan=127.0.0.1:" + std::to_string(inside(peer).listenPort));
    ASSERT_EQ(internals(*app).screen(), Screen::Join);
    EXPECT_EQ(internals(*app).joinScreen()->code, code);
    EXPECT_EQ(internals(*app).joinScreen()->address, "127.0.0.1:" + std::to_string(inside(peer).listenPort));
    ASSERT_TRUE(until([&] { return internals(*app).screen() == Screen::Lobby && seatedHumans() == 1; }));

    // Without an address the typed one stays in its field and the LAN search finds the room.
    app->leaveToMenu();
    ASSERT_TRUE(until([&] { return seatedHumans() == 0; }));
    app->handleJoinLink("tarvo://join/" + code);
    ASSERT_EQ(internals(*app).screen(), Screen::Join);
    // Still the address from the start of the case, so the join through the first link did not
    // overwrite what the player had last typed.
    EXPECT_EQ(internals(*app).joinScreen()->address, "10.1.1.1");
    EXPECT_EQ(app->networkController.status, NetworkController::Status::Searching);
    ASSERT_TRUE(until([&] { return internals(*app).screen() == Screen::Lobby && seatedHumans() == 1; }));
}

TEST_F(JoinScreenTest, TheStoredSeatTokenGoesOnlyToTheHostThatIssuedIt) {
    REQUIRE_ISOLATED_NETWORK();
    const std::string code = hostPeer();
    SeatToken stored{};
    stored.fill(0x5A);
    NetworkController& network = app->networkController;
    openJoin();
    // The stored code equals the code of the room being joined, so the code alone would allow the
    // token to be sent. Only the different host address can hold it back, which is what this case
    // is about.
    network.rejoinCode = code;
    network.rejoinToken = stored;
    network.rejoinHost = "10.20.30.40:4244";  // earned with another host
    type(kCodeFieldX, kCodeFieldY, code);
    type(kAddressFieldX, kAddressFieldY, "127.0.0.1:" + std::to_string(inside(peer).listenPort));
    click(kCodeJoinX, kCodeJoinY);
    ASSERT_NE(network.gameClient(), nullptr);
    EXPECT_EQ(network.gameClient()->token, SeatToken{}) << "the stored token went to another host";
    ASSERT_TRUE(until([&] { return seatedHumans() == 1; }));
}

TEST_F(JoinScreenTest, NotFoundIsReportedAndTheBackButtonLeavesSafely) {
    REQUIRE_ISOLATED_NETWORK();
    openJoin();
    type(kCodeFieldX, kCodeFieldY, "K7M2QX");
    click(kCodeJoinX, kCodeJoinY);
    EXPECT_EQ(app->networkController.status, NetworkController::Status::Searching);
    // No beacon within 5 s of frame time.
    ASSERT_TRUE(until([&] { return app->networkController.status == NetworkController::Status::NotFound; }, 400));
    EXPECT_EQ(internals(*app).screen(), Screen::Join);
    // The back button destroys the screen that drew it.
    click(950, 433);
    EXPECT_EQ(internals(*app).screen(), Screen::MainMenu);
    EXPECT_EQ(internals(*app).joinScreen(), nullptr);
    // The screen that handled the click no longer exists. Two more frames show that nothing in the
    // frame loop still uses it.
    frames(2);
}

// ---- Lobby --------------------------------------------------------------------------------------------

// At 1280 × 720: seat rows of 56 from 328 with their action button at (430, r + 3, 170, 40) and the bot
// level button at (280, r + 3); settings rows of 52 from 76 with their control at (1024, top, 216, 40);
// start (660, 558), leave (960, 558).
constexpr float kSeatRow0 = 328;
constexpr float kSettingsRow0 = 76;
constexpr float kControlX = 1024;

// The top of a seat row, from 0: row 1 starts at 384. Its buttons reach from 3 to 43 below that,
// so the offset of 23 that the cases add is their middle.
float seatRow(int j) { return kSeatRow0 + 56.0f * static_cast<float>(j); }
// The top of a settings row, from 0: row 3 starts at 232. The controls start at the row's top and
// are 40 high, so the cases add 20 to hit the middle.
float settingsRow(int k) { return kSettingsRow0 + 52.0f * static_cast<float>(k); }

class LobbyScreenTest : public ScreensTest {
protected:
    GameHost& hostFromMenu() {
        app->hostGame();
        EXPECT_EQ(internals(*app).screen(), Screen::Lobby);
        frames(2);
        // The host belongs to the network controller. The reference ends when the room is left, so
        // no case may use it after leaveToMenu() or a press of the leave button.
        return *app->networkController.gameHost();
    }
    // The test's controller joins the application's room.
    void peerJoins(const std::string& code) {
        // The port is read from the controller after the room has opened, so the cases do not
        // depend on a fixed one being free.
        const std::string address = "127.0.0.1:" + std::to_string(inside(app->networkController).listenPort);
        ASSERT_TRUE(peer.join("Joiner", address, code));
        ASSERT_TRUE(until([&] { return peer.currentLobby() != nullptr; }));
    }
};

TEST_F(LobbyScreenTest, HostFillsSeatsWithBotsCyclesTheirLevelAndKicks) {
    REQUIRE_ISOLATED_NETWORK();
    GameHost& host = hostFromMenu();
    screenshot("lobby_host.png");
    // Takes a fresh copy of the seats at each call, because every press may change them. A copy
    // kept from before a click would show the old state.
    const auto seats = [&] { return host.lobby().seats; };
    ASSERT_EQ(seats().size(), 4u);
    // The host's own seat has no controls; the open ones offer a bot.
    EXPECT_FALSE(near(pixel(436, seatRow(0) + 23), kStandard));
    EXPECT_TRUE(colourAt(436, seatRow(1) + 23, kStandard));

    click(500, seatRow(1) + 23);
    ASSERT_EQ(seats()[1].kind, LobbySeat::kBot);
    const std::uint8_t level = seats()[1].botLevel;
    click(350, seatRow(1) + 23);
    // There are three levels and the button steps through them in a ring: from level 1 the presses
    // give 2, 0 and 1 again, which is why three of them come back to the start.
    EXPECT_EQ(seats()[1].botLevel, (level + 1) % 3);
    click(350, seatRow(1) + 23);
    click(350, seatRow(1) + 23);
    EXPECT_EQ(seats()[1].botLevel, level) << "three presses come back to the level";
    click(500, seatRow(1) + 23);
    EXPECT_EQ(seats()[1].kind, LobbySeat::kOpen);

    peerJoins(host.roomCode());
    frames(2);
    // Which seat the joining player gets is the host's decision, so it is looked up: the human
    // seat that is not the host's own.
    int joined = -1;
    for (std::size_t j = 0; j < seats().size(); ++j) {
        if (seats()[j].kind == LobbySeat::kHuman && j != host.hostSeat()) joined = static_cast<int>(j);
    }
    ASSERT_GE(joined, 0);
    EXPECT_TRUE(colourAt(436, seatRow(joined) + 23, kRed)) << "the joined player's kick button";
    click(500, seatRow(joined) + 23);
    // The seat changes at once on the host's side, but the peer learns of it over the network, so
    // its refusal has to be waited for.
    ASSERT_TRUE(until([&] { return peer.gameClient() && peer.gameClient()->state == GameClient::State::Refused; }));
    EXPECT_EQ(peer.gameClient()->rejectReason, static_cast<std::uint8_t>(RejectReason::Kicked));
    EXPECT_EQ(connectionPanelKey(peer.gameClient()), "reject.Kicked");
    EXPECT_EQ(seats()[joined].kind, LobbySeat::kOpen);
}

TEST_F(LobbyScreenTest, HostSettingsReachTheJoinedPlayer) {
    REQUIRE_ISOLATED_NETWORK();
    GameHost& host = hostFromMenu();
    peerJoins(host.roomCode());
    const auto settings = [&] { return host.lobby().settings; };

    // The plus part lies at the right end of the stepper, 20 inside the control's right edge: x is
    // 1024 + 216 - 20 = 1220. The room of four goes to five, and the seat list has to grow with
    // it.
    click(kControlX + 216 - 20, settingsRow(0) + 20);  // players +
    EXPECT_EQ(settings().config.players, 5);
    EXPECT_EQ(host.lobby().seats.size(), 5u);
    const auto board = settings().config.boardKind;
    click(kControlX + 100, settingsRow(1) + 20);
    EXPECT_NE(settings().config.boardKind, board);
    // Row 2 holds three toggles, 72 apart, in place of one control. They start at 1024, 1096 and
    // 1168, and a click 30 inside each hits it.
    click(kControlX + 30, settingsRow(2) + 20);  // friendly robber
    EXPECT_EQ(settings().config.friendlyRobber, 1);
    click(kControlX + 72 + 30, settingsRow(2) + 20);  // event cards
    click(kControlX + 144 + 30, settingsRow(2) + 20);  // harbour master
    EXPECT_EQ(settings().config.harborMaster, 1);
    click(kControlX + 100, settingsRow(4) + 20);
    EXPECT_EQ(settings().hostDeparture, 1);
    click(kControlX + 216 - 20, settingsRow(6) + 20);  // delay + 5
    EXPECT_EQ(settings().takeoverDelay, 35);
    click(kControlX + 100, settingsRow(7) + 20);
    EXPECT_EQ(settings().takeoverLevel, 2);
    click(kControlX + 216 - 20, settingsRow(8) + 20);  // turn timer + 15
    EXPECT_EQ(settings().turnTimer, 15);

    // House rules in their view: the points stepper's "+" (dialog at (690, 60), rows of 46 from 112).
    click(kControlX + 100, settingsRow(3) + 20);
    const std::int32_t points = settings().config.victoryPoints;
    click(690 + 520 - 20 - 18, 112 + 18);
    EXPECT_EQ(settings().config.victoryPoints, points + 1);
    screenshot("lobby_house_rules.png");
    click(870 + 80, 360 + 20);  // close

    // Bot takeover off: the delay turns into text and the level button greys out, for the host too.
    click(kControlX + 100, settingsRow(5) + 20);
    EXPECT_FALSE(settings().botTakeover);
    EXPECT_TRUE(colourAt(kControlX + 6, settingsRow(7) + 20, kDisabled));
    EXPECT_FALSE(near(pixel(kControlX + 20, settingsRow(6) + 20), kStandard)) << "no delay stepper";

    // Compares the whole settings at once, so the wait ends only when every edit above has reached
    // the joined player, whatever number of messages carried them.
    ASSERT_TRUE(until([&] { return peer.currentLobby() && peer.currentLobby()->settings == settings(); }));
}

TEST_F(LobbyScreenTest, JoinedPlayerSeesTheRoomReadOnly) {
    REQUIRE_ISOLATED_NETWORK();
    RoomSettings settings;
    settings.turnTimer = 0;
    ASSERT_TRUE(peer.host("Peer", settings, false));
    GameHost& host = *peer.gameHost();
    app->openJoinScreen(net::JoinLink{host.roomCode(), "127.0.0.1:" + std::to_string(inside(peer).listenPort)});
    ASSERT_TRUE(until([&] { return internals(*app).screen() == Screen::Lobby && app->networkController.currentLobby(); }));
    frames(2);
    // Every control greyed, the numbers as text, the house rules still viewable, no start button.
    const auto controlAt = [&](int k) {
        std::vector<ui::ProbeItem> found = widgetsAt("button", kControlX, settingsRow(k));
        EXPECT_EQ(found.size(), 1u) << "settings row " << k;
        // A missing control yields an empty item, so the case reports it and goes on with the
        // other rows instead of reading past an empty list.
        return found.empty() ? ui::ProbeItem{} : found.front();
    };
    // These rows hold one button each. Row 2 has three toggles and row 3 the house rules, both
    // checked on their own; rows 0, 6 and 8 show numbers, which a viewer sees as labels and not as
    // steppers.
    for (int k : {1, 4, 5, 7}) EXPECT_FALSE(controlAt(k).enabled) << "settings row " << k;
    for (int i = 0; i < 3; ++i) {
        const auto toggle = widgetsAt("button", kControlX + 72.0f * static_cast<float>(i), settingsRow(2));
        ASSERT_EQ(toggle.size(), 1u);
        EXPECT_FALSE(toggle[0].enabled) << "variant " << i;
    }
    const ui::ProbeItem* view = widget("button", "lobby.view");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->enabled);
    EXPECT_EQ(widget("button", "lobby.edit"), nullptr);
    EXPECT_EQ(widget("button", "lobby.start"), nullptr);
    EXPECT_TRUE(widget("button", "lobby.leave")->enabled);
    for (const ui::ProbeItem& item : app->ui.probedItems()) EXPECT_NE(item.kind, "stepper");
    const auto valueAt = [&](int k) {
        std::vector<ui::ProbeItem> found = widgetsAt("label", kControlX, settingsRow(k));
        return found.empty() ? std::string("(none)") : found.front().text;
    };
    EXPECT_EQ(valueAt(0), "4");
    EXPECT_EQ(valueAt(6), app->textTable.translateArgs("lobby.seconds", {"30"}));
    EXPECT_EQ(valueAt(8), app->tr("lobby.no_timer"));
    EXPECT_TRUE(colourAt(966, 583, kRed)) << "leave";
    screenshot("lobby_read_only.png");

    // The host's changes show up; the viewer's clicks change nothing.
    RoomSettings changed = host.lobby().settings;
    changed.config.friendlyRobber = 1;
    changed.turnTimer = 45;
    ASSERT_TRUE(host.setSettings(changed));
    ASSERT_TRUE(until([&] { return app->networkController.currentLobby()->settings == changed; }));
    frames(2);
    EXPECT_EQ(valueAt(8), app->textTable.translateArgs("lobby.seconds", {"45"}));
    const auto robber = widgetsAt("button", kControlX, settingsRow(2));
    ASSERT_EQ(robber.size(), 1u);
    EXPECT_FALSE(robber[0].enabled) << "a flag that is set stays disabled";
    // Close to the toggle's upper edge, above the place of a label, so the probe reads the ground.
    // A set flag must not show as an active button to a viewer.
    EXPECT_TRUE(colourAt(kControlX + 34, settingsRow(2) + 3, kDisabled));
    click(kControlX + 30, settingsRow(2) + 20);
    click(kControlX + 100, settingsRow(3) + 20);  // opens the read-only house rules
    EXPECT_TRUE(internals(*app).lobbyScreen()->houseRulesOpen);
    click(690 + 520 - 20 - 18, 112 + 18);
    // Gives a wrongly sent change the time to reach the host; compared straight after the click,
    // the settings would look untouched either way.
    frames(5);
    EXPECT_EQ(host.lobby().settings, changed);
}

TEST_F(LobbyScreenTest, RefusedPlayersSeeTheReasonAndLeaveSafely) {
    REQUIRE_ISOLATED_NETWORK();
    RoomSettings settings;
    // The smallest room that can be full: the host has one seat, and the bot set below takes the
    // other.
    settings.config.players = 2;
    ASSERT_TRUE(peer.host("Peer", settings, false));
    GameHost& host = *peer.gameHost();
    ASSERT_TRUE(host.setSeatKind(1, LobbySeat::kBot));
    app->openJoinScreen(net::JoinLink{host.roomCode(), "127.0.0.1:" + std::to_string(inside(peer).listenPort)});
    ASSERT_TRUE(until([&] {
        const GameClient* c = app->networkController.gameClient();
        return internals(*app).screen() == Screen::Lobby && c && c->state == GameClient::State::Refused;
    }));
    EXPECT_EQ(connectionPanelKey(app->networkController.gameClient()), "reject.RoomFull");
    frames(2);
    screenshot("lobby_room_full.png");
    // A full room offers the join screen beside the way out.
    EXPECT_TRUE(colourAt(660, 373, kRed)) << "the connection panel's leave button";
    EXPECT_TRUE(colourAt(400, 373, kStandard)) << "the button back to the join screen";
    EXPECT_TRUE(colourAt(370, 260, kPanel)) << "the connection panel";
    click(400, 373);
    // Going back to the join screen also ends the refused connection, so the next attempt starts
    // without the old client and its reject reason.
    EXPECT_EQ(internals(*app).screen(), Screen::Join);
    EXPECT_EQ(app->networkController.gameClient(), nullptr) << "the refused client is stopped";
    app->leaveToMenu();
    frames(2);

    // Seated, then kicked: the reason replaces the lobby that the client still holds.
    ASSERT_TRUE(host.setSeatKind(1, LobbySeat::kOpen));
    app->openJoinScreen(net::JoinLink{host.roomCode(), "127.0.0.1:" + std::to_string(inside(peer).listenPort)});
    ASSERT_TRUE(until([&] { return internals(*app).screen() == Screen::Lobby && app->networkController.currentLobby(); }));
    // With two seats and the host in the first, the player who just joined can only be in seat 1.
    host.kick(1);
    ASSERT_TRUE(until([&] {
        const GameClient* c = app->networkController.gameClient();
        return c && c->state == GameClient::State::Refused;
    }));
    frames(2);
    EXPECT_EQ(connectionPanelKey(app->networkController.gameClient()), "reject.Kicked");
    EXPECT_TRUE(colourAt(660, 373, kRed)) << "the kicked player sees the connection panel";
    EXPECT_TRUE(colourAt(400, 373, kStandard)) << "and may look for another game";
    screenshot("lobby_kicked.png");
    click(760, 373);
    EXPECT_EQ(internals(*app).screen(), Screen::MainMenu);
    EXPECT_EQ(internals(*app).lobbyScreen(), nullptr);
}

TEST_F(LobbyScreenTest, StartTurnsTheLobbyIntoTheGameAndLeaveClosesTheRoom) {
    REQUIRE_ISOLATED_NETWORK();
    GameHost& host = hostFromMenu();
    EXPECT_TRUE(colourAt(666, 583, kDisabled)) << "open seats: no start";
    // The host sits in seat 0, so bots in the other three leave no open seat, and the start button
    // turns from grey to green.
    for (int j = 1; j < 4; ++j) click(500, seatRow(j) + 23);
    ASSERT_TRUE(host.canStart());
    frames(1);
    EXPECT_TRUE(colourAt(666, 583, kGreen));
    click(800, 583);
    ASSERT_TRUE(until([&] { return internals(*app).screen() == Screen::Game; }));
    EXPECT_TRUE(internals(*app).networkGameOnScreen());
    app->leaveToMenu();
    EXPECT_EQ(app->networkController.gameHost(), nullptr);

    // Leaving from the lobby's own button destroys the lobby inside its draw.
    hostFromMenu();
    click(1100, 583);
    EXPECT_EQ(internals(*app).screen(), Screen::MainMenu);
    EXPECT_EQ(app->networkController.gameHost(), nullptr);
    EXPECT_EQ(internals(*app).lobbyScreen(), nullptr);
    frames(2);
}

TEST_F(LobbyScreenTest, BoardCycleReachesTheCustomBoardWithItsHexesAndPorts) {
    REQUIRE_ISOLATED_NETWORK();
    const engine::BoardSpec spec = engine::beginnerBoard();
    // The board has to be set before the presses below, because the cycle offers the custom kind
    // only with a board to take its hexes and ports from.
    app->customBoard = std::make_shared<BoardMap>(BoardMap{"mine", spec.hexes, spec.ports});
    GameHost& host = hostFromMenu();
    std::vector<engine::BoardKind> seen;
    // The bound ends the case with a failure if the cycle never reaches the custom board; without
    // it the loop would run for ever.
    for (int i = 0; i < 12 && host.lobby().settings.config.boardKind != engine::BoardKind::Custom; ++i) {
        click(kControlX + 100, settingsRow(1) + 20);
        seen.push_back(host.lobby().settings.config.boardKind);
    }
    ASSERT_EQ(host.lobby().settings.config.boardKind, engine::BoardKind::Custom) << seen.size() << " presses";
    EXPECT_EQ(host.lobby().settings.config.hexes, spec.hexes);
    EXPECT_EQ(host.lobby().settings.config.ports, spec.ports);
    // One more press leaves the custom board for the first choice of the cycle.
    click(kControlX + 100, settingsRow(1) + 20);
    EXPECT_EQ(host.lobby().settings.config.boardKind, engine::BoardKind::Random);
}

TEST_F(LobbyScreenTest, CopyNoticeLastsTwoSecondsFromTheLatestPress) {
    REQUIRE_ISOLATED_NETWORK();
    hostFromMenu();
    LobbyScreen& lobby = *internals(*app).lobbyScreen();
    click(120, 199);
    // The field starts at -10, so a value above 0 proves that the click hit the copy button.
    const double first = lobby.copiedAt;
    EXPECT_GT(first, 0);
    frames(30);  // 1 s
    click(120, 199);
    EXPECT_GT(lobby.copiedAt, first);
    const double latest = lobby.copiedAt;
    // The notice is drawn while less than 2 s have passed since the latest press.
    until([&] { return GetTime() - latest >= 1.9; }, 200);
    EXPECT_LT(GetTime() - latest, 2.0);
}

// The settings column of the lobby at UI scale s on the 1280 × 720 window, in pixels.
struct SettingsColumn {
    float scale;
    // Follows the lobby's layout: logical units first, then pixels. At scale 1 the smaller of 610
    // and 600 gives 640; at 1.3 it is 462.3, so the column starts at 502.3 units or 653 pixels.
    float left() const { return (40 + std::min(1280 / scale / 2 - 30, 600.0f)) * scale; }
};

TEST_F(LobbyScreenTest, LargeScalesKeepStartAndLeaveInTheWindowAndEscapeLeaves) {
    REQUIRE_ISOLATED_NETWORK();
    hostFromMenu();
    // At 120 and 130 percent the logical window is too low for the full panel; 130 leaves about
    // 554 units. Ending with 100 also shows that the panel returns to its full height after being
    // compressed.
    for (int percent : {120, 130, 100}) {
        app->settings.ui_scale = percent;
        frames(2);
        const float s = app->uiScale();
        const ui::ProbeItem* start = widget("button", "lobby.start");
        const ui::ProbeItem* leave = widget("button", "lobby.leave");
        ASSERT_NE(start, nullptr) << percent;
        ASSERT_NE(leave, nullptr) << percent;
        // Recorded rectangles are in window pixels, not logical units, so they are compared with
        // 720 at each scale without conversion.
        EXPECT_LE(start->rect.y + start->rect.height, 720) << percent;
        EXPECT_LE(leave->rect.y + leave->rect.height, 720) << percent;
        if (percent == 100) {
            EXPECT_FLOAT_EQ(start->rect.y, 558) << "the full panel where it fits";
        }
        // Every control of the settings column lies above the bottom row and inside the window.
        const float column = SettingsColumn{s}.left();
        for (const ui::ProbeItem& item : app->ui.probedItems()) {
            if (item.rect.x < column || (item.kind != "button" && item.kind != "stepper")) continue;
            if (&item == start || &item == leave) continue;
            EXPECT_LE(item.rect.y + item.rect.height, start->rect.y) << percent << " " << item.text;
        }
        EXPECT_TRUE(colourAt(static_cast<int>(leave->rect.x + 10), static_cast<int>(leave->rect.y + 6), kRed))
            << percent;
    }
    app->settings.ui_scale = 130;
    frames(2);
    // Escape closes the house-rules view first and then leaves the room.
    internals(*app).lobbyScreen()->houseRulesOpen = true;
    // The key is released before the second press, so the two count as separate presses. If it
    // stayed down, it would not be clear whether one press had closed the view and also left the
    // room.
    gfxtest::InjectKey(KEY_ESCAPE, true);
    frame();
    gfxtest::InjectKey(KEY_ESCAPE, false);
    frames(2);
    ASSERT_EQ(internals(*app).screen(), Screen::Lobby);
    EXPECT_FALSE(internals(*app).lobbyScreen()->houseRulesOpen);
    gfxtest::InjectKey(KEY_ESCAPE, true);
    frame();
    gfxtest::InjectKey(KEY_ESCAPE, false);
    frames(2);
    EXPECT_EQ(internals(*app).screen(), Screen::MainMenu);
    EXPECT_EQ(app->networkController.gameHost(), nullptr);
    app->settings.ui_scale = 100;
}

TEST_F(LobbyScreenTest, HouseRulesViewIsAnOpaqueModalThatHoldsItsCloseButton) {
    REQUIRE_ISOLATED_NETWORK();
    hostFromMenu();
    for (int percent : {100, 130}) {
        app->settings.ui_scale = percent;
        frames(2);
        const ui::ProbeItem* edit = widget("button", "lobby.edit");
        ASSERT_NE(edit, nullptr);
        click(edit->rect.x + edit->rect.width / 2, edit->rect.y + edit->rect.height / 2);
        ASSERT_TRUE(internals(*app).lobbyScreen()->houseRulesOpen) << percent;
        frames(2);
        const float s = app->uiScale();
        const float column = SettingsColumn{s}.left();
        // The frame: the widest panel of the settings column after the settings panel itself.
        Rectangle frame{};
        int panels = 0;
        for (const ui::ProbeItem& item : app->ui.probedItems()) {
            // The condition stops at the first false part, so only panels in the settings column
            // are counted. The settings panel is drawn first and the house-rules frame over it
            // comes second.
            if (item.kind == "panel" && item.rect.x >= column - 60 * s && ++panels == 2) frame = item.rect;
        }
        ASSERT_GT(frame.width, 0) << percent;
        const ui::ProbeItem* close = widget("button", "dialog.close");
        ASSERT_NE(close, nullptr);
        const auto inside = [&](const Rectangle& r) {
            // The right and bottom edges get half a pixel of slack, because position and size are
            // both scaled and their sum may be off by a rounding error.
            return r.x >= frame.x && r.y >= frame.y && r.x + r.width <= frame.x + frame.width + 0.5f &&
                   r.y + r.height <= frame.y + frame.height + 0.5f;
        };
        EXPECT_TRUE(inside(close->rect)) << percent;
        EXPECT_LE(frame.x + frame.width, 1280) << percent;
        // No control of the rows beneath stays live, in the frame's shadow or beside it.
        for (const ui::ProbeItem& item : app->ui.probedItems()) {
            if (item.rect.x < column - 60 * s || (item.kind != "button" && item.kind != "stepper")) continue;
            // Start and leave stand in the same column but outside the frame and are drawn beside
            // it, so the rule for the covered rows does not apply to them.
            if (item.text == app->tr("lobby.start") || item.text == app->tr("lobby.leave")) continue;
            EXPECT_TRUE(inside(item.rect)) << percent << " " << item.text;
        }
        // Opaque: the strip under the dialog's rows is plain panel ground, though row labels lie beneath.
        const int y = static_cast<int>(frame.y + (kHouseRulesHeight + 20) * s);
        for (int x = static_cast<int>(frame.x + 10 * s); x < static_cast<int>(frame.x + 170 * s); x += 2) {
            // The tolerance of 3 is far tighter than usual: a label showing faintly through the
            // frame would still pass at 12. Probing every second pixel along 160 units is dense
            // enough to meet letters.
            ASSERT_TRUE(near(pixel(x, y), kPanel, 3)) << percent << " at " << x << ", " << y << ": "
                                                      << describe(pixel(x, y));
        }
        screenshot("lobby_house_rules_" + std::to_string(percent) + ".png");
        click(close->rect.x + close->rect.width / 2, close->rect.y + close->rect.height / 2);
        EXPECT_FALSE(internals(*app).lobbyScreen()->houseRulesOpen) << percent;
    }
    app->settings.ui_scale = 100;
}

TEST(SettingsRows, TheFullPanelWhereItFitsAndCompressedRowsBelow) {
    // The panel from 20 ends at 628, well inside a window of 720, so the full layout applies.
    const SettingsRows full = settingsRowLayout(720, 20);
    EXPECT_FLOAT_EQ(full.panelHeight, 608);
    EXPECT_FLOAT_EQ(full.pitch, 52);
    EXPECT_FLOAT_EQ(full.bottom, 538);
    for (float height : {600.0f, 553.8f, 480.0f, 420.0f}) {
        const SettingsRows rows = settingsRowLayout(height, 20);
        // A compressed panel has to end at least 8 above the window's bottom; the 0.01 only
        // absorbs float rounding.
        EXPECT_LE(20 + rows.panelHeight, height - 8 + 0.01f) << height;
        EXPECT_LE(rows.bottom + rows.bottomHeight, rows.panelHeight) << height;
        // The ninth row starts eight pitches below the first, which is at 56. Its control must end
        // above the bottom buttons; in the full layout this is 56 + 416 + 40 = 512 against 538.
        EXPECT_LE(56 + 8 * rows.pitch + rows.controlHeight, rows.bottom) << height;
        EXPECT_GE(rows.controlHeight, 24) << height;
    }
}

TEST(SeatRows, PitchFollowsTheWindowWithinItsLimitsAndNoSeatsDivideNothing) {
    struct Case {
        float height;
        std::size_t seats;
        float pitch;
        float button;
    };
    // The pitches agree with (height - 284 - 58) / seats, held between 34 and 56: for 720 and 8
    // seats that is 378 / 8 = 47.25. The button is 6 lower than the pitch but at most 40. With no
    // seats nothing is divided and the lower limits apply.
    const Case cases[] = {
        {720, 4, 56, 40},   // 94.5 lowered to 56
        {720, 8, 47.25f, 40},
        {600, 6, 43, 37},   // fits: min(43 - 6, 40)
        {480, 6, 34, 28},   // 23 raised to 34
        {720, 0, 34, 28},
    };
    for (const Case& c : cases) {
        const SeatRows rows = seatRowLayout(c.height, 284, c.seats);
        EXPECT_FLOAT_EQ(rows.pitch, c.pitch) << c.height << " " << c.seats;
        EXPECT_FLOAT_EQ(rows.buttonHeight, c.button) << c.height << " " << c.seats;
    }
}

TEST(ConnectionPanel, RejectReasonsByNameAndUnknownOnesAsBadProtocol) {
    EXPECT_EQ(connectionPanelKey(nullptr), "lobby.connecting");
    // 0 to 5 are the known reasons. 6 is the first value past them and 255 the largest a byte can
    // hold; both must fall back to the protocol text, because the byte comes from another program
    // and may hold anything.
    const std::pair<std::uint8_t, std::string_view> reasons[] = {
        {0, "reject.BadProtocol"}, {1, "reject.WrongRoom"},   {2, "reject.RoomFull"}, {3, "reject.GameInProgress"},
        {4, "reject.InvalidToken"}, {5, "reject.Kicked"},     {6, "reject.BadProtocol"}, {255, "reject.BadProtocol"},
    };
    // The reason is printed through int, since a stream would write the byte as a character.
    for (const auto& [reason, key] : reasons) EXPECT_EQ(rejectReasonKey(reason), key) << int(reason);
}

}  // namespace
}  // namespace pelmora::client
