// Save files: the byte layout, the round trip of a running game's record, the damaged files in the order
// the reader tests them, a version-1 file, the bound on the number of actions, and the file writer.
#include "client/session/save_file.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <fstream>
#include <iterator>

#include "client/session/atomic_file.hpp"
#include "client/session/session_fixture.hpp"
#include "client/session/wire_fixture.hpp"
#include "engine/snapshot.hpp"

namespace pelmora::client {
namespace {

using protocol::testing::Bytes;
using protocol::testing::Wire;
using testing::botSeats;
using testing::configFor;

// A file put together from its parts, apart from the writer under test.
Bytes assemble(const Bytes& message, const Bytes& log, std::uint16_t version = 2, std::uint8_t kind = 1,
               std::uint8_t seat = 2) {
    // The lengths are taken from the parts, so a file built here is consistent in its layout, and
    // the damage comes from the parts or the header arguments. The defaults, version 2, kind 1 and
    // seat 2, match the record of runningGame.
    return Wire{}
        .raw(Bytes{'P', 'M', 'S', 'G'})
        .u16(version)
        .u8(kind)
        .u64(1767225600)
        .u8(seat)
        .u32(static_cast<std::uint32_t>(message.size()))
        .raw(message)
        .u32(static_cast<std::uint32_t>(log.size()))
        .raw(log)
        .bytes;
}

// A hosted game of four bot seats, 60 actions in.
SaveRecord runningGame() {
    auto session = LocalSession::create(configFor(4), 77, botSeats(4));
    EXPECT_TRUE(session.has_value());
    testing::runBots(*session, 60);
    SaveRecord record;
    // Kind, time and seat have to equal what assemble writes by default, or the comparison byte
    // for byte fails.
    record.kind = SaveKind::Hosted;
    record.time = 1767225600;
    record.seat = 2;
    record.resume.roomCode = "K7M2QX";
    record.resume.settings.config = session->log().config;
    record.resume.settings.turnTimer = 60;
    record.resume.settings.takeoverLevel = 2;
    record.resume.seed = session->log().seed;
    for (std::uint8_t i = 0; i < 4; ++i) {
        // The seats differ from each other so that a swapped or dropped field shows up: seat 1
        // alone is a bot, and the levels run 0, 1, 2, 0. The session itself was played by bots
        // only, which does no harm, as the reader compares the number of seats with the log and
        // not their kinds.
        record.resume.seats.push_back(LobbySeat{i == 1 ? LobbySeat::kBot : LobbySeat::kHuman,
                                                "P" + std::to_string(i), true, false, static_cast<std::uint8_t>(i % 3)});
        SeatToken token{};
        // Each seat has its own token, filled with 0xA0 for seat 0 up to 0xA3 for seat 3, so
        // tokens in the wrong order are noticed.
        token.fill(static_cast<std::uint8_t>(0xA0 + i));
        record.resume.seatTokens.push_back(token);
    }
    record.actions = session->log().actions;
    return record;
}

Bytes messageOf(const SaveRecord& record) { return protocol::encodeGameMessage(record.resume); }
Bytes logOf(const SaveRecord& record) { return engine::writeGameLog(makeGameLog(record)); }

TEST(SaveFileFormat, ARunningGameRoundTripsByteForByte) {
    const SaveRecord record = runningGame();
    const Bytes file = writeSaveFile(record);
    const Bytes message = messageOf(record);
    const Bytes log = logOf(record);
    EXPECT_EQ(file.size(), 24 + message.size() + log.size());
    EXPECT_EQ(file, assemble(message, log));
    // The header up to the seat, written out by hand. Numbers are little-endian: 02 00 is version
    // 2, 01 the kind Hosted, and 00 B9 55 69 with four zero bytes is 0x6955B900 = 1767225600. The
    // last byte is seat 2.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 16),
              (Bytes{'P', 'M', 'S', 'G', 0x02, 0x00, 0x01, 0x00, 0xB9, 0x55, 0x69, 0x00, 0x00, 0x00, 0x00, 0x02}));

    engine::GameState final;
    auto read = readSaveFile(file, &final);
    ASSERT_TRUE(read.hasValue());
    EXPECT_EQ(*read, record);
    EXPECT_EQ(writeSaveFile(*read), file);
    EXPECT_EQ(engine::writeSnapshot(final), engine::writeSnapshot(*engine::replayGameLog(makeGameLog(record))));
    // Sixty actions do not finish the game, so this covers a save that can be played on.
    EXPECT_NE(final.phase, engine::Phase::GameOver);
}

TEST(SaveFileFormat, ALocalGameSavedAndOpenedAgainPlaysOnFromTheSameState) {
    std::vector<SeatInfo> seats = botSeats(3, 2);
    // One human seat among bots makes the test cover both kinds in both directions of the seat
    // conversion.
    seats[0] = SeatInfo{SeatInfo::kHuman, "Ann", 1, 0, 1};
    seats[2].botLevel = 0;
    auto session = LocalSession::create(configFor(3), 5, seats);
    ASSERT_TRUE(session.has_value());
    for (int move = 0; move < 80; ++move) {
        // stepBot returns false when the human seat is to act. The first legal action is then
        // submitted for it, so each round of the loop makes one move.
        if (!session->stepBot()) {
            const auto legal = session->state().legalActions(session->currentPlayer());
            ASSERT_EQ(session->submit(legal.front()), kSubmitAccepted);
        }
    }
    // A local record: no room code, default room options, a lobby seat per seat, no tokens, seat 0.
    SaveRecord record;
    record.kind = SaveKind::Local;
    record.resume.settings.config = session->log().config;
    record.resume.seed = session->log().seed;
    for (const SeatInfo& seat : session->seats()) record.resume.seats.push_back(toLobbySeat(seat));
    record.actions = session->log().actions;
    EXPECT_EQ(record.resume.seats[0], (LobbySeat{LobbySeat::kHuman, "Ann", true, false, 1}));
    EXPECT_EQ(record.resume.seats[2], (LobbySeat{LobbySeat::kBot, "Bot 3", true, false, 0}));

    auto read = readSaveFile(writeSaveFile(record));
    ASSERT_TRUE(read.hasValue());
    // SeatInfo to LobbySeat and back gives equal seats. The two fields that a lobby seat does not
    // carry are filled with the constants 1 and 0, which are the values these seats started with.
    EXPECT_EQ(seatsToSavePlayers(*read), seats);
    auto reopened = LocalSession::resumeFromLog(makeGameLog(*read), seatsToSavePlayers(*read));
    ASSERT_TRUE(reopened.has_value());
    EXPECT_EQ(reopened->state(), session->state());
    // The reopened session holds the whole log and not just the state, so saving it again would
    // store the complete game.
    EXPECT_EQ(reopened->log(), session->log());
    EXPECT_FALSE(reopened->isBotSeat(0));
    EXPECT_TRUE(reopened->isBotSeat(1));

    // An open seat comes back as a human one.
    read->resume.seats[0].kind = LobbySeat::kOpen;
    EXPECT_EQ(seatsToSavePlayers(*read)[0].kind, SeatInfo::kHuman);
}

// makeGameLog checks nothing: a record without seats, tokens or actions still gives a log.
TEST(SaveFileFormat, MakeGameLogOfARecordWithoutActions) {
    SaveRecord record;
    record.resume.settings.config = configFor(3, engine::BoardKind::Beginner);
    record.resume.seed = 12;
    const engine::GameLog log = makeGameLog(record);
    EXPECT_EQ(log.version, 4u);
    EXPECT_EQ(log.config, record.resume.settings.config);
    EXPECT_EQ(log.seed, 12u);
    EXPECT_TRUE(log.actions.empty());
}

// Each damage gives the error of the first test that the reader makes and that it fails.
TEST(SaveFileRead, DamagedFilesInTheOrderOfTheChecks) {
    const SaveRecord good = runningGame();
    const Bytes file = writeSaveFile(good);
    const Bytes message = messageOf(good);
    const Bytes log = logOf(good);

    // Changes the message only and keeps the good log, so the two halves can disagree.
    auto withResume = [&](auto change) {
        SaveRecord record = good;
        change(record);
        return assemble(messageOf(record), log);
    };
    // The counterpart: only the log is built from the changed record, and the message stays good.
    auto withLog = [&](auto change) {
        SaveRecord record = good;
        change(record);
        return assemble(message, logOf(record));
    };
    Bytes appended = file;
    appended.push_back(0);
    Bytes longerMessage = file;
    // Offset 16 is the low byte of n, after 4 + 2 + 1 + 8 + 1 bytes. With n one too large the
    // message takes in the first byte of the log's length, so that length is read one byte late
    // and no longer fits the rest of the file.
    longerMessage[16] += 1;  // n claims one byte more than the message has
    Bytes badLog = file;
    // The log starts after the 24 fixed bytes and the message, since the 24 already include the
    // length in front of the log.
    badLog[24 + message.size()] = 'X';  // the log's magic
    SaveRecord tooLong = good;
    // One action over the bound. The reader tests the number before it replays, so the expected
    // error is Malformed and not ReplayFailed, whatever the actions are.
    tooLong.actions.assign(kMaxRecordedActions + 1, engine::Action(0, engine::action::RollDice{}));
    engine::GameConfig custom = configFor(4, engine::BoardKind::Custom);

    struct Case {
        const char* name;
        Bytes bytes;
        SaveFileError error;
    };
    // The rows follow the reader's checks, and a new row belongs where its check stands. Kind 3 is
    // one above Replay, and a cut at 18 bytes leaves half of n, which takes up bytes 16 to 19. The
    // appended byte and the cut log fail the same test from both sides: the log's length must
    // equal what remains.
    const std::vector<Case> cases = {
        {"empty", {}, SaveFileError::NotASaveFile},
        {"three bytes", Bytes{'P', 'M', 'S'}, SaveFileError::NotASaveFile},
        {"other magic", Bytes{'P', 'M', 'L', 'G', 2, 0, 0}, SaveFileError::NotASaveFile},
        {"PMSG alone", Bytes{'P', 'M', 'S', 'G'}, SaveFileError::UnsupportedVersion},
        {"half a version", Bytes{'P', 'M', 'S', 'G', 2}, SaveFileError::UnsupportedVersion},
        {"version 0", assemble(message, log, 0), SaveFileError::UnsupportedVersion},
        {"version 3", assemble(message, log, 3), SaveFileError::UnsupportedVersion},
        {"ends after the version", Bytes(file.begin(), file.begin() + 6), SaveFileError::Malformed},
        {"cut after the kind", Bytes(file.begin(), file.begin() + 7), SaveFileError::Malformed},
        {"kind 3", assemble(message, log, 2, 3), SaveFileError::Malformed},
        {"cut inside n", Bytes(file.begin(), file.begin() + 18), SaveFileError::Malformed},
        {"one byte appended", appended, SaveFileError::Malformed},
        {"n one too large", longerMessage, SaveFileError::Malformed},
        {"log cut short", Bytes(file.begin(), file.end() - 1), SaveFileError::Malformed},
        {"another message tag", assemble(protocol::encodeGameMessage(protocol::msg::Ping{5}), log),
         SaveFileError::Malformed},
        {"a message that does not decode", withResume([](SaveRecord& r) { r.resume.roomCode = "TOOLONG"; }),
         SaveFileError::Malformed},
        {"a log that does not read", badLog, SaveFileError::Malformed},
        {"more actions than a replay may hold", withLog([&](SaveRecord& r) { r = tooLong; }), SaveFileError::Malformed},
        {"seeds 1 and 2",
         assemble(messageOf([&] { SaveRecord r = good; r.resume.seed = 1; return r; }()),
                  logOf([&] { SaveRecord r = good; r.resume.seed = 2; return r; }())),
         SaveFileError::Inconsistent},
        {"another configuration", withResume([](SaveRecord& r) { r.resume.settings.config.victoryPoints = 11; }),
         SaveFileError::Inconsistent},
        {"custom hexes differ",
         assemble(messageOf([&] {
                      SaveRecord r = good;
                      r.resume.settings.config = custom;
                      // Both halves are changed here, and the hexes differ in the last value
                      // alone, 5 against 6. The configurations agree in everything else, so the
                      // comparison has to look inside the hex list.
                      r.resume.settings.config.hexes = {engine::HexSpec{0, 0, engine::Terrain::Hills, 5}};
                      return r;
                  }()),
                  logOf([&] {
                      SaveRecord r = good;
                      r.resume.settings.config = custom;
                      r.resume.settings.config.hexes = {engine::HexSpec{0, 0, engine::Terrain::Hills, 6}};
                      return r;
                  }())),
         SaveFileError::Inconsistent},
        {"ports differ",
         assemble(messageOf([&] {
                      SaveRecord r = good;
                      r.resume.settings.config = custom;
                      // The same for the ports: one value differs, 2 against 3.
                      r.resume.settings.config.ports = {engine::PortSpec{1, 0, 2, engine::PortType::Generic}};
                      return r;
                  }()),
                  logOf([&] {
                      SaveRecord r = good;
                      r.resume.settings.config = custom;
                      r.resume.settings.config.ports = {engine::PortSpec{1, 0, 3, engine::PortType::Generic}};
                      return r;
                  }())),
         SaveFileError::Inconsistent},
        {"3 seats for 4 players", withResume([](SaveRecord& r) { r.resume.seats.pop_back(); }),
         SaveFileError::Inconsistent},
        {"seat 4 of 4 players", assemble(message, log, 2, 1, 4), SaveFileError::Inconsistent},
        {"a refused action", withLog([](SaveRecord& r) { r.actions[30].player = 5; }), SaveFileError::ReplayFailed},
        {"a refused configuration",
         [&] {
             // The refused value goes into the message and the log alike. The two then agree, the
             // consistency check passes, and the replay is the first step that can refuse it.
             SaveRecord r = good;
             r.resume.settings.config.discardLimit = -3;
             return assemble(messageOf(r), logOf(r));
         }(),
         SaveFileError::ReplayFailed},
    };
    for (const Case& c : cases) {
        // All rows share the same assertions, so the trace is what tells which one failed.
        SCOPED_TRACE(c.name);
        // This stays equal to a default state only if the reader leaves finalState alone on every
        // failure.
        engine::GameState untouched;
        auto read = readSaveFile(c.bytes, &untouched);
        ASSERT_FALSE(read.hasValue());
        EXPECT_EQ(read.error(), c.error);
        EXPECT_EQ(untouched, engine::GameState{});
    }
}

TEST(SaveFileRead, AVersionOneFileReadsWithLevelsOne) {
    const SaveRecord game = runningGame();
    // ResumeData at game protocol version 2: no takeover level, no bot levels.
    Wire message;
    // The message is written field by field because encodeGameMessage, as writeSaveFile uses it,
    // gives the current layout and not the older one.
    message.u16(10).text("ABC234");
    // The configuration written here has to equal the one in the log of runningGame, or the read
    // would end in Inconsistent. The 1 and the 45 are checked below as hostDeparture and
    // takeoverDelay.
    message.config().u8(1).u8(1).u16(45).u16(0);  // settings without the level
    message.u64(game.resume.seed).u32(4);
    for (const char* name : {"Ann", "Bot 2", "Cid", "Dee"}) {
        // The kind uses the lobby coding, 2 for a bot and 1 for a human, so "Bot 2" is the one bot
        // seat.
        message.u8(name[0] == 'B' ? 2 : 1).text(name).u8(1).u8(0);  // seat without its bot level
    }
    // An empty list of tokens. The reader does not compare the number of tokens with the number of
    // seats.
    message.u32(0);
    const Bytes file = assemble(message.bytes, logOf(game), 1, 0, 0);

    auto read = readSaveFile(file);
    ASSERT_TRUE(read.hasValue()) << int(read.error());
    // The level comes from the decoder as 1, since the file has no byte for it. The record the log
    // was taken from has 2 here, so the value cannot stem from there.
    EXPECT_EQ(read->resume.settings.takeoverLevel, 1);
    EXPECT_EQ(read->resume.settings.hostDeparture, 1);
    EXPECT_EQ(read->resume.settings.takeoverDelay, 45);
    ASSERT_EQ(read->resume.seats.size(), 4u);
    for (const LobbySeat& seat : read->resume.seats) EXPECT_EQ(seat.botLevel, 1);
    EXPECT_EQ(read->resume.seats[1].kind, LobbySeat::kBot);
    EXPECT_EQ(read->resume.seats[1].name, "Bot 2");
    EXPECT_EQ(read->actions, game.actions);
    // The same message read as a current file has too few bytes.
    EXPECT_EQ(readSaveFile(assemble(message.bytes, logOf(game), 2, 0, 0)).error(), SaveFileError::Malformed);
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep the folders of tests that run at the same time
        // apart.
        folder_ = std::filesystem::temp_directory_path() /
                  ("pelmora-save-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was broken off may have left a folder of this name, and its files would upset
        // the entry counts. remove_all accepts a path that does not exist.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    static Bytes contents(const std::filesystem::path& path) {
        // Binary mode keeps the bytes as they are; text mode on Windows would translate line ends.
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
#ifndef _WIN32
    // Windows files have no permission bits: the data folder's permissions apply.
    static unsigned mode(const std::filesystem::path& path) {
        // The struct keyword is needed because stat names a function as well.
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        // The mask keeps the permission bits and drops the file type, so the result compares
        // directly with 0600 or 0644.
        return info.st_mode & 0777;
    }
#endif
    // Counts every entry directly in the folder, whatever its name, so a temporary file left
    // behind raises the number. The content of subfolders is not counted.
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder_), {}));
    }

    std::filesystem::path folder_;
};

TEST_F(AtomicFileTest, SavesAreOwnerOnlyAndReplaceTheOldFileWhole) {
    const auto path = folder_ / "game.pms";
    {
        // The inner block closes the stream, so the old content is on file before the save
        // replaces it.
        std::ofstream old(path, std::ios::binary);
        old << "old content";
    }
    // The old file starts out readable by everyone. A mode of 0600 afterwards shows that the
    // permissions come from the writer and are not taken over from the file it replaces.
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    const SaveRecord record = runningGame();
    EXPECT_EQ(storeSaveFile(path, record), std::nullopt);
#ifndef _WIN32
    EXPECT_EQ(mode(path), 0600u);
#endif
    EXPECT_EQ(contents(path), writeSaveFile(record));
    auto back = readSaveFile(contents(path));
    ASSERT_TRUE(back.hasValue());
    EXPECT_EQ(back->resume.seatTokens, record.resume.seatTokens);
    // Only the save itself is there, so the temporary file has been renamed and not copied.
    EXPECT_EQ(entries(), 1u);

    const auto shared = folder_ / "map.pmm";
    EXPECT_EQ(writeFileAtomic(shared, Bytes{1, 2, 3}, FileAccess::Shared), std::nullopt);
#ifndef _WIN32
    EXPECT_EQ(mode(shared), 0644u);
#endif
    EXPECT_EQ(contents(shared), (Bytes{1, 2, 3}));
}

TEST_F(AtomicFileTest, AFailureNamesThePathAndLeavesNothingBehind) {
    // The parent folder does not exist. The writer is expected to report this and not to create
    // the folder.
    const auto missing = folder_ / "no-such-folder" / "game.pms";
    auto error = writeFileAtomic(missing, Bytes{1}, FileAccess::OwnerOnly);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(missing.string()), std::string::npos) << *error;
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A target that cannot be replaced (a folder with a file in it) keeps its content.
    const auto busy = folder_ / "busy.pms";
    // A file cannot be renamed over a folder that has something in it. Unlike the missing parent
    // above, this target lets a temporary file be created beside it, so the cleanup after a failed
    // replacement is tested too.
    std::filesystem::create_directory(busy);
    { std::ofstream(busy / "inside") << "kept"; }
    error = writeFileAtomic(busy, Bytes{1, 2}, FileAccess::OwnerOnly);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(busy.string()), std::string::npos) << *error;
    EXPECT_TRUE(std::filesystem::is_directory(busy));
    EXPECT_EQ(contents(busy / "inside"), (Bytes{'k', 'e', 'p', 't'}));
    EXPECT_EQ(entries(), 1u);  // no temporary file left
}

}  // namespace
}  // namespace pelmora::client
