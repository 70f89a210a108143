// Save records as the application builds them, and the save store on disk: atomic owner-only writes,
// safe names, replay names and pruning, and the listing of the files that load completely.
#include "client/base/save_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "client/base/save_records.hpp"
#include "client/session/session_fixture.hpp"
#include "client/base/small_disk_fixture.hpp"
#include "engine/game_log.hpp"
#include "platform/services.hpp"

namespace pelmora::client {
namespace {

namespace fs = std::filesystem;
using testing::botSeats;
using testing::configFor;

// A local game of bots after `steps` bot steps.
LocalSession localGame(std::int32_t players, std::uint64_t seed, std::size_t steps) {
    // The seats start as bots so that stepBot can drive the game; seat 0 gets a name of its own,
    // which the record tests can follow through the seat conversions.
    auto seats = botSeats(static_cast<std::size_t>(players));
    seats[0].name = "Ana";
    auto session = LocalSession::create(configFor(players), seed, seats);
    EXPECT_TRUE(session.has_value());
    // The step count is an upper limit: the loop ends early once stepBot returns false, so callers
    // that index into the actions check their number first.
    for (std::size_t i = 0; i < steps && session->stepBot(); ++i) {
    }
    return std::move(*session);
}

// A file that cannot be opened reads as an empty vector, so a comparison with real save bytes
// fails instead of throwing.
std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes straight to the path, without the store's temporary file, mode change or pruning. Tests
// use it to plant files under names and with contents that the store would not produce itself.
void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The mask keeps the permission bits and drops the file type. A path that cannot be examined gives
// 0, which matches neither 0600 nor 0700, so a missing file fails the mode checks.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// A set makes the unspecified order of directory iteration irrelevant, and a folder that cannot be
// opened gives an empty set. Comparing the whole set also shows that no ".tmp" file was left
// behind.
std::set<std::string> fileNames(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.insert(entry.path().filename().string());
    return names;
}

// ---- Records ----------------------------------------------------------------------------------------

TEST(SaveRecords, LocalRecordRebuildsTheGameAndStoresSeatsAsTheLobbyDoes) {
    LocalSession session = localGame(3, 11, 60);
    // Copied before the record is made, to compare at the end with the seats that come back
    // through the file.
    std::vector<SeatInfo> seats = session.seats();
    const SaveRecord record = makeLocalSaveRecord(session, 1'700'000'000);
    EXPECT_EQ(record.kind, SaveKind::Local);
    EXPECT_EQ(record.time, 1'700'000'000);
    EXPECT_EQ(record.seat, 0);
    EXPECT_TRUE(record.resume.roomCode.empty());
    EXPECT_TRUE(record.resume.seatTokens.empty());
    EXPECT_EQ(record.resume.settings.config, session.log().config);
    EXPECT_EQ(record.resume.seed, 11u);
    EXPECT_EQ(record.actions, session.log().actions);
    // The lobby options stay at their defaults.
    EXPECT_EQ(record.resume.settings.hostDeparture, 0);
    // makeLocalSaveRecord sets none of these options, so a changed default in the settings type
    // shows up here.
    EXPECT_TRUE(record.resume.settings.botTakeover);
    EXPECT_EQ(record.resume.settings.takeoverDelay, 30);
    EXPECT_EQ(record.resume.settings.turnTimer, 0);
    EXPECT_EQ(record.resume.settings.takeoverLevel, 1);
    ASSERT_EQ(record.resume.seats.size(), 3u);
    for (std::size_t i = 0; i < seats.size(); ++i) EXPECT_EQ(record.resume.seats[i], toLobbySeat(seats[i]));

    engine::GameState rebuilt;
    // The builder stores configuration, seed and actions but no turn number, so the turn compared
    // below can only come from the game readSaveFile rebuilt.
    auto read = readSaveFile(writeSaveFile(record), &rebuilt);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, record);
    EXPECT_EQ(rebuilt.turn, session.state().turn);
    EXPECT_EQ(seatsToSavePlayers(*read), seats);
}

TEST(SaveRecords, ALocalGameSavedBeforeAnyActionHoldsItsStartAlone) {
    auto session = LocalSession::create(configFor(4), 5, botSeats(4));
    ASSERT_TRUE(session);
    // The time is left out here, so the default argument takes the current clock; the check below
    // can therefore only be a lower bound.
    const SaveRecord record = makeLocalSaveRecord(*session);
    EXPECT_TRUE(record.actions.empty());
    EXPECT_GT(record.time, 1'600'000'000);  // now
    engine::GameState rebuilt;
    ASSERT_TRUE(readSaveFile(writeSaveFile(record), &rebuilt));
    EXPECT_EQ(rebuilt.turn, session->state().turn);
}

TEST(SaveRecords, HostRecordCarriesTheRoomTheTokensAndTheHostsSeat) {
    // A played local game supplies a configuration and actions that belong together. The seed
    // given to the resume data must be the same 21, or the actions would be replayed on a
    // different game.
    LocalSession played = localGame(3, 21, 40);
    protocol::msg::ResumeData resume;
    resume.roomCode = "K7M2QX";
    resume.settings.config = played.log().config;
    // 60 differs from the default of 0, so the check on the record proves that the room settings
    // were carried over and not just the configuration.
    resume.settings.turnTimer = 60;
    resume.seed = 21;
    for (int i = 0; i < 3; ++i) {
        resume.seats.push_back(LobbySeat{LobbySeat::kHuman, "P" + std::to_string(i), true, false, 1});
        SeatToken token{};
        // Each token is filled with its own byte, 0x10, 0x11 and 0x12, so tokens that were swapped
        // or repeated between seats would not compare equal.
        token.fill(static_cast<std::uint8_t>(0x10 + i));
        resume.seatTokens.push_back(token);
    }
    GameHost::Options options;
    options.roomCode = "K7M2QX";
    options.playerName = "P1";
    options.settings = resume.settings;
    // The host sits in seat 1 on purpose: the other two builders store seat 0, and a host record
    // doing the same would pass unnoticed with a host in seat 0.
    auto host = GameHost::fromSave(options, resume, played.log().actions, 1);
    ASSERT_NE(host, nullptr);

    const SaveRecord record = makeHostSaveRecord(*host, 42);
    EXPECT_EQ(record.kind, SaveKind::Hosted);
    EXPECT_EQ(record.time, 42);
    EXPECT_EQ(record.seat, 1);
    EXPECT_EQ(record.resume.roomCode, "K7M2QX");
    EXPECT_EQ(record.resume.settings.turnTimer, 60);
    EXPECT_EQ(record.resume.seatTokens, resume.seatTokens);  // one per seat
    EXPECT_EQ(record.actions, played.log().actions);
    auto read = readSaveFile(writeSaveFile(record));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, record);
}

TEST(SaveRecords, ReplayRecordOfAFinishedGame) {
    LocalSession game = testing::finishedGame(configFor(3), 8);
    // The three seats cover a player who left, a lobby bot and an open seat, with both flags and
    // the bot level varied. After the builder the flags are equal everywhere, while kind, name and
    // level still differ.
    std::vector<LobbySeat> seats{
        {LobbySeat::kHuman, "Ana", false, true, 2},   // left, then played by a bot
        {LobbySeat::kBot, "Bot", true, false, 0},
        {LobbySeat::kOpen, "", false, false, 1},
    };
    const SaveRecord network = makeReplayRecord(game.log(), seats, "ABC234", 7);
    EXPECT_EQ(network.kind, SaveKind::Replay);
    EXPECT_EQ(network.time, 7);
    EXPECT_EQ(network.seat, 0);
    EXPECT_EQ(network.resume.roomCode, "ABC234");
    EXPECT_TRUE(network.resume.seatTokens.empty());
    // Only the configuration is taken from the log, so the timer stays at its default even for a
    // network game.
    EXPECT_EQ(network.resume.settings.turnTimer, 0);
    ASSERT_EQ(network.resume.seats.size(), 3u);
    EXPECT_EQ(network.resume.seats[0], (LobbySeat{LobbySeat::kHuman, "Ana", true, false, 2}));
    EXPECT_EQ(network.resume.seats[1], (LobbySeat{LobbySeat::kBot, "Bot", true, false, 0}));
    EXPECT_EQ(network.resume.seats[2], (LobbySeat{LobbySeat::kOpen, "", true, false, 1}));
    EXPECT_EQ(makeReplayRecord(game.log(), seats, "", 7).resume.roomCode, "");

    // Back as players: an open seat is a human, a lobby bot a bot of its level.
    const std::vector<SeatInfo> players = seatsToSavePlayers(network);
    EXPECT_EQ(players[0].kind, SeatInfo::kHuman);
    EXPECT_EQ(players[1].kind, SeatInfo::kBot);
    EXPECT_EQ(players[1].botLevel, 0);
    EXPECT_EQ(players[2].kind, SeatInfo::kHuman);

    engine::GameState rebuilt;
    // The game is over again only if the whole log reached the file; a record that lost its last
    // actions would rebuild to an earlier phase.
    ASSERT_TRUE(readSaveFile(writeSaveFile(network), &rebuilt));
    EXPECT_EQ(rebuilt.phase, engine::Phase::GameOver);
}

// ---- The store on disk --------------------------------------------------------------------------------

class SaveStoreTest : public ::testing::Test {
protected:
    // Each test gets a folder of its own, named after the process and the test, so parallel runs
    // do not meet and leftovers are removed first. The data directory override is needed only
    // while appDataDir computes the path: the store keeps the result as a string, so later changes
    // to the override do not move it.
    void SetUp() override {
        base = fs::path(::testing::TempDir()) /
               ("pelmora-saves-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base);
        platform::setDataDirOverride(base.string());
        store.baseDirectory = platform::appDataDir("pelmora");
        platform::setDataDirOverride("");
    }
    // The owner's rights on the base folder are restored first, because removing its contents
    // needs them. Both calls take an error code, so cleaning up cannot throw out of a test.
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(base, fs::perms::owner_all, ignored);
        fs::remove_all(base, ignored);
    }

    // A small running game whose record claims the given creation time.
    SaveRecord recordAt(std::int64_t time, std::uint64_t seed = 3, std::size_t steps = 30) {
        // The time goes into the record only and does not influence the game, so tests can choose
        // the stored order freely without playing different games.
        LocalSession session = localGame(2, seed, steps);
        return makeLocalSaveRecord(session, time);
    }

    fs::path base;
    SaveStore store;
};

TEST_F(SaveStoreTest, FoldersAndSafeNames) {
    EXPECT_EQ(store.folder(false), store.baseDirectory + "/saves");
    EXPECT_EQ(store.folder(true), store.baseDirectory + "/replays");
    // The mapping works byte by byte: "é" is two bytes in UTF-8 and becomes two underscores. Since
    // '.', '/' and '\' are replaced as well, ".." turns into the plain name "__" and cannot lead
    // out of the folder, while an empty name stays empty.
    const std::pair<std::string_view, std::string_view> names[] = {
        {"local", "local"}, {"host-K7M2QX", "host-K7M2QX"}, {"a b.c/d\\e", "a_b_c_d_e"},
        {"..", "__"},       {"é", "__"},                     {"", ""},
    };
    for (const auto& [name, safe] : names) EXPECT_EQ(safeFileName(name), safe) << name;
    // Nothing is created before the first write.
    EXPECT_FALSE(fs::exists(store.folder(false)));
    // A missing folder makes the directory iterator report an error, which list answers with no
    // entries.
    EXPECT_TRUE(store.list(false).empty());
    EXPECT_TRUE(store.list(true).empty());
}

TEST_F(SaveStoreTest, SaveGameReplacesItsFileWholeAndOwnerOnly) {
    // The two records differ in time and in the number of steps, so reading back the second one
    // proves that the first was replaced.
    const SaveRecord first = recordAt(100, 3, 10);
    const SaveRecord second = recordAt(200, 3, 40);
    // With a mask of 0 the system withholds no permission bits, so a mode of 0600 must come from
    // the store itself.
    const mode_t previous = ::umask(0);
    ASSERT_TRUE(store.saveGame("local", first));
    const fs::path file = fs::path(store.folder(false)) / "local.pms";
    EXPECT_EQ(modeOf(file), 0600u);
    ASSERT_TRUE(store.saveGame("local", second));
    ::umask(previous);
    EXPECT_EQ(readBytes(file), writeSaveFile(second));
    EXPECT_EQ(modeOf(file), 0600u);
    // The exact set also proves that the temporary file was renamed and not copied.
    EXPECT_EQ(fileNames(store.folder(false)), std::set<std::string>{"local.pms"});

    const auto entries = store.list(false);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, file.string());
    EXPECT_EQ(entries[0].record, second);
    // The winner is 255 as long as nobody has won.
    EXPECT_EQ(entries[0].winner, 255);

    store.removeSave("local");
    EXPECT_FALSE(fs::exists(file));
    store.removeSave("local");  // nothing there: nothing happens
    store.removeSave("never-saved");
}

TEST_F(SaveStoreTest, FoldersMadeForAWriteAreOwnerOnlyWhateverTheUmask) {
    fs::remove_all(store.baseDirectory);  // the data folder is made on the way too
    const mode_t previous = ::umask(0);
    // The results are held in variables and asserted after the mask is restored, because a failing
    // ASSERT returns at once and would leave the mask at 0 for the tests that follow.
    const bool saved = store.saveGame("local", recordAt(100, 3, 10));
    const bool replayed = store.saveReplay(recordAt(200));
    ::umask(previous);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(replayed);
    // Every level the store had to make.
    for (const fs::path& folder : {fs::path(store.folder(false)), fs::path(store.folder(true)),
                                  fs::path(store.baseDirectory)})
        EXPECT_EQ(modeOf(folder), 0700u) << folder;

    // A folder the user made and opened up stays as it is.
    fs::remove_all(store.folder(false));
    fs::create_directory(store.folder(false));
    // The mode is set explicitly after the folder is made, since the mode given at creation
    // depends on the mask. The store lists the missing levels before it creates them, so this
    // folder is not among those it sets to 0700.
    fs::permissions(store.folder(false), fs::perms(0755));
    ASSERT_TRUE(store.saveGame("local", recordAt(300, 3, 10)));
    EXPECT_EQ(modeOf(store.folder(false)), 0755u);
    // The file stays owner-only even inside a folder that others may read.
    EXPECT_EQ(modeOf(fs::path(store.folder(false)) / "local.pms"), 0600u);
}

TEST_F(SaveStoreTest, AnUnusualNameWritesAndRemovesOneFileInTheFolder) {
    const SaveRecord record = recordAt(100);
    ASSERT_TRUE(store.saveGame("../host/x y", record));
    // The two dots and the slash give "___", then "host", '_' for the slash, "x", '_' for the
    // space and "y": one flat file name with no folder part.
    EXPECT_EQ(fileNames(store.folder(false)), std::set<std::string>{"___host_x_y.pms"});
    EXPECT_FALSE(fs::exists(base / "host"));
    // removeSave maps the name the same way as saveGame, so callers pass the original name and
    // never the mapped one.
    store.removeSave("../host/x y");
    EXPECT_TRUE(fileNames(store.folder(false)).empty());
}

TEST_F(SaveStoreTest, ALeftoverTemporaryFileIsTruncatedAndReused) {
    fs::create_directories(store.folder(false));
    // The name has to be the target plus ".tmp", as writeAtomically builds it; under another name
    // the planted file would not be touched at all.
    const fs::path temporary = fs::path(store.folder(false)) / "local.pms.tmp";
    // If the file were opened without truncation, any filler beyond the end of the new record
    // would be renamed into the save and break the byte comparison below.
    writeBytes(temporary, std::vector<std::uint8_t>(100000, 0xAA));
    // The mode given to open applies only to a file it creates. This one exists with wider rights,
    // so the 0600 checked below has to come from the fchmod before writing.
    fs::permissions(temporary, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);

    const SaveRecord record = recordAt(100);
    ASSERT_TRUE(store.saveGame("local", record));
    EXPECT_FALSE(fs::exists(temporary));
    const fs::path file = fs::path(store.folder(false)) / "local.pms";
    EXPECT_EQ(readBytes(file), writeSaveFile(record));
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST_F(SaveStoreTest, AFailedRenameKeepsTheOldTarget) {
    // A folder where the target should be: the rename cannot replace it, and it must not be removed.
    const fs::path target = fs::path(store.folder(false)) / "local.pms";
    // A plain file cannot be renamed over a folder, so all steps up to the rename succeed and the
    // rename itself fails.
    fs::create_directories(target / "inside");
    writeBytes(target / "inside" / "keep", {1, 2, 3});
    EXPECT_FALSE(store.saveGame("local", recordAt(100)));
    EXPECT_EQ(readBytes(target / "inside" / "keep"), (std::vector<std::uint8_t>{1, 2, 3}));
    // The temporary file is deleted after a failed rename, so the failure leaves nothing behind.
    EXPECT_FALSE(fs::exists(target.string() + ".tmp"));
}

TEST(SaveStoreFullDisk, AWriteThatRunsOutOfSpaceKeepsThePreviousSave) {
    std::string why;
    auto disk = testing::SmallDisk::make(64 * 1024, &why);
    // Where the small disk cannot be set up the test is skipped with the reason, not failed.
    if (!disk) GTEST_SKIP() << why;
    SaveStore store;
    store.baseDirectory = disk->folder().string();
    LocalSession small = localGame(2, 4, 20);
    const SaveRecord record = makeLocalSaveRecord(small, 100);
    // The first save has to fit on the disk, which is why its game is short; it is the previous
    // content that must survive.
    ASSERT_TRUE(store.saveGame("local", record));
    const fs::path file = fs::path(store.folder(false)) / "local.pms";
    const std::vector<std::uint8_t> before = readBytes(file);

    SaveRecord big = record;
    big.resume.settings.config.hexes.resize(2000);  // a custom board far larger than the disk's space
    // The added elements are copies of the first action, taken from the small record and not from
    // the vector being resized. The result need not be a playable game, since only its size
    // matters here.
    big.actions.resize(20000, record.actions.front());
    // Guards the test's own premise: the encoded bytes exceed the 65536 requested for the disk, so
    // the write below cannot succeed by accident.
    ASSERT_GT(writeSaveFile(big).size(), 64u * 1024);
    // Called with bytes directly, on the path saveGame uses. Running out of space shows up while
    // writing or flushing, before the rename, so the target has not been touched when the
    // temporary file is deleted.
    EXPECT_FALSE(SaveStore::writeAtomically(file.string(), writeSaveFile(big)));
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(fileNames(store.folder(false)), std::set<std::string>{"local.pms"});
    ASSERT_EQ(store.list(false).size(), 1u);
}

TEST_F(SaveStoreTest, ReplayNamesInLocalTime) {
    const char* saved = std::getenv("TZ");
    // The value is copied at once because the pointer from getenv need not stay valid after
    // setenv; later the pointer is only tested for null.
    const std::string savedTz = saved ? saved : "";
    ::setenv("TZ", "UTC-2", 1);  // two hours east of UTC
    ::tzset();
    SaveRecord record = recordAt(1'700'000'000);  // 2023-11-14 22:13:20 UTC
    // In this notation a minus sign means east of UTC, so 22:13:20 becomes 00:13:20 and the date
    // moves on to the 15th. A name built from UTC would differ in both parts.
    EXPECT_EQ(replayFileName(record), "20231115-001320-local.pms");
    record.resume.roomCode = "ABC123";
    EXPECT_EQ(replayFileName(record), "20231115-001320-ABC123.pms");
    record.resume.roomCode = "a b./\\";
    EXPECT_EQ(replayFileName(record), "20231115-001320-a_b___.pms");
    // Saved while the changed zone is still in force, since the file name is worked out at the
    // moment of writing.
    ASSERT_TRUE(store.saveReplay(record));
    EXPECT_EQ(fileNames(store.folder(true)), std::set<std::string>{"20231115-001320-a_b___.pms"});
    EXPECT_EQ(modeOf(fs::path(store.folder(true)) / "20231115-001320-a_b___.pms"), 0600u);
    // A variable that was not set is removed again instead of being set to an empty value, which
    // is a different state for the process.
    if (saved) ::setenv("TZ", savedTz.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

TEST_F(SaveStoreTest, PruningKeepsTheTwentyNewestByStoredTime) {
    // Twenty replays whose file names sort the other way from their stored times.
    fs::create_directories(store.folder(true));
    // This record hides the fixture's folder of the same name for the rest of the test.
    SaveRecord base = recordAt(0);
    for (int i = 0; i < 20; ++i) {
        SaveRecord r = base;
        // The times run from 1000 for z100.pms to 1019 for z81.pms. The files are planted directly
        // because saveReplay would name them after their times.
        r.time = 1000 + i;
        writeBytes(fs::path(store.folder(true)) / ("z" + std::to_string(100 - i) + ".pms"), writeSaveFile(r));
    }
    // Unreadable files neither count nor go.
    writeBytes(fs::path(store.folder(true)) / "corrupt.pms", {'P', 'M', 'S', 'G', 2, 0, 1});
    // The content would load, but the extension is compared with its letter case, so the file is
    // neither listed nor pruned.
    writeBytes(fs::path(store.folder(true)) / "other.PMS", writeSaveFile(base));

    SaveRecord twentyFirst = base;
    twentyFirst.time = 5000;
    ASSERT_TRUE(store.saveReplay(twentyFirst));
    std::set<std::string> names = fileNames(store.folder(true));
    EXPECT_EQ(names.size(), 22u);  // 20 readable, the corrupt one, the .PMS one
    // The new replay takes one of the twenty places and the times 1019 down to 1001 fill the other
    // nineteen, which leaves 1000, z100.pms, to be removed.
    EXPECT_FALSE(names.count("z100.pms")) << "the oldest by stored time goes";
    EXPECT_TRUE(names.count("z81.pms"));
    EXPECT_TRUE(names.count("corrupt.pms"));
    EXPECT_TRUE(names.count("other.PMS"));
    EXPECT_EQ(store.list(true).size(), 20u);
    EXPECT_EQ(store.list(true).front().record.time, 5000);

    // The replay just written stays even when its stored time is the oldest of all.
    SaveRecord old = base;
    // With -50 the new replay sorts last of 21. Pruning skips it by path and counts it as kept, so
    // 5000 and 1019 down to 1002 fill the remaining nineteen places and 1001, z99.pms, is removed.
    old.time = -50;
    ASSERT_TRUE(store.saveReplay(old));
    names = fileNames(store.folder(true));
    EXPECT_TRUE(names.count(replayFileName(old)));
    EXPECT_FALSE(names.count("z99.pms")) << "the oldest of the others goes instead";
    const auto listed = store.list(true);
    ASSERT_EQ(listed.size(), 20u);
    // The listing itself gives the new file no preference: it is sorted by its stored time and
    // comes last.
    EXPECT_EQ(listed.back().record.time, -50);

    // The saves folder is never pruned.
    for (int i = 0; i < 22; ++i) ASSERT_TRUE(store.saveGame("s" + std::to_string(i), base));
    // 22 is more than kMaxReplays; saveGame only writes, and nothing in it lists or removes other
    // files.
    EXPECT_EQ(store.list(false).size(), 22u);
}

TEST_F(SaveStoreTest, ExactlyTwentyReplaysStay) {
    SaveRecord base = recordAt(0);
    for (int i = 0; i < 20; ++i) {
        SaveRecord r = base;
        // The steps of 1000 seconds give every record its own stamp. All share the word "local",
        // so equal seconds would produce equal names and fewer than twenty files.
        r.time = 1000 + i * 1000;
        ASSERT_TRUE(store.saveReplay(r));
    }
    // Pruning starts only above kMaxReplays, so the twentieth replay removes nothing.
    EXPECT_EQ(store.list(true).size(), 20u);
    // The same second and word: one file replaces the other.
    SaveRecord same = base;
    // This is the time of the first record in the loop, hence the same file name: the rename
    // replaces that file and the count does not reach 21.
    same.time = 1000;
    ASSERT_TRUE(store.saveReplay(same));
    EXPECT_EQ(store.list(true).size(), 20u);
}

TEST_F(SaveStoreTest, ListingSkipsWhatDoesNotLoadAndLeavesItOnDisk) {
    const SaveRecord good = recordAt(300, 3, 30);
    ASSERT_TRUE(store.saveGame("good", good));
    const fs::path folder = store.folder(false);
    std::vector<std::uint8_t> bytes = writeSaveFile(good);

    // Each altered copy starts from bytes that load and changes one thing, so a file missing from
    // the listing is missing for that reason alone.
    std::vector<std::uint8_t> otherMagic = bytes;
    otherMagic[0] = 'X';
    std::vector<std::uint8_t> version3 = bytes;
    version3[4] = 3;
    // Cutting just the last byte is the smallest truncation, so a reader that accepted a nearly
    // complete file would be caught.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 1);
    SaveRecord refused = good;
    // The game may have stopped before its 30 steps, so the index used next is checked first.
    ASSERT_GT(refused.actions.size(), 10u);
    refused.actions[10].player = 5;  // no such seat: the rules refuse it
    SaveRecord finishedRecord = good;
    {
        LocalSession finished = testing::finishedGame(configFor(2), 9);
        // The time 400 is later than the 300 of the good save, so the finished game must be listed
        // first although it is written later and under another name.
        finishedRecord = makeLocalSaveRecord(finished, 400);
    }

    writeBytes(folder / "magic.pms", otherMagic);
    writeBytes(folder / "v3.pms", version3);
    writeBytes(folder / "cut.pms", cut);
    writeBytes(folder / "refused.pms", writeSaveFile(refused));
    // This file and the next two hold bytes that load and are skipped for their names alone: wrong
    // letter case, a last extension of ".tmp", and a dot in first place with no name before it.
    writeBytes(folder / "upper.PMS", bytes);
    writeBytes(folder / "x.pms.tmp", bytes);
    writeBytes(folder / ".pms", bytes);
    // An empty file passes the type and size checks and yields zero bytes, which readSaveFile then
    // refuses.
    writeBytes(folder / "empty.pms", {});
    fs::create_directories(folder / "folder.pms");
    // The link points to a save that loads, so following it would list the same game twice; the
    // candidate is opened with O_NOFOLLOW, which fails on a link.
    fs::create_symlink(folder / "good.pms", folder / "link.pms");
    // O_NONBLOCK lets the open return without a writer, after which the check for a regular file
    // rejects the pipe.
    ASSERT_EQ(::mkfifo((folder / "fifo.pms").c_str(), 0600), 0);  // opening it for reading would block
    writeBytes(folder / "finished.pms", writeSaveFile(finishedRecord));
    // A file past the largest save the codec makes is not read at all.
    {
        std::ofstream huge(folder / "huge.pms", std::ios::binary);
        huge.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The file begins with a complete save and is extended to one byte over the cap, the smallest
    // size the check refuses.
    fs::resize_file(folder / "huge.pms", kMaxSaveFileBytes + 1);

    const auto entries = store.list(false);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(fs::path(entries[0].path).filename(), "finished.pms");
    EXPECT_EQ(entries[0].record.time, 400);
    // A finished game of two has seat 0 or 1 as its winner, never the 255 of a running one.
    EXPECT_LT(entries[0].winner, 2);
    EXPECT_GT(entries[0].turn, 1u);
    EXPECT_EQ(fs::path(entries[1].path).filename(), "good.pms");
    EXPECT_EQ(entries[1].winner, 255);
    // Nothing skipped was touched.
    for (const char* name : {"magic.pms", "v3.pms", "cut.pms", "refused.pms", "upper.PMS", "x.pms.tmp", ".pms",
                             "empty.pms", "huge.pms", "link.pms", "fifo.pms"}) {
        // symlink_status looks at the entry itself, so the link is checked and not the file it
        // points to.
        EXPECT_TRUE(fs::exists(fs::symlink_status(folder / name))) << name;
    }

    // An entry's remove deletes its file only.
    entries[1].remove();
    EXPECT_FALSE(fs::exists(folder / "good.pms"));
    EXPECT_TRUE(fs::exists(folder / "finished.pms"));
    entries[1].remove();  // already gone: nothing happens
}

TEST_F(SaveStoreTest, TheFolderDecidesWhereAFileIsListed) {
    // saveGame does not look at the kind, so a replay record can be placed among the saves. The
    // listing then reports the kind stored in the file, and callers cannot derive it from the
    // folder.
    SaveRecord replay = recordAt(100);
    replay.kind = SaveKind::Replay;
    ASSERT_TRUE(store.saveGame("copied", replay));
    const auto saves = store.list(false);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].record.kind, SaveKind::Replay);
    EXPECT_TRUE(store.list(true).empty());
}

}  // namespace
}  // namespace pelmora::client
