// Tests of result reports: filing, matching, the agreement rule, collection, the bounds of the
// book and the checks of a received report.
#include "server/results.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "server/database_test_fixture.hpp"
#include "server/rooms.hpp"
#include "server/storage_stats.hpp"

namespace pelmora::server {
namespace {

namespace msg = net::srv::msg;

// A report of a game whose seats are human where `humans` says so; seat 0 wins with 10 points,
// the others have 5 + their index.
msg::SubmitResult report(std::uint8_t seat, std::vector<bool> humans, std::uint64_t fingerprint = 77,
                         std::string code = "ABCDEF") {
    // Nothing is validated here, so tests can build reports that submit must refuse, such as a
    // seat beyond the player list.
    msg::SubmitResult r;
    r.roomCode = std::move(code);
    r.fingerprint = fingerprint;
    r.seat = seat;
    // The common turn count. Tests change it to make a report that keeps its key but no longer
    // matches.
    r.turns = 40;
    for (std::size_t i = 0; i < humans.size(); ++i) {
        net::srv::ResultPlayer player;
        player.human = humans[i];
        player.name = "seat" + std::to_string(i);
        player.victoryPoints = static_cast<std::uint8_t>(i == 0 ? 10 : 5 + i);
        player.winner = i == 0;
        r.players.push_back(player);
    }
    return r;
}

// The room code goes in as given. Tests that call the book directly must pass it in normalised
// form, because only fileResult normalises.
ResultSubmission from(std::int64_t account, msg::SubmitResult r, bool guest = false) {
    return ResultSubmission{account, guest, std::move(r)};
}

// Keeps the order of the submissions, so comparing the result checks arrival order as well as who
// is present.
std::vector<std::int64_t> accounts(const std::vector<ResultSubmission>& submissions) {
    std::vector<std::int64_t> ids;
    for (const ResultSubmission& s : submissions) ids.push_back(s.accountId);
    return ids;
}

// Each refused row breaks a single rule and keeps the others, so a failure points at one check in
// submit. The last two rows hold the smallest and largest player counts that are accepted.
TEST(ResultBook, SubmitRefusesMalformedReports) {
    struct Case {
        const char* what;
        msg::SubmitResult r;
        bool filed;
    };
    msg::SubmitResult nine = report(0, std::vector<bool>(9, true));
    msg::SubmitResult noWinner = report(0, {true, true});
    noWinner.players[0].winner = false;
    msg::SubmitResult twoWinners = report(0, {true, true});
    twoWinners.players[1].winner = true;
    const Case cases[] = {
        {"one player", report(0, {true}), false},
        {"nine players", nine, false},
        {"seat outside the list", report(2, {true, true}), false},
        {"seat played by a bot", report(1, {true, false}), false},
        {"no winner", noWinner, false},
        {"two winners", twoWinners, false},
        {"two seats", report(1, {false, true}), true},
        {"eight seats", report(7, std::vector<bool>(8, true)), true},
    };
    for (const Case& c : cases) {
        // A fresh book for each row, since all rows use account 1 and the same key: in a shared
        // book the last row would replace the report before it instead of being filed anew.
        ResultBook book(120, 100);
        EXPECT_EQ(book.submit(from(1, c.r), 0), c.filed) << c.what;
        // The size shows that a refused report does not leave an empty entry either.
        EXPECT_EQ(book.pending().size(), c.filed ? 1u : 0u) << c.what;
    }
}

TEST(ResultBook, OneReportPerAccountAndPerSeat) {
    ResultBook book(120, 100);
    ASSERT_TRUE(book.submit(from(1, report(0, {true, true, true})), 5));
    ASSERT_TRUE(book.submit(from(2, report(1, {true, true, true})), 6));
    // Only the turns differ. They are not part of the key, so this report reaches the same entry
    // and replaces account 1's first one.
    msg::SubmitResult changed = report(0, {true, true, true});
    changed.turns = 41;
    EXPECT_TRUE(book.submit(from(1, changed), 9));  // replaces in place
    EXPECT_FALSE(book.submit(from(3, report(1, {true, true, true})), 9));  // seat 1 is account 2's
    const PendingResult& entry = book.pending().at("ABCDEF/77");
    // The time of the first report stays, neither 6 from the second account nor 9 from the
    // replacement, so the time-out still runs from 5.
    EXPECT_EQ(entry.firstArrival, 5.0);
    // Account 1 keeps its first place after the replacement, and account 3 has left no trace.
    EXPECT_EQ(accounts(entry.submissions), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(entry.submissions[0].report.turns, 41u);
}

TEST(ResultAgreement, ReportsMatchOnTheGameNotOnNamesOrSender) {
    const msg::SubmitResult base = report(0, {true, true});
    msg::SubmitResult other = base;
    other.seat = 1;
    // Even the room code is outside the comparison; in the book the key already keeps rooms apart.
    other.roomCode = "ZZZZZZ";
    other.players[1].name = "someone else";
    EXPECT_TRUE(reportsMatch(base, other));
    // Applies one change to a fresh copy of base, so each expectation below tests a single field
    // and changes do not add up.
    const auto differs = [&](auto change) {
        msg::SubmitResult r = base;
        change(r);
        return !reportsMatch(base, r);
    };
    EXPECT_TRUE(differs([](msg::SubmitResult& r) { r.fingerprint = 1; }));
    EXPECT_TRUE(differs([](msg::SubmitResult& r) { r.turns = 1; }));
    // The extra player leaves the first two equal, so only the size comparison can tell these
    // reports apart.
    EXPECT_TRUE(differs([](msg::SubmitResult& r) { r.players.push_back({}); }));
    EXPECT_TRUE(differs([](msg::SubmitResult& r) { r.players[1].human = false; }));
    EXPECT_TRUE(differs([](msg::SubmitResult& r) { r.players[1].victoryPoints = 9; }));
    // This makes two winners, which submit would refuse; reportsMatch compares and does not
    // validate.
    EXPECT_TRUE(differs([](msg::SubmitResult& r) { r.players[1].winner = true; }));
    EXPECT_TRUE(differs([](msg::SubmitResult& r) { r.players[1].longestRoad = true; }));
    EXPECT_TRUE(differs([](msg::SubmitResult& r) { r.players[1].largestArmy = true; }));
    EXPECT_EQ(countHumans(report(0, {true, false, true, false})), 2);
}

// Runs each case twice, before and at the time-out. With three humans and two equal reports the
// quorum is 3: two copies wait at first, then agree at the time-out because 2 * 2 > 3. Four humans
// split two and two stay without agreement, as 2 * 2 > 4 is false.
TEST(ResultAgreement, QuorumOfHumanSeats) {
    struct Case {
        const char* what;
        std::vector<bool> humans;
        std::vector<int> variants;  // one report per human seat in order; equal numbers match
        bool decidedEarly;
        bool agreedAtTimeOut;
        std::vector<std::int64_t> agreeing;  // accounts are seat + 1
    };
    const Case cases[] = {
        {"one human", {true, false, false}, {0}, true, true, {1}},
        {"two humans, one report", {true, true}, {0}, false, false, {}},
        {"two humans, both agree", {true, true}, {0, 0}, true, true, {1, 2}},
        {"two humans disagree", {true, true}, {0, 1}, false, false, {}},
        {"three humans, two agree", {true, true, true}, {0, 0}, false, true, {1, 2}},
        {"three humans, two agree, one differs", {true, true, true}, {0, 1, 0}, false, true, {1, 3}},
        {"four humans split two and two", {true, true, true, true}, {1, 0, 0, 1}, false, false, {}},
        {"four humans, three agree", {true, true, true, true}, {0, 0, 0}, false, true, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        PendingResult entry;
        for (std::size_t seat = 0; seat < c.variants.size(); ++seat) {
            msg::SubmitResult r = report(static_cast<std::uint8_t>(seat), c.humans);
            // The variant number is added to the turns, so variant 0 reports 40 turns and variant
            // 1 reports 41, and only equal numbers match.
            r.turns += static_cast<std::uint32_t>(c.variants[seat]);
            entry.submissions.push_back(from(static_cast<std::int64_t>(seat) + 1, r));
        }
        // A decision moves the submissions out of its entry, so the early call works on a copy and
        // the late call still finds all of them.
        PendingResult early = entry;
        // The reporter count is left at its default of 0, so the quorum here is the number of
        // human seats alone.
        std::optional<ResultDecision> first = agreeOnResult(early, false);
        EXPECT_EQ(first.has_value(), c.decidedEarly) << c.what;
        if (!first) {
            // Without a decision the entry must keep its submissions for a later attempt.
            EXPECT_EQ(early.submissions.size(), entry.submissions.size()) << c.what;
        }

        std::optional<ResultDecision> late = agreeOnResult(entry, true);
        // At the time-out any entry with a submission is decided, even one with a single report;
        // the decision may still be that nobody agreed.
        ASSERT_TRUE(late) << c.what;
        EXPECT_EQ(late->agreed, c.agreedAtTimeOut) << c.what;
        EXPECT_EQ(accounts(late->agreeing), c.agreeing) << c.what;
        // Each submission ends up in exactly one of the two lists, so none is lost.
        EXPECT_EQ(late->agreeing.size() + late->others.size(), c.variants.size()) << c.what;
        EXPECT_EQ(late->roomCode, "ABCDEF");
        EXPECT_EQ(late->fingerprint, 77u);
    }
}

TEST(ResultAgreement, TieGoesToTheEarlierGroup) {
    PendingResult entry;
    msg::SubmitResult later = report(0, {true, true, true, true});
    // Marks the variant held by accounts 1 and 4, while accounts 2 and 3 hold the one with 40
    // turns.
    later.turns = 99;
    entry.submissions = {from(1, later), from(2, report(1, {true, true, true, true})),
                         from(3, report(2, {true, true, true, true})), from(4, later)};
    // Gives account 4 a seat of its own. The seat is not compared, so its report still matches
    // account 1's.
    entry.submissions[3].report.seat = 3;
    std::optional<ResultDecision> decision = agreeOnResult(entry, true);
    ASSERT_TRUE(decision);
    // Two copies of a quorum of four are no strict majority, so all four submissions go to others
    // in arrival order.
    EXPECT_FALSE(decision->agreed);
    EXPECT_TRUE(decision->agreeing.empty());
    EXPECT_EQ(accounts(decision->others), (std::vector<std::int64_t>{1, 2, 3, 4}));

    // Three agree at the time-out: the best group is the one that got there first.
    PendingResult three;
    three.submissions = {from(1, later), from(2, report(1, {true, true, true})), from(3, report(2, {true, true, true}))};
    // Brings account 1's report down to three players like the others. Its 99 turns still keep it
    // apart, so the groups are one against two.
    three.submissions[0].report.players.pop_back();
    std::optional<ResultDecision> decided = agreeOnResult(three, true);
    ASSERT_TRUE(decided);
    // The quorum is 3 from the winning report, and two copies pass at the time-out because 4 > 3.
    EXPECT_TRUE(decided->agreed);
    EXPECT_EQ(accounts(decided->agreeing), (std::vector<std::int64_t>{2, 3}));
    // The 40 turns confirm that the larger group won although the other report arrived first.
    EXPECT_EQ(decided->agreeing[0].report.turns, 40u);
}

TEST(ResultBook, CollectDecidesOnTimeAndInKeyOrder) {
    ResultBook book(120, 100);
    // Room BBBBBB: a finished two-human game; room ABCDEF: waiting for its second player.
    ASSERT_TRUE(book.submit(from(1, report(0, {true, true}, 5, "BBBBBB")), 0));
    ASSERT_TRUE(book.submit(from(2, report(1, {true, true}, 5, "BBBBBB")), 1));
    ASSERT_TRUE(book.submit(from(3, report(0, {true, true}, 9, "ABCDEF")), 10));
    // A single human seat gives a quorum of 1, so this report decides its own entry at the next
    // collection.
    ASSERT_TRUE(book.submit(from(5, report(0, {true, false}, 6, "CCCCCC")), 10));
    // Both rooms that reach their quorum are decided long before the time-out. ABCDEF comes first
    // in key order but has one report of two, so it stays in the book.
    std::vector<ResultDecision> now = book.collect(11);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].roomCode, "BBBBBB");
    EXPECT_TRUE(now[0].agreed);
    EXPECT_EQ(now[1].roomCode, "CCCCCC");
    EXPECT_EQ(book.pending().size(), 1u);

    // The entry began at 10, so only 119.99 of the 120 seconds have passed.
    EXPECT_TRUE(book.collect(129.99).empty());
    std::vector<ResultDecision> late = book.collect(130);  // exactly the time-out
    ASSERT_EQ(late.size(), 1u);
    // One copy of a quorum of two is no strict majority, as 2 > 2 is false.
    EXPECT_FALSE(late[0].agreed);
    EXPECT_EQ(accounts(late[0].others), (std::vector<std::int64_t>{3}));
    EXPECT_TRUE(book.pending().empty());
}

TEST(ResultBook, ABotClaimCannotLowerTheQuorumBelowTheReporters) {
    // Account 1 files a version of the game in which everyone else was a bot; account 2 of the
    // same room files the true game. Alone, account 1's version would be decided at once.
    ResultBook book(120, 100);
    // The two versions have different fingerprints and so lie in separate entries; only the count
    // of reporters per room connects them.
    ASSERT_TRUE(book.submit(from(1, report(0, {true, false}, 1)), 0));
    ASSERT_TRUE(book.submit(from(2, report(1, {true, true}, 2)), 0));
    // Account 1's entry names one human, but two accounts reported on the room, which raises its
    // quorum to 2 and makes it wait.
    EXPECT_TRUE(book.collect(1).empty());
    std::vector<ResultDecision> decisions = book.collect(120);
    ASSERT_EQ(decisions.size(), 2u);
    EXPECT_FALSE(decisions[0].agreed);  // one of two reporters is no strict majority
    EXPECT_FALSE(decisions[1].agreed);

    // Other rooms do not raise the quorum.
    ASSERT_TRUE(book.submit(from(1, report(0, {true, false}, 1)), 200));
    ASSERT_TRUE(book.submit(from(2, report(1, {true, true}, 2, "BBBBBB")), 200));
    std::vector<ResultDecision> solo = book.collect(201);
    // ABCDEF has a single reporter this time, so its quorum is 1, while BBBBBB still waits for its
    // second human.
    ASSERT_EQ(solo.size(), 1u);
    EXPECT_EQ(solo[0].roomCode, "ABCDEF");
    EXPECT_TRUE(solo[0].agreed);
}

TEST(ResultBook, PendingEntriesAreBounded) {
    // Room for six entries in all, two more than one account may have, so the two limits can be
    // reached separately.
    ResultBook book(120, 6);
    for (std::uint64_t fp = 0; fp < ResultBook::kMaxEntriesPerAccount; ++fp)
        ASSERT_TRUE(book.submit(from(1, report(0, {true, true}, fp)), 0));
    // The book holds four of its six entries, so this refusal comes from the limit per account.
    EXPECT_FALSE(book.submit(from(1, report(0, {true, true}, 100)), 0));  // one account, one more game
    EXPECT_TRUE(book.submit(from(1, report(0, {true, true}, 0)), 0));     // replacing is fine
    EXPECT_TRUE(book.submit(from(2, report(1, {true, true}, 0)), 0));     // joining an entry is fine
    ASSERT_TRUE(book.submit(from(2, report(1, {true, true}, 200)), 0));
    ASSERT_TRUE(book.submit(from(3, report(1, {true, true}, 201)), 0));
    ASSERT_EQ(book.pending().size(), 6u);
    // Account 4 has no entry yet, so only the limit of the whole book can refuse it.
    EXPECT_FALSE(book.submit(from(4, report(1, {true, true}, 300)), 0));  // the book is full
    // A game with one human seat leaves on the next tick, so it is filed all the same.
    EXPECT_TRUE(book.submit(from(4, report(0, {true, false}, 301)), 0));
}

// Gives each test a database, an empty book and an open room ABCDEF, hosted by account 1 and
// joined by account 2. Other accounts are strangers to it.
class FileResult : public ::testing::Test {
protected:
    void SetUp() override {
        db = testing::openMigrated(dir.file("live.db"));
        // A fatal failure here keeps the test body from running and dereferencing a null db.
        ASSERT_TRUE(db);
        rooms.create(RoomClient{11, 1, "Host"}, msg::CreateRoom{"ABCDEF", true, "Table", 1, 4}, 0);
        rooms.join(RoomClient{12, 2, "Guest"}, msg::JoinRoom{"ABCDEF"});
    }
    // Declared before db so that it is destroyed after it: the database is closed while its
    // directory still exists.
    testing::TempDir dir;
    std::unique_ptr<Db> db;
    RoomTable rooms{8, 120.0, [](std::uint8_t* data, std::size_t size) { std::memset(data, 0, size); }};
    ResultBook book{120, 100};
};

TEST_F(FileResult, NormalisesTheCodeAndRefusesStrangersToAKnownRoom) {
    EXPECT_EQ(fileResult(*db, book, rooms, 1, false, report(0, {true, true}, 77, "abc-def"), 1), 0);
    ASSERT_EQ(book.pending().count("ABCDEF/77"), 1u);
    EXPECT_EQ(book.pending().at("ABCDEF/77").submissions[0].report.roomCode, "ABCDEF");
    EXPECT_EQ(fileResult(*db, book, rooms, 2, true, report(1, {true, true}), 1), 0);  // a guest who joined
    EXPECT_EQ(fileResult(*db, book, rooms, 3, false, report(1, {true, true}, 78), 1), 2);  // never in the room
    // This code and the next have five and seven characters; both fail to normalise and are
    // refused before any look-up.
    EXPECT_EQ(fileResult(*db, book, rooms, 1, false, report(0, {true, true}, 77, "ABCDE"), 1), 2);
    EXPECT_EQ(fileResult(*db, book, rooms, 1, false, report(0, {true, true}, 77, "ABCDEFG"), 1), 2);
    // Code and membership are fine here, so the refusal comes from submit, which wants at least
    // two players.
    EXPECT_EQ(fileResult(*db, book, rooms, 1, false, report(0, {true}, 79), 1), 2);
    // The two accepted reports share one key, so they form one entry, and the refused ones added
    // nothing.
    EXPECT_EQ(book.pending().size(), 1u);

    // After the host closed the room its players may still report, strangers still may not.
    rooms.close(11, 10);
    // Closed at 10, the room is remembered through 130, so at 20 account 2 still counts as a
    // member.
    EXPECT_EQ(fileResult(*db, book, rooms, 2, false, report(1, {true, true}, 80), 20), 0);
    EXPECT_EQ(fileResult(*db, book, rooms, 3, false, report(1, {true, true}, 82), 20), 2);
    // Once the room is forgotten (as after a restart) the server cannot tell, and files the report.
    EXPECT_EQ(fileResult(*db, book, rooms, 2, false, report(1, {true, true}, 81), 131), 0);
    // This code never had a room, which gives the same unknown answer even for account 3.
    EXPECT_EQ(fileResult(*db, book, rooms, 3, false, report(0, {true, true}, 83, "BCDEFG"), 1), 0);
}

TEST_F(FileResult, AStoredGameIsAnsweredRecorded) {
    ASSERT_NE(storage::insertGame(*db, "ABCDEF", 77, 1000, 40, {}), 0);
    // Even a report that would be refused, and from any account.
    EXPECT_EQ(fileResult(*db, book, rooms, 9, false, report(0, {true}, 77, "abcdef"), 1), 1);
    // The recorded answer comes before filing, so the book is untouched.
    EXPECT_TRUE(book.pending().empty());
}

}  // namespace
}  // namespace pelmora::server
