// The application in this process, in a window on SDL's offscreen driver, on a fixed frame clock of
// 1/60 s: settings and their file, languages, the UI scale, screen transitions with real sessions,
// the autosave and the finished game's replay, notices, and links handed over on the instance port.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "client/app/app.hpp"
#include "client/session/local_session.hpp"
#include "client/app/all_screens.hpp"
#include "client/base/save_records.hpp"
#include "client/base/board_map.hpp"
#include "client/app/app_fixture.hpp"
#include "gfx_testing.hpp"
#include "net/tcp_listener.hpp"
#include "testing/temp_dir_fixture.hpp"

namespace pelmora::client {
namespace {

namespace fs = std::filesystem;
using testing::readText;

// Gives 0 when stat fails, so a missing file fails a comparison with 0600 instead of passing
// unnoticed. The mask keeps the nine permission bits and drops the file type.
unsigned fileMode(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

// The autosave test takes a changed inode as a new write. That works as long as a save replaces
// the file; writing into the existing one would keep its inode and go uncounted. 0 stands for no
// file.
std::uint64_t inodeOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_ino;
}

// The number of the files directly in a folder (0 when it does not exist).
int filesIn(const fs::path& folder) {
    // With an error code the iterator does not throw: for a folder that does not exist it comes
    // out equal to end and the count stays 0.
    std::error_code ec;
    int n = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

// The actions stored in a save file, or -1 when it does not read.
long storedActions(const fs::path& path) {
    // An empty text gives -1 without being parsed, so -1 covers an empty file as well as one that
    // readSaveFile refuses. A save that reads but has no actions gives 0.
    const std::string text = readText(path);
    if (text.empty()) return -1;
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    auto record = readSaveFile(bytes);
    return record.hasValue() ? static_cast<long>(record.value().actions.size()) : -1;
}

// Joins the gtest fixture to TestApp, which holds the app and offers start, frames and access to
// its internals. Tests set options or files first and then call start, since settings, language
// and custom board are taken up there.
class AppTest : public ::testing::Test, public testing::TestApp {
protected:
    // Destroys the app in TearDown, which gtest runs before the fixture's destructor, so the app
    // goes while the rest of the fixture still exists.
    void TearDown() override { app.reset(); }

    // The cheapest board to draw, for the tests that run many frames of a game.
    void lowQuality() { writeSettings("quality = 0\nanimations = 0\nboard_style = 0\n"); }
    // A click at a point of the window, in the next frame.
    void click(float x, float y) {
        // Move, press and release each get a frame of their own: the pointer is in place before
        // the button goes down, and the press and the release are seen as separate changes. One
        // click therefore advances the clock by three frames, 0.05 s.
        gfxtest::InjectMouseMove(x, y);
        app->frame();
        gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, true);
        app->frame();
        gfxtest::InjectMouseButton(MOUSE_BUTTON_LEFT, false);
        app->frame();
    }
    // Random bots: quick to play a whole game.
    std::vector<SeatInfo> bots(int n) {
        // Takes the app's own bot seats and only lowers their level to 0.
        std::vector<SeatInfo> seats = internals(*app).botSeats(n);
        for (SeatInfo& seat : seats) seat.botLevel = 0;
        return seats;
    }
};

// ---- Settings ------------------------------------------------------------------------------------------

TEST_F(AppTest, CommandLineQualityReplacesTheStoredOneAndIsSavedOwnerOnly) {
    writeSettings("quality = 1\nfps_limit = 30\n");
    // Starts from a mode other than 0600, so the check at the end shows that saving sets the mode
    // and does not merely keep the one it found.
    fs::permissions(settingsFile(), fs::perms(0644));
    LaunchOptions options;
    options.quality = 2;
    App& a = start(options);
    EXPECT_EQ(a.settings.quality, 2);
    EXPECT_EQ(a.settings.fps_limit, 30);
    a.saveSettings();
    const std::string text = readText(settingsFile());
    // The newline in front makes this match a whole line, not the tail of a longer key. It also
    // requires that the key is not on the first line of the file.
    EXPECT_NE(text.find("\nquality = 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nfps_limit = 30\n"), std::string::npos) << text;
    // Counts every line of the written file, so adding or removing a line in the serialized
    // settings means changing this number too.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 24);
    EXPECT_EQ(fileMode(settingsFile()), 0600u);
}

// A new player keeps the defaults, except on a GL that rasterises on the processor: there the quality
// without multisampling, written at once. Nothing else is written until a change.
TEST_F(AppTest, NoSettingsFileKeepsDefaultsAndWritesNothingUntilAChange) {
    App& a = start();
    Settings expected;
    const bool software = IsSoftwareRenderer(GetGlRenderer());
    if (software) expected.quality = kSoftwareRendererQuality;
    EXPECT_EQ(a.settings, expected);
    // Without a software renderer the default quality stays, and that one opens a multisampled
    // window; the quality chosen for software rendering does not.
    EXPECT_EQ(IsWindowMultisampled(), !software);
    EXPECT_EQ(fs::exists(settingsFile()), software);
    if (software) {
        EXPECT_EQ(readText(settingsFile()), expected.serialize());
    }
    EXPECT_EQ(GetScreenWidth(), 1280);
    EXPECT_EQ(GetScreenHeight(), 720);
    EXPECT_EQ(internals(a).screen(), Screen::MainMenu);
    EXPECT_NE(internals(a).mainMenu(), nullptr);
    EXPECT_EQ(a.networkController.serverClient(), nullptr);
    // Five idle frames must add no write: the count stays at the single one made by the start on a
    // software GL, or at 0 elsewhere.
    frames(5);
    EXPECT_EQ(internals(a).settingsWrites(), software ? 1 : 0);
}

// A stored quality, and one from the command line, is kept whatever the GL, and the window's
// multisampling follows it.
TEST_F(AppTest, StoredQualityIsKeptOnAnyGl) {
    for (const char* stored : {"quality = 2\n", "quality = 0\n"}) {
        writeSettings(stored);
        App& a = start();
        // The digit is the character at index 10 of "quality = 2\n", after seven letters and " =
        // "; '2' - '0' gives 2.
        const int quality = stored[10] - '0';
        EXPECT_EQ(a.settings.quality, quality) << stored;
        EXPECT_EQ(IsWindowMultisampled(), quality == 2) << stored;
        frames(2);
        EXPECT_EQ(internals(a).settingsWrites(), 0) << stored;
        // The file must keep its exact text: loading neither fills in the missing keys nor writes
        // the file anew.
        EXPECT_EQ(readText(settingsFile()), stored);
    }
    // Without the stored file the command line is the only source of the quality. The start
    // applies it but leaves the disk alone until something saves.
    fs::remove(settingsFile());
    LaunchOptions options;
    options.quality = 2;
    App& a = start(options);
    EXPECT_EQ(a.settings.quality, 2);
    EXPECT_TRUE(IsWindowMultisampled());
    EXPECT_FALSE(fs::exists(settingsFile()));
}

// The option's 7 ends up as style 3, and applying the settings puts that value back over any other
// choice.
TEST_F(AppTest, StyleOptionForcesTheBoardStyleAtEveryApply) {
    LaunchOptions options;
    options.style = 7;
    App& a = start(options);
    EXPECT_EQ(a.settings.board_style, 3);
    // Changes the setting behind the option's back. The forced style has to return before the file
    // is written, since the file is expected to hold 3 and not 0.
    a.settings.board_style = 0;
    a.applyAndSaveSettings();
    EXPECT_EQ(a.settings.board_style, 3);
    EXPECT_NE(readText(settingsFile()).find("\nboard_style = 3\n"), std::string::npos);
    EXPECT_EQ(fileMode(settingsFile()), 0600u);
}

TEST_F(AppTest, TheNewestMapFileIsTheCustomBoardAndADamagedOneGivesNone) {
    BoardMap older;
    // The two maps differ in name only, so the comparison further down tells which file was
    // loaded.
    older.name = "older";
    older.hexes = {{0, 0, engine::Terrain::Hills, 8}};
    BoardMap newer = older;
    newer.name = "newer";
    ASSERT_TRUE(saveMapFile(older));
    ASSERT_TRUE(saveMapFile(newer));
    const fs::path newest = fs::path(mapsDirectory()) / mapFileName("newer");
    // Sets the times an hour apart explicitly. Both files are written within moments of each
    // other, and their own timestamps could be too close to order them.
    fs::last_write_time(fs::path(mapsDirectory()) / mapFileName("older"),
                        fs::last_write_time(newest) - std::chrono::hours(1));
    App& a = start();
    ASSERT_NE(a.customBoard, nullptr);
    EXPECT_EQ(*a.customBoard, newer);

    // The damaged file is written last and stays the newest. The intact older map is still there
    // but is not taken in its place, so the result is no custom board at all.
    std::ofstream(newest, std::ios::binary | std::ios::trunc) << "PMMP but not a map";
    App& b = start();
    EXPECT_EQ(b.customBoard, nullptr);
}

// The App is constructed directly instead of through start, so it has not yet worked out where its
// settings file lies. Saving in that state must do nothing.
TEST_F(AppTest, SavingBeforeTheSettingsPathIsKnownWritesNothing) {
    LaunchOptions options;
    options.newInstance = true;
    App a(std::move(options));
    a.saveSettings();
    EXPECT_FALSE(fs::exists(dataDir() / "settings.ini"));
    // -1 means that no log has been autosaved yet, which is different from 0, a saved log without
    // actions.
    EXPECT_EQ(internals(a).autosavedLogLength(), -1);
}

TEST_F(AppTest, ASettingsFileThatCannotBeWrittenIsReportedAndTheChangeStays) {
    App& a = start();
    // A folder where the settings file goes: the rename over it fails. (On a software GL the start
    // has already written the quality it chose.)
    const int writesBefore = internals(a).settingsWrites();
    // The file has to go first: create_directories cannot make a folder where a regular file
    // already stands.
    fs::remove(settingsFile());
    fs::create_directories(settingsFile());
    ::testing::internal::CaptureStderr();
    // The setter works on the inverse of the stored value: a fixed camera means orbit_camera is
    // false. It also saves at once, which is the write that has to fail here.
    a.setCameraFixed(true);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Only successful writes are counted, so the failed one leaves the number as it was, while the
    // changed setting stays in memory.
    EXPECT_EQ(internals(a).settingsWrites(), writesBefore);
    EXPECT_FALSE(a.settings.orbit_camera);
    EXPECT_NE(err.find("pelmora-client: the settings were not saved: "), std::string::npos) << err;
    EXPECT_NE(err.find(settingsFile().string()), std::string::npos) << err;
    // Once the way is clear the next change is written.
    fs::remove(settingsFile());
    // Back to an orbiting camera, written as orbit_camera = 1. This also shows that the earlier
    // failure does not block later saves.
    a.setCameraFixed(false);
    EXPECT_EQ(internals(a).settingsWrites(), writesBefore + 1);
    EXPECT_NE(readText(settingsFile()).find("orbit_camera = 1\n"), std::string::npos);
}

TEST_F(AppTest, SettingsWithCrlfAndByteOrderMarkReadLikePlainOnes) {
    // The byte order mark stands right before the first key, so player_name is recognised only if
    // the mark is skipped. The carriage returns must not end up in the values. The other two lines
    // hold unusable values: a scale of 500 is cut to 130, and the upper-case FR is not taken as a
    // language and gives auto.
    writeSettings("\xEF\xBB\xBFplayer_name = Zo\xC3\xA9\r\nui_scale = 500\r\nlanguage = FR\r\n");
    App& a = start();
    EXPECT_EQ(a.settings.player_name, "Zo\xC3\xA9");
    EXPECT_EQ(a.settings.ui_scale, 130);
    EXPECT_EQ(a.settings.language, "auto");
}

// ---- Languages -----------------------------------------------------------------------------------------

TEST_F(AppTest, AutoLanguageFollowsTheLocaleVariablesInOrder) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* code;
    };
    // The first variable that is set and not empty decides: LC_ALL, then LC_MESSAGES, then LANG.
    // In the first case LC_ALL says French and LANG's English is not looked at; in the last, two
    // empty strings count as unset and LANG's "fr" wins. A language without a table, such as
    // German, and no variable at all both give English.
    const Case cases[] = {
        {"fr_FR.UTF-8", nullptr, "en_US.UTF-8", "fr"}, {nullptr, "fr_CA.UTF-8", "en_US.UTF-8", "fr"},
        {nullptr, nullptr, "fr_BE.UTF-8", "fr"},       {"en_US.UTF-8", nullptr, "fr_FR.UTF-8", "en"},
        {nullptr, nullptr, "de_DE.UTF-8", "en"},       {nullptr, nullptr, nullptr, "en"},
        {"", "", "fr", "fr"},
    };
    for (const Case& c : cases) {
        auto set = [](const char* name, const char* value) {
            // A null pointer removes the variable, while "" sets it to an empty value; the cases
            // need both. Each pass sets all three, so nothing carries over from the case before.
            if (value) {
                ::setenv(name, value, 1);
            } else {
                ::unsetenv(name);
            }
        };
        set("LC_ALL", c.lcAll);
        set("LC_MESSAGES", c.lcMessages);
        set("LANG", c.lang);
        LaunchOptions options;
        // Constructed without start: loadLanguage is called directly, after the variables are in
        // place, and no window is needed.
        App a(std::move(options));
        internals(a).loadLanguage();
        EXPECT_EQ(a.languageCode, c.code) << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-")
                                          << " " << (c.lang ? c.lang : "-");
        // Only the English table is chained to the fallback. French is the fallback language
        // itself, so its table stands alone.
        EXPECT_EQ(a.textTable.fallback, std::string(c.code) == "en" ? &internals(a).fallbackTextTable() : nullptr);
        // The fallback table has no fallback of its own, so a lookup goes through two tables at
        // most and ends.
        EXPECT_EQ(internals(a).fallbackTextTable().fallback, nullptr);
    }
}

TEST_F(AppTest, ApplyingTheSameLanguageAgainReadsNoFile) {
    App& a = start();
    // The one load made by the start is the baseline for the differences below.
    const int loads = internals(a).languageLoads();
    EXPECT_EQ(loads, 1);
    internals(a).applySettings();
    a.applyAndSaveSettings();
    EXPECT_EQ(internals(a).languageLoads(), loads);
    a.settings.language = "fr";
    internals(a).applySettings();
    EXPECT_EQ(a.languageCode, "fr");
    EXPECT_EQ(internals(a).languageLoads(), loads + 1);
    // From French, "auto" resolves to another language than the loaded one and costs a second
    // load.
    a.settings.language = "auto";  // the locale says English
    internals(a).applySettings();
    EXPECT_EQ(a.languageCode, "en");
    EXPECT_EQ(internals(a).languageLoads(), loads + 2);
}

TEST_F(AppTest, EnglishFallsBackToFrenchThenToTheKey) {
    App& a = start();
    ASSERT_EQ(a.languageCode, "en");
    // Writes straight into the loaded tables, so the test does not depend on which keys the
    // language files contain.
    internals(a).fallbackTextTable().entries["only.french"] = "seulement";
    a.textTable.entries["both"] = "English";
    // The literal is split after \xA7 because a hex escape takes in every hex digit that follows,
    // and the "a" of "ais" is one.
    internals(a).fallbackTextTable().entries["both"] = "Fran\xC3\xA7" "ais";
    EXPECT_EQ(a.tr("only.french"), "seulement");
    EXPECT_EQ(a.tr("both"), "English");
    EXPECT_EQ(a.tr("in.no.table"), "in.no.table");
}

// ---- UI scale ------------------------------------------------------------------------------------------

TEST(UiScale, FollowsTheHeightOfWideWindowsAndTheWidthOfNarrowOnes) {
    // The expected scale is height / 720 times the percentage, but at most width / 940, and the
    // result is kept between 0.5 and 3. For 800 x 480 at 130 % the height gives 0.667 * 1.3 =
    // 0.867 and the width 0.851, so the width decides. For 400 x 300 at 90 % the height gives
    // 0.375, raised to 0.5; 7680 x 4320 at 130 % would give 7.8 and is cut to 3.
    struct Case {
        int w, h, percent;
        float scale;
    };
    const Case cases[] = {
        {1280, 720, 100, 1.0f},  {1920, 1080, 100, 1.5f},     {800, 480, 130, 800.0f / 940.0f},
        {800, 2000, 130, 800.0f / 940.0f}, {1280, 720, 90, 0.9f}, {400, 300, 90, 0.5f},
        {7680, 4320, 130, 3.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(uiScaleFor(c.w, c.h, c.percent), c.scale, 1e-4) << c.w << "x" << c.h << " " << c.percent;
}

// ---- Settings dialog -----------------------------------------------------------------------------------

// The main menu's settings button and the dialog's rows at 1280 × 720 (scale 1): the dialog lies at
// (150, 140), 980 × 500; its left controls at x 400..630, rows from y 240 on, 48 apart.
constexpr float kMenuSettings[2] = {580, 570};
// x 515 is the middle of the controls, and each y lies 20 below the top of its row. Counting rows
// from 0, quality is row 2 (240 + 96 + 20 = 356), the frame rate row 3 (404) and the style row 5
// (500). Moving a row in the dialog means changing these points.
constexpr float kFpsButton[2] = {515, 404};
constexpr float kQualityButton[2] = {515, 356};
constexpr float kStyleButton[2] = {515, 500};

TEST_F(AppTest, FrameRateButtonCyclesAndWritesOncePerClick) {
    // A stored quality keeps a software GL from writing its own choice at the start, so the count
    // of writes begins at 0 on every machine.
    writeSettings("quality = 2\n");
    App& a = start();
    click(kMenuSettings[0], kMenuSettings[1]);
    ASSERT_EQ(internals(a).mainMenu()->mode, MainMenu::Mode::Settings);
    EXPECT_EQ(internals(a).settingsWrites(), 0);
    // The clicks go from the default to 0, 30 and 60. Each step must reach the file at once, in a
    // single write.
    const int expected[] = {0, 30, 60};
    for (int i = 0; i < 3; ++i) {
        click(kFpsButton[0], kFpsButton[1]);
        EXPECT_EQ(a.settings.fps_limit, expected[i]);
        EXPECT_EQ(internals(a).settingsWrites(), i + 1);
        EXPECT_NE(readText(settingsFile()).find("\nfps_limit = " + std::to_string(expected[i]) + "\n"),
                  std::string::npos);
        EXPECT_EQ(fileMode(settingsFile()), 0600u);
    }
    // Ten frames without input: the changes have been written already, and nothing may follow
    // late.
    frames(10);
    EXPECT_EQ(internals(a).settingsWrites(), 3);
}

TEST_F(AppTest, QualityCrossingHighShowsTheRestartNoticeAndStyleStaysForced) {
    writeSettings("quality = 2\n");
    LaunchOptions options;
    options.style = 7;
    App& a = start(options);
    click(kMenuSettings[0], kMenuSettings[1]);
    // The click asks for another style, but the option's style is put back when the setting is
    // applied. A style change does not need the notice either.
    click(kStyleButton[0], kStyleButton[1]);
    EXPECT_EQ(a.settings.board_style, 3);
    EXPECT_FALSE(internals(a).mainMenu()->settingsDialog.restartNotice);
    // The notice belongs to the step between high and the other two, because the window's
    // multisampling is fixed when it opens. Clicks go 2, 0, 1, 2: the first crosses that step, the
    // second does not but must leave the notice standing.
    click(kQualityButton[0], kQualityButton[1]);  // high to low
    EXPECT_EQ(a.settings.quality, 0);
    EXPECT_TRUE(internals(a).mainMenu()->settingsDialog.restartNotice);
    click(kQualityButton[0], kQualityButton[1]);  // low to medium
    EXPECT_TRUE(internals(a).mainMenu()->settingsDialog.restartNotice);
    // A fresh dialog clears the notice, so the last click alone has to bring it back.
    internals(a).mainMenu()->settingsDialog = SettingsDialog{};
    click(kQualityButton[0], kQualityButton[1]);  // medium to high
    EXPECT_EQ(a.settings.quality, 2);
    EXPECT_TRUE(internals(a).mainMenu()->settingsDialog.restartNotice);
}

// ---- Rules dialog --------------------------------------------------------------------------------------

TEST_F(AppTest, RulesScrollStopsAtTheLastLinePlusTheMargin) {
    App& a = start();
    internals(a).mainMenu()->mode = MainMenu::Mode::Rules;
    RulesDialog& rules = internals(a).mainMenu()->rulesDialog;
    // A long body: sixty lines.
    std::string body = "# Heading";
    for (int i = 0; i < 60; ++i) body += "\nline " + std::to_string(i);
    // Replaces the text of the section on show, which makes the number of lines independent of the
    // real rules.
    a.textTable.entries["rules.goal.body"] = body;
    frames(1);
    // Box height 570 - 78 = 492; content 61 lines of 22.44 plus 24.
    const float content = 61 * 22.44f + 24;
    // 61 * 22.44 + 24 = 1392.84, less the 492 of the box, leaves 900.84 to scroll. The heading
    // counts as a line of the same height as the others.
    EXPECT_NEAR(rules.maxScroll, content - 492, 0.01);
    // The wheel should act on the text, so the pointer is put over it and given a frame before the
    // first notch.
    gfxtest::InjectMouseMove(700, 300);
    frames(1);
    // Far more notches than the text needs: the scroll has to stop at the maximum instead of
    // running on, or scrolling back would seem stuck at first.
    for (int i = 0; i < 200; ++i) {
        gfxtest::InjectMouseWheel(-1.0f);
        frames(1);
    }
    EXPECT_NEAR(rules.scroll, rules.maxScroll, 0.01);
    for (int i = 0; i < 10; ++i) {
        gfxtest::InjectMouseWheel(3.0f);
        frames(1);
    }
    // Ten times three notches of 48 make 1440, more than the 900.84 available, so the expected
    // value is 0: the upper end stops the scroll as well.
    EXPECT_NEAR(rules.scroll, std::max(rules.maxScroll - 48 * 30, 0.0f), 0.01);
    // A short body shows no scroll bar and cannot scroll.
    a.textTable.entries["rules.goal.body"] = "one line";
    rules.scroll = 0;
    // A short text has a maximum of 0, so even five notches at once leave the scroll where it is.
    gfxtest::InjectMouseWheel(-5.0f);
    frames(2);
    EXPECT_EQ(rules.maxScroll, 0.0f);
    EXPECT_EQ(rules.scroll, 0.0f);
}

TEST_F(AppTest, ChoosingASectionShowsItFromTheTop) {
    App& a = start();
    internals(a).mainMenu()->mode = MainMenu::Mode::Rules;
    RulesDialog& rules = internals(a).mainMenu()->rulesDialog;
    // A position left over from the section before, which the change of section must discard.
    rules.scroll = 30;
    // Buttons: x 166..416, top 202, at h = 570 ((570 - 80) / 13 - 4 = 33.7, so 37.7 apart).
    const float pitch = (570.0f - 80.0f) / 13.0f;
    // 202 + 2 * 37.69 + 10 is about 287, ten pixels into the third button. Sections count from 0,
    // so this is section 2.
    click(200, 202 + 2 * pitch + 10);
    EXPECT_EQ(rules.section, 2);
    EXPECT_EQ(rules.scroll, 0.0f);
    rules.scroll = 5;
    click(200, 202 + 2 * pitch + 10);  // the current section: nothing changes
    EXPECT_EQ(rules.section, 2);
}

// ---- Transitions ---------------------------------------------------------------------------------------

TEST_F(AppTest, ALocalGameThatCannotStartChangesNothing) {
    App& a = start();
    // A marker: had the failed start touched the autosave state, this name would be gone
    // afterwards.
    internals(a).autosaveName() = "earlier";
    engine::GameConfig config;
    a.startLocalGame(config, 7, bots(3));  // four players configured, three seats
    EXPECT_EQ(internals(a).screen(), Screen::MainMenu);
    EXPECT_EQ(internals(a).gameScreen(), nullptr);
    EXPECT_EQ(internals(a).autosaveName(), "earlier");
    // Here nine players are configured and nine seats asked for, so the count of players has to be
    // refused even without the mismatch of the first try.
    config.players = 9;
    a.startLocalGame(config, 7, bots(9));
    EXPECT_EQ(internals(a).screen(), Screen::MainMenu);
}

TEST_F(AppTest, LocalGameWithFastForwardOpensAdvanced) {
    LaunchOptions options;
    options.fastForward = 50;
    App& a = start(options);
    engine::GameConfig config;
    a.startLocalGame(config, 7, bots(4));
    ASSERT_EQ(internals(a).screen(), Screen::Game);
    auto* local = dynamic_cast<LocalSession*>(internals(a).gameScreen()->session.get());
    ASSERT_NE(local, nullptr);
    // The fast-forward number is an upper bound on the actions played, not a promise, so the test
    // asks for a range.
    EXPECT_GT(local->log().actions.size(), 10u);
    EXPECT_LE(local->log().actions.size(), 50u);
    EXPECT_EQ(internals(a).autosaveName(), "local");
    // The game has been advanced but not saved: -1 leaves the first autosave still to come.
    EXPECT_EQ(internals(a).autosavedLogLength(), -1);
    EXPECT_FALSE(internals(a).networkGameOnScreen());
}

TEST_F(AppTest, ResumingAndWatchingSaves) {
    LaunchOptions options;
    options.fastForward = 40;
    App& a = start(options);
    a.startLocalGame(engine::GameConfig{}, 11, bots(3 + 1));
    const auto& local = dynamic_cast<LocalSession&>(*internals(a).gameScreen()->session);
    // The record is made while the game is on screen. The return to the menu drops the game
    // screen, and the session behind the reference must not be used after that.
    const SaveRecord record = makeLocalSaveRecord(local);
    a.returnToMenu();
    ASSERT_EQ(internals(a).screen(), Screen::MainMenu);
    EXPECT_EQ(internals(a).gameScreen(), nullptr);

    // A local save comes back as a local game whose save is current.
    ASSERT_TRUE(a.resumeSave(record));
    EXPECT_EQ(internals(a).screen(), Screen::Game);
    EXPECT_FALSE(internals(a).gameScreen()->showsReplay());
    // The log length of the record counts as already saved, so resuming does not write the same
    // actions again; only a longer log calls for a new save.
    EXPECT_EQ(internals(a).autosavedLogLength(), static_cast<std::int64_t>(record.actions.size()));
    EXPECT_EQ(internals(a).autosaveName(), "local");
    a.returnToMenu();

    // A finished-game record is watched as a replay, as watchReplay does.
    SaveRecord replay = record;
    // The log stays the same and only the kind differs, so the kind alone decides between playing
    // on and watching.
    replay.kind = SaveKind::Replay;
    ASSERT_TRUE(a.resumeSave(replay));
    EXPECT_TRUE(internals(a).gameScreen()->showsReplay());
    // An empty name means that this screen has no autosave; watching must not overwrite the save
    // of a local game.
    EXPECT_TRUE(internals(a).autosaveName().empty());
    EXPECT_TRUE(a.canReplayFinishedGame());
    EXPECT_FALSE(a.autosaveActive());
    a.returnToMenu();

    // A save whose log holds a refused action: false, the menu stays and hosting goes on.
    a.hostGame();
    ASSERT_EQ(internals(a).screen(), Screen::Lobby);
    // returnToMenu leaves the screen but keeps the host running, while leaveToMenu further down
    // ends it. The test needs the running host to see whether a failed resume disturbs it.
    a.returnToMenu();
    ASSERT_NE(a.networkController.gameHost(), nullptr);
    SaveRecord broken = record;
    ASSERT_FALSE(broken.actions.empty());
    // The copy goes in front, so the first action is accepted and the second, identical one is
    // refused. The failure therefore comes while the log is played, before any screen has changed.
    broken.actions.insert(broken.actions.begin(), broken.actions.front());  // the same corner twice
    EXPECT_FALSE(a.resumeSave(broken));
    EXPECT_FALSE(a.watchReplay(broken));
    EXPECT_EQ(internals(a).screen(), Screen::MainMenu);
    EXPECT_NE(a.networkController.gameHost(), nullptr);
    a.leaveToMenu();
    EXPECT_EQ(a.networkController.gameHost(), nullptr);
}

TEST_F(AppTest, ReturningToTheMenuKeepsTheEditor) {
    App& a = start();
    a.openEditorScreen();
    // Kept for comparison only: the same address after closing shows that the editor was kept and
    // not built anew.
    EditorScreen* editor = internals(a).editorScreen().get();
    ASSERT_EQ(internals(a).screen(), Screen::Editor);
    // The screen only raises this flag; the app acts on it in the next frame.
    internals(a).editorScreen()->closeRequested = true;
    frames(1);
    EXPECT_EQ(internals(a).screen(), Screen::MainMenu);
    EXPECT_EQ(internals(a).editorScreen().get(), editor);
    a.openEditorScreen();
    EXPECT_NE(internals(a).editorScreen().get(), nullptr);
}

TEST_F(AppTest, JoinLinksOpenTheJoinScreenExceptInALobbyOrAGame) {
    App& a = start();
    // Text that does not parse as a join link is dropped and the screen stays.
    a.handleJoinLink("not a link at all");
    EXPECT_EQ(internals(a).screen(), Screen::MainMenu);
    a.openAccountScreen();
    // Remembered to show that opening the join screen does not destroy the account screen; the
    // return to the menu does that.
    AccountScreen* account = internals(a).accountScreen().get();
    ASSERT_NE(account, nullptr);
    a.handleJoinLink("tarvo://join/ABC234?lan=127.0.0.1:4999");
    ASSERT_EQ(internals(a).screen(), Screen::Join);
    ASSERT_TRUE(internals(a).joinScreen()->link.has_value());
    EXPECT_EQ(internals(a).joinScreen()->link->roomCode, "ABC234");
    EXPECT_EQ(internals(a).joinScreen()->link->lanAddress, "127.0.0.1:4999");
    EXPECT_EQ(internals(a).accountScreen().get(), account);  // until the next return to the menu
    // A link with an address starts joining at once: the join screen turns into the lobby.
    frames(1);
    EXPECT_EQ(internals(a).screen(), Screen::Lobby);
    a.leaveToMenu();
    EXPECT_EQ(internals(a).screen(), Screen::MainMenu);
    EXPECT_EQ(internals(a).accountScreen(), nullptr);
    // A link without one searches the LAN on the join screen; Escape without a focused field leaves it.
    a.handleJoinLink("tarvo://join/ABC234");
    frames(1);
    ASSERT_EQ(internals(a).screen(), Screen::Join);
    // Press and release are separate injections with a frame each, so the key does not stay down
    // for what follows.
    gfxtest::InjectKey(KEY_ESCAPE, true);
    frames(1);
    gfxtest::InjectKey(KEY_ESCAPE, false);
    frames(1);
    EXPECT_EQ(internals(a).screen(), Screen::MainMenu);
    EXPECT_EQ(internals(a).accountScreen(), nullptr);

    a.startLocalGame(engine::GameConfig{}, 3, bots(4));
    a.handleJoinLink("tarvo://join/ABC234");
    EXPECT_EQ(internals(a).screen(), Screen::Game);
    // Hosting replaces the running game directly, without a stop at the menu, and the lobby then
    // ignores links just as the game did.
    a.hostGame();
    ASSERT_EQ(internals(a).screen(), Screen::Lobby);
    a.handleJoinLink("tarvo://join/ABC234");
    EXPECT_EQ(internals(a).screen(), Screen::Lobby);
}

TEST_F(AppTest, ForwardedLinksReachTheRunningClient) {
    App& a = start();
    // A port of this test's own: the fixed instance port is the process tests' (in a namespace each).
    std::uint16_t port = 0;
    // Tries 47100, 47107, 47114 and so on until one can be opened. The listener is tested before
    // the next candidate is taken, so port keeps the number that worked.
    for (std::uint16_t candidate = 47100; candidate < 47900 && !internals(a).instanceListener(); candidate += 7) {
        internals(a).instanceListener() = openInstanceListener(candidate);
        port = candidate;
    }
    ASSERT_NE(internals(a).instanceListener(), nullptr);
    ASSERT_TRUE(forwardLinkToRunningInstance(port, "tarvo://join/QRS789"));
    // The link arrives over a socket and is picked up by polling in a frame, so the test waits for
    // the join screen, with a limit of 20 frames.
    for (int i = 0; i < 20 && internals(a).screen() != Screen::Join; ++i) frames(1);
    ASSERT_EQ(internals(a).screen(), Screen::Join);
    EXPECT_EQ(internals(a).joinScreen()->link->roomCode, "QRS789");

    a.startLocalGame(engine::GameConfig{}, 3, bots(4));
    ASSERT_TRUE(forwardLinkToRunningInstance(port, "tarvo://join/QRS789"));
    // The same 20 frames as above give the second link time to arrive; the game must still be on
    // screen after them.
    frames(20);
    EXPECT_EQ(internals(a).screen(), Screen::Game);
}

TEST_F(AppTest, ThePlatformLaunchLinkIsAskedForEveryHalfSecond) {
    App& a = start();
    const float expected[] = {0.2f, 0.4f, 0.0f, 0.2f, 0.4f, 0.0f};
    // The third step reaches 0.6, past the half second, and the timer goes back to 0 and does not
    // keep the extra 0.1. The second round repeats the same values.
    for (float timer : expected) {
        internals(a).pollInstanceLinks(0.2f);
        EXPECT_NEAR(internals(a).launchLinkPollTimer(), timer, 1e-6);
    }
    // A frame that took two seconds hands on a tenth of one.
    gfxtest::SetFixedFrameTime(2.0);
    frames(1);
    // Cleared after one frame on the new clock, so the value read next is the share of a single
    // frame: 2 s cut to 0.1 s. Without that limit, one long stall would move every timer by its
    // full length.
    internals(a).launchLinkPollTimer() = 0;
    frames(1);
    EXPECT_NEAR(internals(a).launchLinkPollTimer(), 0.1f, 1e-6);
}

TEST_F(AppTest, AnEmptyPlayerNameGivesTheTranslatedDefault) {
    App& a = start();
    a.textTable.entries["menu.default_name"] = "Player";
    // Only spaces and control characters: nothing is left after cleaning, so the name counts as
    // empty although the string is not.
    a.settings.player_name = "  \x01\x7f  ";
    EXPECT_EQ(a.defaultPlayerName(), "Player");
    a.settings.player_name = "  Ana ";
    EXPECT_EQ(a.defaultPlayerName(), "Ana");
}

TEST_F(AppTest, DemonstrationSetUps) {
    struct Case {
        int players;
        std::uint8_t board;
        bool keldar;
        std::int32_t expectPlayers;
        std::int32_t victory;
        std::uint8_t keldarFlag;
    };
    // Players are brought into the allowed range first: 1 becomes 2 and 9 becomes 6, while boards
    // 3 to 5 appear here with at most 4. The board also sets the victory points, 14 on board 3.
    // The keldar option counts on board 1 but is dropped on board 5, where the flag stays 0.
    const Case cases[] = {
        {1, 0, false, 2, 10, 0}, {9, 0, false, 6, 10, 0}, {6, 3, false, 4, 14, 0},
        {4, 1, true, 4, 13, 1},  {4, 5, true, 4, 13, 0},  {3, 4, false, 3, 13, 0},
    };
    LaunchOptions base;
    base.demo = true;
    base.seed = 7;
    App& a = start(base);
    // One app serves all cases: startDemoGame reads the options when it is called, so changing
    // them between games is enough.
    for (const Case& c : cases) {
        a.options.players = c.players;
        a.options.board = c.board;
        a.options.keldar = c.keldar;
        internals(a).startDemoGame();
        ASSERT_EQ(internals(a).screen(), Screen::Game);
        const engine::GameConfig& config = internals(a).gameScreen()->session->state().config;
        EXPECT_EQ(config.players, c.expectPlayers) << c.players << " " << int(c.board);
        EXPECT_EQ(config.victoryPoints, c.victory) << c.players << " " << int(c.board);
        EXPECT_EQ(config.keldar, c.keldarFlag);
        EXPECT_EQ(static_cast<int>(config.boardKind), c.board);
        const auto& seats = internals(a).gameScreen()->session->seats();
        ASSERT_EQ(seats.size(), static_cast<std::size_t>(c.expectPlayers));
        for (const SeatInfo& seat : seats) EXPECT_EQ(seat.kind, SeatInfo::kBot);
        a.returnToMenu();
    }
}

// ---- Autosave ------------------------------------------------------------------------------------------

TEST_F(AppTest, AutosaveAtMostOnceASecondAndAtOnceOnLeaving) {
    lowQuality();
    LaunchOptions options;
    // With bots acting this quickly the log keeps growing, so there is something new to save
    // whenever the second is up.
    options.botDelay = 0.02f;
    App& a = start(options);
    a.startLocalGame(engine::GameConfig{}, 21, bots(4));
    const fs::path save = dataDir() / "saves" / "local.pms";
    std::vector<int> writes;
    std::uint64_t inode = 0;
    // 200 frames are 3.3 s, long enough for at least two writes. Looking at the file after every
    // frame gives the frame in which each write happened.
    for (int f = 0; f < 200; ++f) {
        frames(1);
        const std::uint64_t now = inodeOf(save);
        if (now != 0 && now != inode) writes.push_back(f);
        inode = now;
    }
    ASSERT_GE(writes.size(), 2u);
    // A second is 60 frames of the fixed clock; 59 leaves one frame of slack.
    for (std::size_t i = 1; i < writes.size(); ++i) EXPECT_GE(writes[i] - writes[i - 1], 59) << i;
    EXPECT_EQ(fileMode(save), 0600u);
    // Leaving writes the latest state at once, even within the second.
    frames(5);
    const auto& local = dynamic_cast<LocalSession&>(*internals(a).gameScreen()->session);
    const long actions = static_cast<long>(local.log().actions.size());
    // Without actions newer than the last save, the check after leaving would pass even if nothing
    // had been written.
    ASSERT_NE(storedActions(save), actions);
    a.returnToMenu();
    EXPECT_EQ(storedActions(save), actions);
    // A final call with an unchanged count writes nothing.
    const std::uint64_t before = inodeOf(save);
    // The log has the length of the last save, so even a final call must leave the file alone.
    internals(a).autosave(true);
    EXPECT_EQ(inodeOf(save), before);
}

TEST_F(AppTest, GameOverTurnsTheAutosaveIntoOneReplay) {
    lowQuality();
    LaunchOptions options;
    options.botDelay = 0.02f;
    App& a = start(options);
    a.startLocalGame(engine::GameConfig{}, 5, bots(4));
    // 100 frames are 1.7 s, enough for the first autosave, so there is a file that the end of the
    // game can remove.
    frames(100);
    const fs::path save = dataDir() / "saves" / "local.pms";
    ASSERT_TRUE(fs::exists(save));
    // Plays the rest within the call, without a frame in between. The number is a generous upper
    // limit; the assertion after it makes sure that the game did finish.
    internals(a).gameScreen()->fastForward(200000);
    ASSERT_EQ(internals(a).gameScreen()->session->state().phase, engine::Phase::GameOver);
    frames(1);
    EXPECT_FALSE(fs::exists(save));
    EXPECT_EQ(filesIn(dataDir() / "replays"), 1);
    // Two more seconds on the finished game: the replay is written once and not again at each
    // autosave interval.
    frames(120);
    EXPECT_EQ(filesIn(dataDir() / "replays"), 1);
    const std::vector<SaveEntry> replays = a.saveStore.list(true);
    ASSERT_EQ(replays.size(), 1u);
    EXPECT_EQ(replays[0].record.kind, SaveKind::Replay);
    EXPECT_TRUE(replays[0].record.resume.roomCode.empty());
    // The winner is a seat number, so anything below 4 is one of the four players.
    EXPECT_LT(replays[0].winner, 4);
    EXPECT_EQ(fileMode(replays[0].path), 0600u);
    // The game-over panel's replay: the finished game on screen as a replay.
    internals(a).gameScreen()->replayRequested = true;
    frames(1);
    ASSERT_EQ(internals(a).screen(), Screen::Game);
    EXPECT_TRUE(internals(a).gameScreen()->showsReplay());
}

TEST_F(AppTest, AReplayThatCannotBeWrittenKeepsTheAutosave) {
    lowQuality();
    LaunchOptions options;
    options.botDelay = 0.02f;
    App& a = start(options);
    // A file where the replays folder would be: no replay can be written.
    fs::create_directories(dataDir());
    // With a regular file of that name the folder cannot be created, so every attempt at the
    // replay fails while saves/ still works.
    std::ofstream(dataDir() / "replays") << "in the way";
    a.startLocalGame(engine::GameConfig{}, 5, bots(4));
    frames(100);
    const fs::path save = dataDir() / "saves" / "local.pms";
    ASSERT_TRUE(fs::exists(save));
    internals(a).gameScreen()->fastForward(200000);
    ::testing::internal::CaptureStderr();
    frames(1);
    // The first attempt comes in the first frame after the end. The next needs a full second:
    // after 31 frames there is still one, after 91 there are two.
    EXPECT_EQ(internals(a).replayAttempts(), 1);
    frames(30);
    EXPECT_EQ(internals(a).replayAttempts(), 1);  // a second apart
    frames(60);
    EXPECT_EQ(internals(a).replayAttempts(), 2);
    frames(200);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // 291 frames have passed, and the count stands at the limit.
    EXPECT_EQ(internals(a).replayAttempts(), kReplayAttempts);
    // The flag means that the matter is closed, not that a file exists: it is also set when the
    // attempts run out, which ends the retries.
    EXPECT_TRUE(internals(a).replayWritten());
    EXPECT_NE(err.find("replay"), std::string::npos) << err;
    // The autosave is removed only once a replay is on disk. Here it is the only record of the
    // game, so it has to stay and still hold its actions.
    EXPECT_TRUE(fs::exists(save));
    EXPECT_GT(storedActions(save), 0);
    // Once the folder can be made the next game's replay goes through.
    fs::remove(dataDir() / "replays");
}

TEST_F(AppTest, DemonstrationGamesWriteNoSaveAndNoReplay) {
    lowQuality();
    LaunchOptions options;
    options.demo = true;
    options.seed = 7;
    options.botDelay = 0.0f;
    App& a = start(options);
    internals(a).startDemoGame();
    // The test passes each occasion for writing: 2.5 s of play for the regular autosave, the end
    // of the game for the replay, and the return to the menu for the final save.
    frames(150);
    internals(a).gameScreen()->fastForward(200000);
    frames(5);
    a.returnToMenu();
    EXPECT_FALSE(fs::exists(dataDir() / "saves"));
    EXPECT_FALSE(fs::exists(dataDir() / "replays"));
}

// ---- Notices -------------------------------------------------------------------------------------------

TEST_F(AppTest, NoticesStackAtTheTopAndGoAfterFiveSeconds) {
    App& a = start();
    a.textTable.entries["notice.achievement"] = "Unlocked: {0}";
    a.textTable.entries["achievement.first_game"] = "First game";
    // Filled in by hand, in place of news from the server. The middle name has no entry in the
    // text table, so its notice shows the key itself.
    a.networkController.newAchievements = {"first_game", "no_such_badge", "marathon"};
    frames(1);
    // The frame takes the names out of the list; left there, they would raise the same notices
    // again in the next frame.
    EXPECT_TRUE(a.networkController.newAchievements.empty());
    ASSERT_EQ(internals(a).notices().size(), 3u);
    EXPECT_EQ(internals(a).notices()[0].text, "Unlocked: First game");
    EXPECT_EQ(internals(a).notices()[1].text, "Unlocked: achievement.no_such_badge");
    std::vector<float> tops;
    // The banners are recognised by their height of 46 among the areas the interface registered in
    // this frame. They start at 70 and are 54 apart, which leaves a gap of 8.
    for (const Rectangle& r : a.ui.areas)
        if (r.height == 46) tops.push_back(r.y);
    EXPECT_EQ(tops, (std::vector<float>{70, 124, 178}));
    // The banner's fill in the middle of the first one, over the menu.
    const gfxtest::Pixels pixels = gfxtest::ReadScreenPixels();
    // Five pixels below the top edge of the first banner, which spans 70 to 116, and at the middle
    // of the window's width.
    const Color c = pixels.at(640, 75);
    EXPECT_GT(c.r, 230);
    EXPECT_GT(c.g, 215);
    EXPECT_LT(c.b, 200);
    frames(290);  // 4.85 s after
    EXPECT_EQ(internals(a).notices().size(), 3u);
    // 303 frames since the notices appeared, 5.05 s, just past their five seconds.
    frames(12);
    EXPECT_TRUE(internals(a).notices().empty());
}

TEST_F(AppTest, ANoticeWiderThanTheWindowIsCutToIt) {
    App& a = start();
    a.textTable.entries["notice.achievement"] = "{0}";
    // 400 of a wide letter need far more than the 1280 pixels of the window.
    a.textTable.entries["achievement.long"] = std::string(400, 'W');
    a.networkController.newAchievements = {"long"};
    frames(1);
    std::vector<Rectangle> banners;
    for (const Rectangle& r : a.ui.areas)
        if (r.height == 46) banners.push_back(r);
    ASSERT_EQ(banners.size(), 1u);
    // The widest banner leaves 20 pixels free on each side, hence 1240 wide and starting at x 20.
    EXPECT_FLOAT_EQ(banners[0].width, 1280 - 40);
    EXPECT_FLOAT_EQ(banners[0].x, 20);
}

}  // namespace
}  // namespace pelmora::client
