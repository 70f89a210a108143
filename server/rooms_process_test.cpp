// The real pelmora-server binary over loopback: rooms, the signalling relay, result reports with
// their agreement and recording, and a kill in the middle of writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "server/database_test_fixture.hpp"
#include "server/storage_stats.hpp"
#include "testing/server_process_fixture.hpp"

namespace pelmora::server {
namespace {

namespace msg = net::srv::msg;
using testing::ProtocolClient;
using testing::ServerProcess;

struct Player {
    ProtocolClient link;
    std::uint32_t id = 0;
};

class OverLoopback : public testing::ServerOnLoopback {
protected:
    std::optional<Player> welcomed() {
        Player player{ProtocolClient::connect(port), 0};
        std::optional<msg::Welcome> welcome = player.link.hello();
        if (!welcome) return std::nullopt;
        player.id = welcome->clientId;
        return player;
    }
    Player guest(const std::string& name) {
        std::optional<Player> player = welcomed();
        EXPECT_TRUE(player);
        player->link.send(msg::GuestLogin{name});
        EXPECT_TRUE(player->link.expect<msg::SignedIn>()) << name;
        return std::move(*player);
    }
    // Register, or Login when `existing`.
    Player account(const std::string& username, bool existing = false) {
        std::optional<Player> player = welcomed();
        EXPECT_TRUE(player);
        if (existing)
            player->link.send(msg::Login{username, "secret-password"});
        else
            player->link.send(msg::Register{username, "secret-password", username, ""});
        EXPECT_TRUE(player->link.expect<msg::SignedIn>()) << username;
        return std::move(*player);
    }

    // True when nothing but the answer to a Ping is waiting for the client: whatever the server
    // sent it before handling the Ping has arrived by then.
    static bool quiet(ProtocolClient& link) {
        static std::uint32_t counter = 0x5000;
        const std::uint32_t value = ++counter;
        link.send(msg::Ping{value});
        std::optional<net::srv::Message> next = link.next();
        return next && std::holds_alternative<msg::Pong>(*next) && std::get<msg::Pong>(*next).value == value;
    }
};

TEST_F(OverLoopback, SignalsPassBetweenAHostAndTheClientsThatJoinedItsRoom) {
    startServer();
    Player host = guest("Host");
    Player player = guest("Player");
    Player stranger = guest("Stranger");

    host.link.send(msg::CreateRoom{"", true, "Partie du soir", 2, 4});
    std::optional<msg::RoomCreated> created = host.link.expect<msg::RoomCreated>();
    ASSERT_TRUE(created);
    const std::string code = created->code;
    player.link.send(msg::ListRooms{});
    std::optional<msg::RoomList> list = player.link.expect<msg::RoomList>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->rooms, (std::vector<net::srv::RoomListEntry>{{code, "Partie du soir", 2, 4, false}}));
    std::string typed = code.substr(0, 3) + "-" + code.substr(3);
    std::transform(typed.begin(), typed.end(), typed.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    player.link.send(msg::JoinRoom{typed});
    std::optional<msg::RoomJoined> joined = player.link.expect<msg::RoomJoined>();
    ASSERT_TRUE(joined);
    EXPECT_EQ(*joined, (msg::RoomJoined{code, host.id, "Partie du soir"}));

    const msg::Signal offer{host.id, false, 7, 0, "v=0 offer", "data"};
    stranger.link.send(offer);  // never joined: dropped
    ASSERT_TRUE(quiet(stranger.link));
    player.link.send(offer);
    std::optional<msg::Signal> atHost = host.link.expect<msg::Signal>();
    ASSERT_TRUE(atHost);
    EXPECT_EQ(*atHost, (msg::Signal{player.id, false, 7, 0, "v=0 offer", "data"}));
    host.link.send(msg::Signal{player.id, true, 7, 1, "candidate", "0"});
    std::optional<msg::Signal> atPlayer = player.link.expect<msg::Signal>();
    ASSERT_TRUE(atPlayer);
    EXPECT_EQ(*atPlayer, (msg::Signal{host.id, true, 7, 1, "candidate", "0"}));
    player.link.send(msg::Signal{stranger.id, false, 1, 0, "x", ""});  // players of a room do not signal
    player.link.send(msg::Signal{player.id, false, 1, 0, "x", ""});    // nor to themselves
    ASSERT_TRUE(quiet(player.link));
    EXPECT_TRUE(quiet(stranger.link));
    EXPECT_TRUE(quiet(host.link));

    // The room closes and the stranger publishes a room under the same code: the old join is over.
    host.link.send(msg::CloseRoom{});
    std::optional<msg::Ok> ok = host.link.expect<msg::Ok>();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->requestTag, 13);
    stranger.link.send(msg::CreateRoom{code, true, "", 2, 4});
    ASSERT_TRUE(stranger.link.expect<msg::RoomCreated>());
    player.link.send(msg::Signal{stranger.id, false, 2, 0, "offer", ""});
    ASSERT_TRUE(quiet(player.link));
    EXPECT_TRUE(quiet(stranger.link));
    stranger.link.send(msg::Signal{player.id, false, 2, 0, "offer", ""});
    ASSERT_TRUE(quiet(stranger.link));
    EXPECT_TRUE(quiet(player.link));
}

TEST_F(OverLoopback, RoomListIsCappedAndAReturningHostReclaimsItsRoom) {
    startServer("[limits]\nauth_per_minute = 100000\n");
    std::vector<Player> hosts;
    std::vector<std::string> codes;
    for (int i = 0; i < 104; ++i) {
        hosts.push_back(guest("h" + std::to_string(i)));
        hosts.back().link.send(msg::CreateRoom{"", true, "r" + std::to_string(i), 1, 4});
        std::optional<msg::RoomCreated> created = hosts.back().link.expect<msg::RoomCreated>();
        ASSERT_TRUE(created) << i;
        codes.push_back(created->code);
    }
    std::sort(codes.begin(), codes.end());
    Player lister = guest("Lister");
    lister.link.send(msg::ListRooms{});
    std::optional<msg::RoomList> list = lister.link.expect<msg::RoomList>();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rooms.size(), 100u);
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(list->rooms[i].code, codes[i]);

    std::optional<Player> owner = account("Owner1");
    owner->link.send(msg::CreateRoom{"hqst-23", true, "Chez moi", 1, 4});
    std::optional<msg::RoomCreated> created = owner->link.expect<msg::RoomCreated>();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->code, "HQST23");
    Player fan = guest("Fan");
    fan.link.send(msg::JoinRoom{"HQST23"});
    std::optional<msg::RoomJoined> joined = fan.link.expect<msg::RoomJoined>();
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->hostPeer, owner->id);

    // The host's connection drops: the room is kept without a host.
    owner->link.connection().close();
    owner.reset();
    bool hostless = false;
    for (int attempt = 0; attempt < 100 && !hostless; ++attempt) {
        fan.link.send(msg::JoinRoom{"HQST23"});
        std::optional<net::srv::Message> reply = fan.link.next();
        ASSERT_TRUE(reply);
        hostless = std::holds_alternative<msg::Error>(*reply);
        if (hostless) {
            EXPECT_EQ(std::get<msg::Error>(*reply), (msg::Error{14, std::uint8_t(net::ServerError::RoomNotFound)}));
        }
    }
    ASSERT_TRUE(hostless);
    Player other = guest("Other");
    other.link.send(msg::CreateRoom{"HQST23", true, "", 1, 4});
    EXPECT_EQ(other.link.expectError(), (msg::Error{11, std::uint8_t(net::ServerError::RoomTaken)}));

    Player back = account("Owner1", true);
    back.link.send(msg::CreateRoom{"HQST23", true, "De retour", 1, 4});
    ASSERT_TRUE(back.link.expect<msg::RoomCreated>());
    fan.link.send(msg::JoinRoom{"HQST23"});
    joined = fan.link.expect<msg::RoomJoined>();
    ASSERT_TRUE(joined);
    EXPECT_EQ(*joined, (msg::RoomJoined{"HQST23", back.id, "De retour"}));
}

// seats: {human, points, winner}.
msg::SubmitResult result(const std::string& code, std::uint64_t fingerprint, std::uint8_t seat,
                         std::vector<std::tuple<bool, int, bool>> seats) {
    msg::SubmitResult r;
    r.roomCode = code;
    r.fingerprint = fingerprint;
    r.seat = seat;
    r.turns = 50;
    int index = 0;
    for (auto [human, points, winner] : seats)
        r.players.push_back({human, "Seat " + std::to_string(index++), std::uint8_t(points), winner, false, false});
    return r;
}

TEST_F(OverLoopback, AgreedResultsAreRecordedAndShown) {
    startServer("[server]\nidle_timeout = 60\n[limits]\nresult_timeout = 5\n");
    Player ann = account("Ann");
    Player ben = account("Ben");
    Player cid = account("Cid");
    Player dan = account("Dan");
    // Each hosts one room and joins the other two.
    const std::pair<Player*, const char*> rooms[] = {{&ann, "AAAAAA"}, {&ben, "BBBBBB"}, {&cid, "CCCCCC"}};
    for (auto [host, code] : rooms) {
        host->link.send(msg::CreateRoom{code, false, "", 3, 3});
        ASSERT_TRUE(host->link.expect<msg::RoomCreated>());
    }
    for (auto [host, code] : rooms)
        for (Player* p : {&ann, &ben, &cid})
            if (p != host) {
                p->link.send(msg::JoinRoom{code});
                ASSERT_TRUE(p->link.expect<msg::RoomJoined>());
            }
    auto submit = [](Player& p, const msg::SubmitResult& r) {
        p.link.send(r);
        std::optional<msg::ResultRecorded> reply = p.link.expect<msg::ResultRecorded>();
        return reply ? int(reply->outcome) : -1;
    };

    // Both humans agree: recorded on the next tick.
    const auto game1 = [](std::uint8_t seat) {
        return result("AAAAAA", 1, seat, {{true, 10, true}, {true, 6, false}, {false, 4, false}});
    };
    EXPECT_EQ(submit(ann, game1(0)), 0);
    EXPECT_EQ(submit(ben, game1(1)), 0);
    EXPECT_EQ(ann.link.expect<msg::ResultRecorded>(), (msg::ResultRecorded{1, {"first_game", "first_win"}}));
    EXPECT_EQ(ben.link.expect<msg::ResultRecorded>(), (msg::ResultRecorded{1, {"first_game"}}));
    // A report from an account the room does not know is refused; one for a stored game says so.
    EXPECT_EQ(submit(dan, result("AAAAAA", 9, 1, {{true, 10, true}, {true, 6, false}})), 2);
    EXPECT_EQ(submit(cid, game1(2)), 1);

    ann.link.send(msg::GetProfile{""});
    std::optional<msg::Profile> profile = ann.link.expect<msg::Profile>();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->profile.games, 1u);
    EXPECT_EQ(profile->profile.wins, 1u);
    EXPECT_EQ(profile->profile.victoryPoints, 10u);
    EXPECT_EQ(profile->profile.rating, 1016u);
    ASSERT_EQ(profile->profile.recentGames.size(), 1u);
    EXPECT_EQ(profile->profile.recentGames[0].playerCount, 3);
    EXPECT_TRUE(profile->profile.recentGames[0].winner);
    ASSERT_EQ(profile->profile.achievements.size(), 2u);
    ann.link.send(msg::GetProfile{"Ben"});
    profile = ann.link.expect<msg::Profile>();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->profile.rating, 984u);
    ann.link.send(msg::GetLeaderboard{});
    std::optional<msg::Leaderboard> board = ann.link.expect<msg::Leaderboard>();
    ASSERT_TRUE(board);
    ASSERT_GE(board->entries.size(), 2u);
    EXPECT_EQ(board->entries[0].username, "Ann");
    EXPECT_EQ(board->entries[0].rating, 1016u);
    EXPECT_EQ(board->entries[0].games, 1u);
    EXPECT_EQ(board->entries[1].username, "Ben");
    EXPECT_EQ(board->entries[1].rating, 984u);

    // Two humans who disagree: refused at the time-out. Three humans of whom two agree and one
    // stays silent: a strict majority, recorded at the time-out.
    EXPECT_EQ(submit(ann, result("BBBBBB", 2, 0, {{true, 10, true}, {true, 8, false}})), 0);
    EXPECT_EQ(submit(ben, result("BBBBBB", 2, 1, {{true, 8, false}, {true, 10, true}})), 0);
    const auto game3 = [](std::uint8_t seat) {
        return result("CCCCCC", 3, seat, {{true, 7, false}, {true, 5, false}, {true, 10, true}});
    };
    EXPECT_EQ(submit(ann, game3(0)), 0);
    EXPECT_EQ(submit(ben, game3(1)), 0);
    EXPECT_TRUE(quiet(ann.link));  // nothing is decided before the time-out
    for (Player* p : {&ann, &ben}) {
        std::vector<int> outcomes;
        for (int i = 0; i < 2; ++i) {
            std::optional<msg::ResultRecorded> decided = p->link.expect<msg::ResultRecorded>(10);
            ASSERT_TRUE(decided);
            outcomes.push_back(decided->outcome);
        }
        std::sort(outcomes.begin(), outcomes.end());
        EXPECT_EQ(outcomes, (std::vector<int>{1, 2}));
    }
    EXPECT_TRUE(quiet(cid.link));  // the silent player is told nothing and not rated
    cid.link.send(msg::GetProfile{""});
    profile = cid.link.expect<msg::Profile>();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->profile.games, 0u);
    ben.link.send(msg::GetProfile{""});
    profile = ben.link.expect<msg::Profile>();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->profile.games, 2u);
    EXPECT_EQ(profile->profile.wins, 0u);
    EXPECT_EQ(profile->profile.recentGames.size(), 2u);
}

// Both players' reports of a game of room `code` are filed and agreed: outcome 0 each, then 1 pushed,
// and 1 for a later report; the winner's rating went up.
void expectRecordedTogether(Player& winner, Player& loser, const std::string& code, std::uint64_t fingerprint) {
    const auto report = [&](std::uint8_t seat) {
        return result(code, fingerprint, seat, {{true, 10, true}, {true, 6, false}});
    };
    winner.link.send(report(0));
    EXPECT_EQ(winner.link.expect<msg::ResultRecorded>(), (msg::ResultRecorded{0, {}}));
    loser.link.send(report(1));
    EXPECT_EQ(loser.link.expect<msg::ResultRecorded>(), (msg::ResultRecorded{0, {}}));
    std::optional<msg::ResultRecorded> decided = winner.link.expect<msg::ResultRecorded>();
    ASSERT_TRUE(decided);
    EXPECT_EQ(decided->outcome, 1);
    decided = loser.link.expect<msg::ResultRecorded>();
    ASSERT_TRUE(decided);
    EXPECT_EQ(decided->outcome, 1);
    winner.link.send(report(0));
    EXPECT_EQ(winner.link.expect<msg::ResultRecorded>(), (msg::ResultRecorded{1, {}}));
    winner.link.send(msg::GetProfile{""});
    std::optional<msg::Profile> profile = winner.link.expect<msg::Profile>();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->profile.games, 1u);
    EXPECT_EQ(profile->profile.rating, 1016u);
}

// Rooms live in memory: after a restart the players of a game in progress still get it recorded.
TEST_F(OverLoopback, AGameOfARoomFromBeforeARestartIsRecorded) {
    startServer();
    {
        Player ann = account("Ann");
        Player ben = account("Ben");
        ann.link.send(msg::CreateRoom{"DDDDDD", false, "", 2, 2});
        ASSERT_TRUE(ann.link.expect<msg::RoomCreated>());
        ben.link.send(msg::JoinRoom{"DDDDDD"});
        ASSERT_TRUE(ben.link.expect<msg::RoomJoined>());
    }
    ASSERT_EQ(server->stop(), 0);
    startServer();
    Player ann = account("Ann", true);
    Player ben = account("Ben", true);
    expectRecordedTogether(ann, ben, "DDDDDD", 5);
}

// A client that creates and closes rooms over and over pushes the closed room of a real game out of
// the server's memory; the game's players still get it recorded.
TEST_F(OverLoopback, ChurnOfRoomsDoesNotCostOthersTheirResult) {
    startServer("[server]\nmax_connections = 5\n[limits]\nmessages_per_second = 1000\nmessage_burst = 1000\n");
    Player ann = account("Ann");
    Player ben = account("Ben");
    ann.link.send(msg::CreateRoom{"EEEEEE", false, "", 2, 2});
    ASSERT_TRUE(ann.link.expect<msg::RoomCreated>());
    ben.link.send(msg::JoinRoom{"EEEEEE"});
    ASSERT_TRUE(ben.link.expect<msg::RoomJoined>());
    ann.link.send(msg::CloseRoom{});
    ASSERT_TRUE(ann.link.expect<msg::Ok>());

    Player churner = guest("Churner");
    for (int i = 0; i < 25; ++i) {
        churner.link.send(msg::CreateRoom{"", false, "", 2, 2});
        ASSERT_TRUE(churner.link.expect<msg::RoomCreated>()) << i;
        churner.link.send(msg::CloseRoom{});
        ASSERT_TRUE(churner.link.expect<msg::Ok>()) << i;
    }
    // A stranger to a room the server still knows is refused all the same.
    churner.link.send(msg::CreateRoom{"FFFFFF", false, "", 2, 2});
    ASSERT_TRUE(churner.link.expect<msg::RoomCreated>());
    ann.link.send(result("FFFFFF", 6, 0, {{true, 10, true}, {true, 6, false}}));
    EXPECT_EQ(ann.link.expect<msg::ResultRecorded>(), (msg::ResultRecorded{2, {}}));

    expectRecordedTogether(ann, ben, "EEEEEE", 7);
}

TEST_F(OverLoopback, KilledWhileWritingLosesNothingThatWasAnswered) {
    startServer(
        "[limits]\nauth_per_minute = 100000\nmax_pending_hashes = 256\n"
        "[database]\nbackup_interval_hours = 0.0001\n");
    std::mutex lock;
    std::vector<std::string> signedUp;                           // answered with SignedIn
    std::vector<std::pair<std::string, std::uint64_t>> stored;  // answered with outcome 1
    std::atomic<bool> stop{false};

    // Each writer signs up an account, opens a room, reports a game against a bot, signs out,
    // and starts again, until the server goes away.
    auto writer = [&](int number) {
        std::optional<Player> p = welcomed();
        if (!p) return;
        for (int round = 0; !stop; ++round) {
            const std::string name = "w" + std::to_string(number) + "-" + std::to_string(round);
            p->link.send(msg::Register{name, "secret-password", name, ""});
            if (!p->link.expect<msg::SignedIn>()) return;
            {
                std::lock_guard<std::mutex> guard(lock);
                signedUp.push_back(name);
            }
            p->link.send(msg::CreateRoom{"", false, "", 1, 2});
            std::optional<msg::RoomCreated> room = p->link.expect<msg::RoomCreated>();
            if (!room) return;
            const std::uint64_t fingerprint = 1000 * std::uint64_t(number) + std::uint64_t(round);
            p->link.send(result(room->code, fingerprint, 0, {{true, 10, true}, {false, 3, false}}));
            std::optional<msg::ResultRecorded> filed = p->link.expect<msg::ResultRecorded>();
            if (!filed || filed->outcome != 0) return;
            std::optional<msg::ResultRecorded> recorded = p->link.expect<msg::ResultRecorded>();
            if (!recorded) return;
            if (recorded->outcome == 1) {
                std::lock_guard<std::mutex> guard(lock);
                stored.emplace_back(room->code, fingerprint);
            }
            p->link.send(msg::Logout{});
            if (!p->link.expect<msg::Ok>()) return;
        }
    };
    std::vector<std::thread> writers;
    for (int i = 0; i < 6; ++i) writers.emplace_back(writer, i);
    // Writing goes on for 2.5 s at least, and on a slow machine until enough was answered and one
    // backup is complete, so that the kill always lands in the middle of real work.
    auto enoughDone = [&] {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (signedUp.size() <= 10 || stored.size() <= 5) return false;
        }
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "backups", error)) {
            if (entry.path().extension() == ".db") return true;
        }
        return false;
    };
    const auto started = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - started < std::chrono::seconds(60) &&
           (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(2500) || !enoughDone())) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    server->signal(SIGKILL);
    EXPECT_EQ(server->waitExit(10), 128 + SIGKILL);
    stop = true;
    for (std::thread& t : writers) t.join();
    RecordProperty("signed_up", int(signedUp.size()));
    RecordProperty("stored", int(stored.size()));
    ASSERT_GT(signedUp.size(), 10u);
    ASSERT_GT(stored.size(), 5u);

    // The restarted server opens the database; then look at what it holds.
    // The log of the first run already holds the listening line, so wait for a Welcome instead.
    server->start();
    bool serving = false;
    for (int attempt = 0; attempt < 200 && !serving; ++attempt) {
        serving = welcomed().has_value();
        if (!serving) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(serving) << server->log();
    EXPECT_EQ(server->stop(SIGTERM), 0);

    DbResult opened = Db::open((dir.path() / "data" / "pelmora.db").string());
    ASSERT_TRUE(opened) << opened.error;
    Db& db = *opened.db;
    Statement check = db.prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.columnText(0), "ok");
    check.finalize();
    for (const std::string& name : signedUp) EXPECT_TRUE(storage::findAccountByName(db, name)) << name;
    for (const auto& [code, fingerprint] : stored) {
        EXPECT_TRUE(storage::isGameRecorded(db, code, fingerprint)) << code << "/" << fingerprint;
    }

    // Listed first: opening a copy adds its journal files to the folder. A copy cut short by the
    // kill may remain under its partial name, which is no backup.
    std::vector<std::filesystem::path> backups;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "backups"))
        if (entry.is_regular_file() && entry.path().extension() == ".db") backups.push_back(entry.path());
    EXPECT_FALSE(backups.empty());
    for (const std::filesystem::path& path : backups) {
        DbResult copy = Db::open(path.string());
        ASSERT_TRUE(copy) << path.filename() << ": " << copy.error;
        Statement copyCheck = copy.db->prepare("PRAGMA integrity_check");
        ASSERT_TRUE(copyCheck.step()) << path.filename();
        EXPECT_EQ(copyCheck.columnText(0), "ok") << path.filename();
        copyCheck.finalize();
        EXPECT_GE(testing::queryInt(*copy.db, "SELECT COUNT(*) FROM accounts"), 0) << path.filename();
    }
}

}  // namespace
}  // namespace pelmora::server
