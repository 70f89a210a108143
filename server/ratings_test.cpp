// Tests of the Elo update, the achievement rules and the recording of decided games.
#include "server/ratings.hpp"

#include <gtest/gtest.h>

#include <map>

#include "server/database_test_fixture.hpp"
#include "server/log.hpp"

namespace pelmora::server {
namespace {

namespace msg = net::srv::msg;
using testing::queryInt;

// Checks the rating arithmetic and the achievement rules on plain values first, then the whole
// recording path against a real database. The Recording fixture opens a migrated database, builds
// reports and decisions by hand, and collects the notifications in `sent` in the order they are
// delivered. Its tests call `record` and then compare three things: the returned status, the
// stored rows and the messages. The last one breaks the schema on purpose to see that a failed
// step leaves no trace.
TEST(Ratings, WorkedExamples) {
    struct Case {
        std::vector<RatingEntry> entries;
        std::vector<double> expected;
    };
    // In the four-player case K is 32 / 3 = 10.67 per pairing and each expected score is 0.5. The
    // second player loses to the winner and beats the two with 5 points, so the sum is -0.5 + 0.5
    // + 0.5 = 0.5 and the rating rises by 5.3333.
    const Case cases[] = {
        {{{1000, 10, true}, {1000, 8, false}}, {1016, 984}},
        {{{1000, 10, true}, {1000, 8, false}, {1000, 8, false}}, {1016, 992, 992}},
        {{{1200, 10, true}, {1000, 8, false}}, {1207.688, 992.312}},
        {{{1000, 10, true}, {1000, 9, false}, {1000, 5, false}, {1000, 5, false}},
         {1016, 1005.3333, 989.3333, 989.3333}},
        {{{1234.5, 10, true}}, {1234.5}},  // alone: unchanged
        {{}, {}},
        // Nobody or everybody won: points decide, equal points draw.
        {{{1000, 7, false}, {1000, 7, false}}, {1000, 1000}},
        {{{1000, 7, true}, {1000, 9, true}}, {984, 1016}},
    };
    for (const Case& c : cases) {
        std::vector<double> got = updateRatings(c.entries);
        ASSERT_EQ(got.size(), c.expected.size());
        // The expected values are rounded by hand, so the comparison allows 0.001.
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 0.001) << i;
    }
}

TEST(Achievements, RulesInCatalogueOrder) {
    EXPECT_EQ(achievementCatalogue(),
              (std::vector<std::string>{"first_game", "first_win", "games_10", "games_50", "wins_10", "streak_3",
                                        "longest_road", "largest_army", "big_win", "full_table", "giant_slayer"}));
    // Builds the state around one game so that just the count rules can fire: 10 points, two
    // humans, no awards, no strong opponent, and a streak of at most 1 afterwards. A case then
    // changes the one field its rule depends on.
    auto outcome = [](std::int32_t gamesBefore, std::int32_t winsBefore, bool winner) {
        PlayerOutcome o;
        o.before.games = gamesBefore;
        o.before.wins = winsBefore;
        o.before.streak = winner ? 0 : 2;
        o.after = o.before;
        o.after.games += 1;
        o.after.wins += winner ? 1 : 0;
        o.after.streak = winner ? 1 : 0;
        o.winner = winner;
        o.victoryPoints = 10;
        o.humanCount = 2;
        o.rating = 1000;
        return o;
    };
    using List = std::vector<std::string>;
    struct Case {
        const char* what;
        PlayerOutcome o;
        List expected;
    };
    std::vector<Case> cases;
    cases.push_back({"first game lost", outcome(0, 0, false), {"first_game"}});
    cases.push_back({"first game won", outcome(0, 0, true), {"first_game", "first_win"}});
    cases.push_back({"tenth game", outcome(9, 1, false), {"games_10"}});
    // 11 games are over the threshold too, but the 10 games before already were, so nothing is
    // crossed.
    cases.push_back({"eleventh game", outcome(10, 1, false), {}});
    // One game can cross several thresholds: 49 becomes 50 games and 9 becomes 10 wins.
    cases.push_back({"fiftieth game, tenth win", outcome(49, 9, true), {"games_50", "wins_10"}});
    PlayerOutcome streak = outcome(5, 5, true);
    streak.after.streak = 4;  // no test on before: produced again
    cases.push_back({"streak of four", streak, {"streak_3"}});
    PlayerOutcome awards = outcome(5, 0, false);
    awards.longestRoad = awards.largestArmy = true;
    cases.push_back({"both awards in a loss", awards, {"longest_road", "largest_army"}});
    // One earlier win keeps first_win out of the expected list.
    PlayerOutcome big = outcome(5, 1, true);
    big.victoryPoints = 12;
    cases.push_back({"12 points", big, {"big_win"}});
    big.victoryPoints = 11;
    cases.push_back({"11 points", big, {}});
    big.victoryPoints = 12;
    big.winner = false;
    cases.push_back({"12 points, lost", big, {}});
    PlayerOutcome table = outcome(5, 1, true);
    table.humanCount = 4;
    cases.push_back({"four humans", table, {"full_table"}});
    table.humanCount = 3;
    cases.push_back({"three humans", table, {}});
    PlayerOutcome giant = outcome(5, 1, true);
    // The limit is inclusive: the winner's own 1000 plus 100 is met by 1100.0 and missed by
    // 1099.99.
    giant.strongestOpponent = 1100.0;
    cases.push_back({"opponent 100 above", giant, {"giant_slayer"}});
    giant.strongestOpponent = 1099.99;
    cases.push_back({"opponent 99.99 above", giant, {}});
    PlayerOutcome negative = outcome(5, 1, false);
    negative.before.games = -1;  // compared as unsigned: a huge count, not "no games"
    cases.push_back({"counters compare unsigned", negative, {}});
    for (const Case& c : cases) EXPECT_EQ(computeAchievements(c.o), c.expected) << c.what;
}

// A room of seated accounts whose reports can be decided and recorded against a real database.
class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        db = testing::openMigrated(dir.file("live.db"));
        ASSERT_TRUE(db);
        // Refused and failed recordings write log lines, which would clutter the test output.
        setLogEnabled(false);
    }
    // Logging is switched back on for the tests that run after this one.
    void TearDown() override { setLogEnabled(true); }

    std::int64_t account(const std::string& name, bool guest = false) {
        storage::CreatedAccount created = storage::createAccount(*db, name, "", name, guest, 1);
        // This must be EXPECT: the ASSERT macros return without a value and do not compile in a
        // function that returns an id.
        EXPECT_TRUE(created.ok);
        return created.id;
    }
    // A game of `humans.size()` seats; `winner` wins with 10 points, the others have 4.
    static msg::SubmitResult game(std::vector<bool> humans, std::size_t winner, std::uint64_t fingerprint = 5) {
        // The room code is fixed, so two games made here are told apart by their fingerprint
        // alone.
        msg::SubmitResult r;
        r.roomCode = "ABCDEF";
        r.fingerprint = fingerprint;
        r.turns = 33;
        for (std::size_t i = 0; i < humans.size(); ++i)
            r.players.push_back({humans[i], "Seat " + std::to_string(i), std::uint8_t(i == winner ? 10 : 4),
                                 i == winner, false, false});
        return r;
    }
    // The report is taken by value and given its seat here, so one game can be reused for several
    // senders without changing the caller's copy.
    static ResultSubmission sub(std::int64_t accountId, msg::SubmitResult r, std::uint8_t seat, bool guest = false) {
        r.seat = seat;
        return ResultSubmission{accountId, guest, std::move(r)};
    }
    static ResultDecision agreed(std::vector<ResultSubmission> agreeing, std::vector<ResultSubmission> others = {}) {
        ResultDecision d;
        // Room code and fingerprint are read from the first report before the list is moved away
        // below; `agreeing` must therefore hold at least one submission.
        d.roomCode = agreeing.front().report.roomCode;
        d.fingerprint = agreeing.front().report.fingerprint;
        d.agreed = true;
        d.agreeing = std::move(agreeing);
        d.others = std::move(others);
        return d;
    }
    RecordStatus record(const ResultDecision& d, std::int64_t now = 5000) {
        // The callback stores each message instead of sending it. `sent` keeps growing over
        // several calls, so a test that records more than once clears it in between.
        return recordGameResult(*db, d, now, [this](std::int64_t id, const msg::ResultRecorded& m) {
            sent.push_back({id, m});
        });
    }
    std::int64_t count(const std::string& table) { return queryInt(*db, "SELECT COUNT(*) FROM " + table); }

    // Members are destroyed in reverse order, so the database handle goes before the directory
    // that holds its file.
    testing::TempDir dir;
    std::unique_ptr<Db> db;
    std::vector<std::pair<std::int64_t, msg::ResultRecorded>> sent;
};

TEST_F(Recording, TwoAccountsAtAThousand) {
    const std::int64_t ann = account("Ann");
    const std::int64_t ben = account("Ben");
    const msg::SubmitResult r = game({true, true, false}, 0);
    // Ann's report comes first in the decision, so the stored names are taken from her version,
    // including the altered one for seat 0.
    msg::SubmitResult renamed = r;
    renamed.players[0].name = "\x01 Other name ";
    ASSERT_EQ(record(agreed({sub(ann, renamed, 0), sub(ben, r, 1)})), RecordStatus::Recorded);

    // Equal ratings expect 0.5 each and K is 32 for two accounts, so 16 points change hands. The
    // bot in the third seat does not count as an opponent.
    EXPECT_NEAR(storage::loadRating(*db, ann), 1016.0, 1e-9);
    EXPECT_NEAR(storage::loadRating(*db, ben), 984.0, 1e-9);
    EXPECT_EQ(storage::loadStats(*db, ann), (AccountStats{1, 1, 10, 1016, 1, 1, 0, 0}));
    EXPECT_EQ(storage::loadStats(*db, ben), (AccountStats{1, 0, 4, 984, 0, 0, 0, 0}));
    EXPECT_TRUE(storage::isGameRecorded(*db, "ABCDEF", 5));

    // Seats in order, the earliest agreeing report's names cleaned, the bot without an account.
    Statement rows = db->prepare(
        "SELECT seat, account_id, name, human, victory_points, winner, rating_before, rating_after "
        "FROM game_players ORDER BY seat");
    std::vector<std::string> seen;
    // A row is flattened to seat, account, name, then human, points and winner run together, then
    // both ratings: "1101" is a human with 10 points who won, "140" a human with 4 who lost.
    while (rows.step())
        seen.push_back(std::to_string(rows.columnInt(0)) + "|" +
                       (rows.columnIsNull(1) ? "-" : std::to_string(rows.columnInt(1))) + "|" + rows.columnText(2) +
                       "|" + std::to_string(rows.columnInt(3)) + std::to_string(rows.columnInt(4)) +
                       std::to_string(rows.columnInt(5)) + "|" + std::to_string(int(rows.columnDouble(6))) + "|" +
                       std::to_string(int(rows.columnDouble(7))));
    EXPECT_EQ(seen, (std::vector<std::string>{"0|" + std::to_string(ann) + "|Other name|1101|1000|1016",
                                              "1|" + std::to_string(ben) + "|Seat 1|140|1000|984",
                                              "2|-|Seat 2|040|0|0"}));
    EXPECT_EQ(queryInt(*db, "SELECT finished_at FROM games"), 5000);
    EXPECT_EQ(queryInt(*db, "SELECT turns FROM games"), 33);

    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].first, ann);
    EXPECT_EQ(sent[0].second, (msg::ResultRecorded{1, {"first_game", "first_win"}}));
    EXPECT_EQ(sent[1].first, ben);
    EXPECT_EQ(sent[1].second, (msg::ResultRecorded{1, {"first_game"}}));

    // What the profile, recent games and the leaderboard show of it.
    net::srv::AccountProfile profile = buildProfile(*db, *storage::findAccountById(*db, ann));
    EXPECT_EQ(profile.games, 1u);
    EXPECT_EQ(profile.rating, 1016u);
    ASSERT_EQ(profile.recentGames.size(), 1u);
    // The recent game counts three players, the bot included.
    EXPECT_EQ(profile.recentGames[0], (net::srv::RecentGame{5000, 3, 10, true}));
    ASSERT_EQ(profile.achievements.size(), 2u);
    EXPECT_EQ(profile.achievements[0].unlockedAt, 5000u);
    std::vector<net::srv::LeaderboardEntry> board = storage::leaderboard(*db, 100);
    ASSERT_EQ(board.size(), 2u);
    EXPECT_EQ(board[0].username, "Ann");
    EXPECT_EQ(board[0].rating, 1016u);
    EXPECT_EQ(board[1].rating, 984u);

    // The same game decided again is dropped without a word.
    sent.clear();
    // Room code and fingerprint match the stored game, so the call returns before it opens a
    // transaction or notifies anyone.
    EXPECT_EQ(record(agreed({sub(ann, r, 0), sub(ben, r, 1)})), RecordStatus::AlreadyStored);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(count("games"), 1);
}

TEST_F(Recording, OnlyAgreeingAccountsAreRated) {
    const std::int64_t ann = account("Ann");
    const std::int64_t ben = account("Ben");
    const std::int64_t cid = account("Cid");
    const std::int64_t guest = account("guest-1", true);
    // The rating of 1500 makes a mistake visible: if Cid counted as Ann's opponent, she would gain
    // more than 16 points and also earn giant_slayer.
    ASSERT_TRUE(storage::saveStats(*db, cid, AccountStats{}, 1500));
    const msg::SubmitResult r = game({true, true, true, true}, 0);
    msg::SubmitResult dissent = r;
    dissent.turns = 1;
    // Ann (1000) beats the guest and Ben; Cid, rated 1500, reported something else.
    ASSERT_EQ(record(agreed({sub(ann, r, 0), sub(guest, r, 1, true), sub(ben, r, 2)}, {sub(cid, dissent, 3)})),
              RecordStatus::Recorded);
    EXPECT_NEAR(storage::loadRating(*db, ann), 1016.0, 1e-9);  // n = 2: only Ann and Ben
    // The statistics are still those saved above, so a dissenting player's game is not counted.
    EXPECT_EQ(storage::loadStats(*db, cid), (AccountStats{0, 0, 0, 1500, 0, 0, 0, 0}));
    // The guest and Cid still have their seat rows, but without an account.
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM game_players WHERE account_id IS NOT NULL"), 2);
    // Four human seats: Ann's win counts for the full table; Cid was no opponent of hers.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].second.achievements, (std::vector<std::string>{"first_game", "first_win", "full_table"}));
    // The messages follow the agreeing list and then the others, so the guest is second and Cid,
    // told outcome 2, is last.
    EXPECT_EQ(sent[1], (std::pair<std::int64_t, msg::ResultRecorded>{guest, {1, {}}}));
    EXPECT_EQ(sent[3], (std::pair<std::int64_t, msg::ResultRecorded>{cid, {2, {}}}));
}

TEST_F(Recording, GuestsAloneStoreAnUnratedGame) {
    const std::int64_t g1 = account("guest-1", true);
    const std::int64_t g2 = account("guest-2", true);
    const msg::SubmitResult r = game({true, true}, 1);
    // No account is rated here, so updateRatings gets an empty list and the statistics loop does
    // nothing, yet the game and both seats are written.
    ASSERT_EQ(record(agreed({sub(g1, r, 0, true), sub(g2, r, 1, true)})), RecordStatus::Recorded);
    EXPECT_EQ(count("games"), 1);
    EXPECT_EQ(queryInt(*db, "SELECT COUNT(*) FROM game_players WHERE account_id IS NULL"), 2);
    // The helper appends its argument to the query text, which is why a WHERE clause can be passed
    // along with the table name.
    EXPECT_EQ(count("stats WHERE games > 0"), 0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].second, (msg::ResultRecorded{1, {}}));
}

TEST_F(Recording, ARefusedDecisionStoresNothing) {
    const std::int64_t ann = account("Ann");
    const std::int64_t ben = account("Ben");
    ResultDecision refused;
    refused.roomCode = "ABCDEF";
    refused.fingerprint = 5;
    // The agreeing list stays empty, which is enough for a refusal; both senders are among the
    // others and are still told.
    refused.others = {sub(ann, game({true, true}, 0), 0), sub(ben, game({true, true}, 1), 1)};
    EXPECT_EQ(record(refused), RecordStatus::Refused);
    EXPECT_EQ(count("games"), 0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].second, (msg::ResultRecorded{2, {}}));
    EXPECT_EQ(sent[1].first, ben);
}

TEST_F(Recording, StreaksAndRepeatedAchievementsUnlockOnce) {
    const std::int64_t ann = account("Ann");
    std::vector<std::vector<std::string>> unlocked;
    // A new fingerprint per round makes each a separate game; with a repeated one the second call
    // would return AlreadyStored.
    for (std::uint64_t fp = 1; fp <= 5; ++fp) {
        sent.clear();
        // Ann alone against a bot; she loses the fifth game.
        msg::SubmitResult r = game({true, false}, fp == 5 ? 1 : 0, fp);
        // The road is held in all five games, so the rule fires five times while the achievement
        // may be announced once.
        r.players[0].longestRoad = true;
        ASSERT_EQ(record(agreed({sub(ann, r, 0)}), 1000 + std::int64_t(fp)), RecordStatus::Recorded);
        ASSERT_EQ(sent.size(), 1u);
        unlocked.push_back(sent[0].second.achievements);
    }
    using List = std::vector<std::string>;
    // The third win brings the streak to 3. The fourth game earns streak_3 again with a streak of
    // 4, but it is already unlocked, so the list is empty.
    EXPECT_EQ(unlocked, (std::vector<List>{{"first_game", "first_win", "longest_road"}, {}, {"streak_3"}, {}, {}}));
    const AccountStats stats = storage::loadStats(*db, ann);
    // Four wins with 10 points and a loss with 4 make 44. The loss resets the current streak to 0
    // and leaves the best at 4, and the road was counted five times.
    EXPECT_EQ(stats, (AccountStats{5, 4, 44, 1000, 0, 4, 5, 0}));
    // A single rated account has no pairing, so its rating comes back unchanged.
    EXPECT_EQ(storage::loadRating(*db, ann), 1000.0);  // never against another account
}

TEST_F(Recording, AFailedWriteIsReportedAndRolledBack) {
    const std::int64_t ann = account("Ann");
    const std::int64_t ben = account("Ben");
    const msg::SubmitResult r = game({true, true}, 0);
    struct Case {
        const char* what;
        const char* breakIt;
        const char* mendIt;
    };
    // The cases stop the recording at different depths. The trigger lets the game and its seats be
    // inserted and fails on the statistics update, so an empty games table afterwards proves that
    // earlier writes were rolled back.
    const Case cases[] = {
        {"statistics unreadable", "ALTER TABLE stats RENAME TO stats_away", "ALTER TABLE stats_away RENAME TO stats"},
        {"seats unwritable", "ALTER TABLE game_players RENAME TO seats_away",
         "ALTER TABLE seats_away RENAME TO game_players"},
        {"statistics unwritable",
         "CREATE TRIGGER no_stats BEFORE UPDATE ON stats BEGIN SELECT RAISE(ABORT, 'refused'); END",
         "DROP TRIGGER no_stats"},
    };
    for (const Case& c : cases) {
        sent.clear();
        ASSERT_TRUE(db->exec(c.breakIt)) << c.what;
        EXPECT_EQ(record(agreed({sub(ann, r, 0), sub(ben, r, 1)})), RecordStatus::StorageFailed) << c.what;
        // The schema is mended before the checks, because they query the same tables that were
        // renamed.
        ASSERT_TRUE(db->exec(c.mendIt)) << c.what;
        // A transaction left open would keep the next case from starting its own.
        EXPECT_FALSE(db->inTransaction()) << c.what;
        EXPECT_EQ(count("games"), 0) << c.what;
        EXPECT_EQ(count("achievements"), 0) << c.what;
        EXPECT_EQ(storage::loadStats(*db, ann), AccountStats{}) << c.what;
        ASSERT_EQ(sent.size(), 2u) << c.what;
        EXPECT_EQ(sent[0].second, (msg::ResultRecorded{2, {}})) << c.what;
        EXPECT_EQ(sent[1].second, (msg::ResultRecorded{2, {}})) << c.what;
    }
    // Mended, the same decision records.
    sent.clear();
    // The failed attempts left no game behind, so the same room and fingerprint are not taken for
    // one already stored.
    EXPECT_EQ(record(agreed({sub(ann, r, 0), sub(ben, r, 1)})), RecordStatus::Recorded);
    EXPECT_EQ(sent[0].second.outcome, 1);
}

}  // namespace
}  // namespace pelmora::server
