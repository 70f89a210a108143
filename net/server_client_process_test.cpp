// ServerClient against the real pelmora-server on loopback, plain and over TLS with a test CA and
// verification on: accounts, sessions, guests, profile, leaderboard, rooms, and the rate limit.
#include "net/server_client.hpp"

#include "net/hub_channel.hpp"
#include "net/room_code.hpp"
#include "net/server_client_process_fixture.hpp"

#include <gtest/gtest.h>

namespace pelmora::net::testing {
namespace {

using RoomJoin = ServerClient::RoomJoin;

// Runs each TEST_P below once plain and once over TLS. The tests advance clients through pump()
// and the waits built on it, so a reply that arrives during one wait stays queued in its Player
// until a later take of that type removes it.
class ServerClientOnServer : public ClientsOnServer, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { start(GetParam()); }

    // Asks for the room list, one request at a time, until a list satisfies the condition; the last list.
    std::optional<msg::RoomList> listUntil(Player& player, const std::function<bool(const msg::RoomList&)>& wanted) {
        // On a time-out this still holds the newest list although it did not satisfy the
        // condition, and it is empty only if no list came at all. A returned value alone therefore
        // does not prove the condition; callers check the contents again.
        std::optional<msg::RoomList> last;
        bool asked = false;
        pump([&] {
            // A list that does not fit clears the flag and falls through, so the next request
            // leaves in the same round. The flag keeps one request outstanding; without it each 2
            // ms round would ask again and run into the rate limit.
            if (std::optional<msg::RoomList> got = player.take<msg::RoomList>()) {
                last = got;
                asked = false;
                if (wanted(*got)) return true;
            }
            if (!asked) {
                player->listRooms();
                asked = true;
            }
            return false;
        });
        return last;
    }
};

TEST_P(ServerClientOnServer, WelcomeCarriesNoIceServers) {
    Player& alice = join();
    ASSERT_TRUE(awaitState(alice, ServerClient::kConnected)) << "close reason " << alice->lastCloseReason;
    EXPECT_TRUE(alice->welcome.iceServers.empty());
    EXPECT_NE(alice->welcome.clientId, 0u);
    // The hub signals under the id the server gave this link, so the two must agree before any
    // room is joined.
    EXPECT_EQ(alice->hub->ownPeerId, alice->welcome.clientId);
    EXPECT_TRUE(alice->welcome.registrationOpen);
    // The fixture's flag tells which run this is: a context must exist over TLS and must be null
    // on a plain link.
    EXPECT_EQ(alice->tlsContext != nullptr, tls);
}

TEST_P(ServerClientOnServer, AccountsSessionsAndGuests) {
    Player& alice = join();
    // A user name too long for the protocol is refused here: the server would close the link.
    ASSERT_TRUE(awaitState(alice, ServerClient::kConnected));
    // Compared again after the registration, to show that the refused login did not cost the link.
    const std::uint32_t firstId = alice->welcome.clientId;
    alice->login(std::string(21, 'u'), "password-one");
    // The client itself queues this Error with the login's tag, 2, so it is awaited exactly like a
    // refusal from the server.
    std::optional<msg::Error> tooLong = awaitError(alice, 2);
    ASSERT_TRUE(tooLong);
    EXPECT_EQ(tooLong->code, std::uint8_t(ServerError::BadProtocol));

    alice->registerAccount("alice", "password-one", "Alice", "");
    std::optional<msg::SignedIn> registered = await<msg::SignedIn>(alice);
    ASSERT_TRUE(registered);
    EXPECT_EQ(alice->welcome.clientId, firstId) << "the same link";
    EXPECT_EQ(alice->state, ServerClient::kSignedIn);
    EXPECT_NE(alice->sessionToken, srv::Token{});
    ASSERT_TRUE(alice->profile);
    EXPECT_EQ(alice->profile->username, "alice");

    alice->requestProfile("");
    std::optional<msg::Profile> own = await<msg::Profile>(alice);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->profile.displayName, "Alice");
    alice->updateProfile("Alice A", 2, 5);
    // The client's own copy changes when the reply is handled, so the checks below need this wait.
    // The earlier Profile event was already taken and cannot satisfy it.
    ASSERT_TRUE(await<msg::Profile>(alice));
    EXPECT_EQ(alice->profile->displayName, "Alice A");
    EXPECT_EQ(alice->profile->color, 2);
    EXPECT_EQ(alice->profile->avatar, 5);

    alice->changePassword("password-one", "password-two");
    // Taking this Ok matters for the logout below: left in the queue, it would be found first
    // there and show tag 7 instead of 5.
    std::optional<msg::Ok> changed = await<msg::Ok>(alice);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->requestTag, 7);

    alice->requestLeaderboard();
    ASSERT_TRUE(await<msg::Leaderboard>(alice));

    alice->logout();
    // Logging out takes effect locally at once, with no pump in between; the server's Ok only
    // follows.
    EXPECT_EQ(alice->state, ServerClient::kConnected);
    EXPECT_EQ(alice->sessionToken, srv::Token{});
    std::optional<msg::Ok> loggedOut = await<msg::Ok>(alice);
    ASSERT_TRUE(loggedOut);
    EXPECT_EQ(loggedOut->requestTag, 5);

    // The old password must now fail, which shows that the change reached the server. The refusal
    // leaves the link up, so the next login uses it.
    alice->login("alice", "password-one");
    std::optional<msg::Error> refused = awaitError(alice, 2);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, std::uint8_t(ServerError::BadCredentials));
    EXPECT_EQ(alice->state, ServerClient::kConnected);
    alice->login("alice", "password-two");
    ASSERT_TRUE(await<msg::SignedIn>(alice));
    const srv::Token token = alice->sessionToken;
    EXPECT_NE(token, srv::Token{});

    // A second client resumes with the stored token, before its first update.
    ServerClient::Config resumed = config();
    // join() may make the vector of players grow, but it holds pointers, so earlier references
    // such as `alice` stay valid.
    Player& again = join(std::move(resumed));
    again->sessionToken = token;
    ASSERT_TRUE(awaitState(again, ServerClient::kSignedIn));
    EXPECT_EQ(again->profile->username, "alice");
    EXPECT_EQ(again->profile->displayName, "Alice A");

    // A guest, then the same account upgraded to a named one.
    Player& guest = join();
    // Asked before the first pump, when no Welcome has been read yet; the request must still be
    // answered.
    guest->guestLogin("Gast");
    std::optional<msg::SignedIn> asGuest = await<msg::SignedIn>(guest);
    ASSERT_TRUE(asGuest);
    EXPECT_TRUE(asGuest->profile.guest);
    guest->upgradeGuest("gustav", "password-three", "");
    // The guest's first SignedIn was taken above, so this one can only belong to the upgrade.
    std::optional<msg::SignedIn> upgraded = await<msg::SignedIn>(guest);
    ASSERT_TRUE(upgraded);
    EXPECT_FALSE(upgraded->profile.guest);
    EXPECT_EQ(guest->profile->username, "gustav");
    EXPECT_EQ(guest->state, ServerClient::kSignedIn);
}

TEST_P(ServerClientOnServer, RoomsAreCreatedListedJoinedAndClosed) {
    Player& host = join();
    Player& player = join();
    host->registerAccount("hoster", "password-one", "Host", "");
    player->guestLogin("Joiner");
    // One pump serves both, since every round updates all players.
    ASSERT_TRUE(pump([&] { return host->state == 3 && player->state == 3; }));

    host->createRoom("ABC234", true, "Salon", 1, 4);
    std::optional<msg::RoomCreated> created = await<msg::RoomCreated>(host);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->code, "ABC234");
    EXPECT_EQ(host->roomCode, "ABC234");
    host->updateRoom(2, 4, 0);

    // The list may be read before the update arrives: ask until it shows.
    std::optional<msg::RoomList> list = listUntil(player, [](const msg::RoomList& l) {
        return !l.rooms.empty() && l.rooms[0].players == 2;
    });
    ASSERT_TRUE(list);
    // The count of 2 is what the host reported through updateRoom; nobody has joined yet.
    // Comparing the whole vector also shows that no other room is listed.
    EXPECT_EQ(list->rooms, (std::vector<srv::RoomListEntry>{{"ABC234", "Salon", 2, 4, false}}));

    // The code is normalised before use: lower case and the dash are accepted, and the result is
    // then found under "ABC234".
    player->joinRoom("abc-234");
    std::optional<msg::RoomJoined> joined = await<msg::RoomJoined>(player);
    ASSERT_TRUE(joined);
    // The peer id recorded for a joined room is the host's client id.
    EXPECT_EQ(player->roomJoinState("ABC234"), (RoomJoin{true, host->welcome.clientId, 18}));
    player->joinRoom("ZZZ999");
    std::optional<msg::Error> missing = awaitError(player, 14);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code, std::uint8_t(ServerError::RoomNotFound));
    EXPECT_EQ(player->roomJoinState("ZZZ999"), (RoomJoin{false, 0, 12}));

    // The server draws a code when none is asked for.
    Player& other = join();
    other->guestLogin("Other");
    ASSERT_TRUE(awaitState(other, ServerClient::kSignedIn));
    other->createRoom("", false, "Unlisted", 1, 3);
    std::optional<msg::RoomCreated> drawn = await<msg::RoomCreated>(other);
    ASSERT_TRUE(drawn);
    // The drawn code cannot be known in advance, so the test asks that normalising it changes
    // nothing.
    EXPECT_TRUE(normalizeRoomCode(drawn->code) == drawn->code) << drawn->code;
    EXPECT_EQ(other->roomCode, drawn->code);

    host->closeRoom();
    EXPECT_TRUE(host->roomCode.empty());
    // The room of `other` is still open, but it was created as not public, so the list can become
    // empty. Polling is needed because the close and the list request travel on different links.
    std::optional<msg::RoomList> after = listUntil(player, [](const msg::RoomList& l) { return l.rooms.empty(); });
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->rooms.empty());
    player->logout();
    // Both records, the joined ABC234 and the refused ZZZ999, are gone before the server answers
    // the logout.
    EXPECT_TRUE(player->hub->rooms.empty());
    std::optional<msg::Ok> out = await<msg::Ok>(player);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->requestTag, 5);
}

// The generator replaces the index in the test names with Plain or Tls. It applies to the TEST_P
// tests of this suite; the fixtures derived below use TEST_F and run once.
INSTANTIATE_TEST_SUITE_P(Link, ServerClientOnServer, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tls" : "Plain"; });

// Reuses the helpers of the parameterised fixture in tests without a parameter. SetUp must be
// overridden, because GetParam() may not be called from a TEST_F.
class ServerClientOverTls : public ServerClientOnServer {
protected:
    void SetUp() override { start(true); }
};

TEST_F(ServerClientOverTls, CertificateIsVerified) {
    // TLS stays on but no CA file is set, so the server's certificate has no issuer this client
    // knows.
    Player& untrusting = join(config(false));
    // pump returns in the round that sets the reason, so the state read below is still that of the
    // failed attempt and not of a later one.
    ASSERT_TRUE(pump([&] { return untrusting->lastCloseReason != 0; }));
    EXPECT_EQ(untrusting->lastCloseReason, int(CloseReason::Certificate));
    EXPECT_EQ(untrusting->state, ServerClient::kOffline);
    Player& trusting = join();
    ASSERT_TRUE(awaitState(trusting, ServerClient::kConnected)) << trusting->lastCloseReason;
}

// The same reuse with a fixed plain link.
class ServerClientPlain : public ServerClientOnServer {
protected:
    void SetUp() override { start(false); }
};

TEST_F(ServerClientPlain, BurstPastTheLimitIsNoticedAndTheClientStaysSignedIn) {
    ServerClient::Config unpaced = config();
    // Lifts the client's own pacing, so that the 200 requests reach the server as one burst.
    unpaced.sendRate = 10000;
    unpaced.sendBurst = 10000;
    Player& hasty = join(std::move(unpaced));
    hasty->guestLogin("Hasty");
    ASSERT_TRUE(awaitState(hasty, ServerClient::kSignedIn));
    for (int i = 0; i < 200; ++i) hasty->listRooms();
    // Tag 0 belongs to no request; on a welcomed link such an Error is only a warning.
    std::optional<msg::Error> notice = awaitError(hasty, 0);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->code, std::uint8_t(ServerError::RateLimited));
    // A lower bound, since requests beyond the limit may stay unanswered.
    ASSERT_TRUE(pump([&] { return hasty.count<msg::RoomList>() >= 100; }));
    EXPECT_EQ(hasty->state, ServerClient::kSignedIn);
    EXPECT_NE(hasty->link, nullptr);

    // Its own pace keeps a client below the limit: every request is answered, no notice comes.
    Player& paced = join();
    paced->guestLogin("Paced");
    ASSERT_TRUE(awaitState(paced, ServerClient::kSignedIn));
    for (int i = 0; i < 200; ++i) paced->listRooms();
    // With a burst of 100 and then 25 a second, the last requests leave about 4 s after the first,
    // hence the ample 60 s.
    ASSERT_TRUE(pump([&] { return paced.count<msg::RoomList>() == 200; }, 60));
    EXPECT_EQ(paced.count<msg::Error>(), 0u);
    EXPECT_EQ(paced->state, ServerClient::kSignedIn);
}

// Room connections that never get as far as a link: the reasons of the waiting phases.
TEST_F(ServerClientPlain, RoomConnectionReasons) {
    const RoomLinkOpener noLink = [](std::shared_ptr<SignalingChannel>, const std::string& peer,
                                     const std::vector<std::string>&, float) -> std::unique_ptr<Connection> {
        // ASSERT macros need a function returning void, so the failure is recorded and a null link
        // is returned.
        ADD_FAILURE() << "a link was opened to " << peer;
        return nullptr;
    };
    Player& host = join();
    Player& player = join();
    host->guestLogin("Host");
    ASSERT_TRUE(awaitState(host, ServerClient::kSignedIn));
    host->createRoom("ABC234", true, "Salon", 1, 4);
    ASSERT_TRUE(await<msg::RoomCreated>(host));
    ASSERT_TRUE(awaitState(player, ServerClient::kConnected));

    // Never signed in: the deadline passes.
    std::unique_ptr<Connection> early = connectRoom(*player.client, "ABC234", {}, 0.5f, noLink);
    // pump updates the players but not this room connection, so the condition has to do it.
    ASSERT_TRUE(pump([&] {
        early->update();
        return early->state() == ConnectionState::Closed;
    }));
    EXPECT_EQ(early->closeReason(), CloseReason::Timeout);

    // An unknown room: the server refuses the join.
    player->guestLogin("Player");
    ASSERT_TRUE(awaitState(player, ServerClient::kSignedIn));
    // The deadline of 20 s leaves the server time to refuse first, and lies below pump's own 30 s.
    std::unique_ptr<Connection> unknown = connectRoom(*player.client, "ZZZ999", {}, 20, noLink);
    ASSERT_TRUE(pump([&] {
        unknown->update();
        return unknown->state() == ConnectionState::Closed;
    }));
    EXPECT_EQ(unknown->closeReason(), CloseReason::Connect);
    EXPECT_EQ(player->roomJoinState("ZZZ999"), (RoomJoin{false, 0, 12}));

    // A logout while the join waits for its answer.
    std::unique_ptr<Connection> waiting = connectRoom(*player.client, "ABC234", {}, 20, noLink);
    // Nothing is pumped between these calls, so the server's answer cannot be read before the
    // logout and the outcome does not depend on timing.
    waiting->update();
    player->logout();
    waiting->update();
    EXPECT_EQ(waiting->state(), ConnectionState::Closed);
    EXPECT_EQ(waiting->closeReason(), CloseReason::Lost);
}

}  // namespace
}  // namespace pelmora::net::testing
