// ServerClient against a scripted server on an in-memory link: the Hello on the wire, Welcome and
// resume, keep-alive, silence and back-off, refusals, room publication, joins, pacing and bounds.
#include "net/server_client.hpp"

#include "net/fake_server_fixture.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace pelmora::net::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using RoomJoin = ServerClient::RoomJoin;

// Lets expected frames be written as plain integer literals. Each value is cut to its low 8 bits,
// so only 0 to 255 keep their meaning.
Bytes hex(std::initializer_list<int> bytes) {
    Bytes out;
    for (int byte : bytes) out.push_back(std::uint8_t(byte));
    return out;
}

// Keeps the sending order, which the join tests compare.
std::vector<std::string> codesOf(const std::vector<msg::JoinRoom>& joins) {
    std::vector<std::string> codes;
    for (const auto& join : joins) codes.push_back(join.code);
    return codes;
}

// Picks the events of one type in their order. Passing takeEvents() straight in empties the
// client's queue, so events of other types are lost to later checks.
template <class T>
std::vector<T> eventsOf(std::vector<ServerClient::Event> events) {
    std::vector<T> out;
    for (auto& event : events) {
        if (auto* body = std::get_if<T>(&event)) out.push_back(*body);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// The link: Hello, Welcome, resume, refusal

TEST_F(ScriptedClient, FirstFrameIsTheHelloByteForByte) {
    // The link is opened when the client is made, before any step.
    EXPECT_EQ(client->state, ServerClient::kConnecting);
    step();
    const auto frames = server.frames();
    ASSERT_FALSE(frames.empty());
    // Comparing raw bytes catches a change of the wire format that a round trip through the same
    // encoder and decoder would hide.
    EXPECT_EQ(frames[0], hex({0x00, 0x00, 0x50, 0x4D, 0x53, 0x56, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x07, 0x00,
                              0x00, 0x00, 0x30, 0x2E, 0x31, 0x31, 0x2E, 0x31, 0x32}));
    // Nothing else may follow the Hello until the Welcome has come.
    EXPECT_EQ(frames.size(), 1u);
}

TEST_F(ScriptedClient, WelcomeIsKeptAndResumeFollowsOnlyWithAToken) {
    struct Case {
        srv::Token token;
        bool resumes;
    };
    for (const Case& c : {Case{srv::Token{}, false}, Case{tokenOf(9), true}}) {
        SCOPED_TRACE(c.resumes ? "token held" : "no token");
        makeClient();
        // Must be set before the Welcome is handled, because that is when the client decides
        // whether to resume.
        client->sessionToken = c.token;
        step();
        // Reads the Hello away, so that `after` holds only what the Welcome sets off.
        server.messages();
        msg::Welcome body{"1.0", 4242, {"stun:example.invalid"}, "motd", false, true};
        server.send(body);
        // sent() also drives the client, so the Welcome is handled here without a separate step.
        const auto after = sent();
        EXPECT_EQ(client->state, ServerClient::kConnected);
        EXPECT_EQ(client->welcome, body);
        EXPECT_EQ(client->hub->ownPeerId, 4242u);
        if (c.resumes) {
            ASSERT_EQ(after.size(), 1u);
            EXPECT_EQ(std::get<msg::ResumeSession>(after[0]).token, c.token);
        } else {
            EXPECT_TRUE(after.empty());
        }
        EXPECT_TRUE(client->takeEvents().empty()) << "a Welcome queues no event";
    }
}

TEST_F(ScriptedClient, ErrorToHelloIsFinalButAfterTheWelcomeItIsTheRateNotice) {
    // Before the Welcome: the Hello was refused.
    step();
    server.send(msg::Error{0, std::uint8_t(ServerError::BadProtocol)});
    step();
    EXPECT_EQ(client->state, ServerClient::kIncompatible);
    EXPECT_EQ(client->link, nullptr);
    const auto events = client->takeEvents();
    ASSERT_EQ(events.size(), 1u);
    // BadProtocol has the number 0, so this refusal is tag 0 with code 0.
    EXPECT_EQ(std::get<msg::Error>(events[0]), (msg::Error{0, 0}));
    const int connects = server.connects;
    // 400 seconds are far beyond the longest reconnect delay of 30 s, so a planned attempt would
    // show.
    for (int i = 0; i < 400; ++i) step(1);
    EXPECT_EQ(server.connects, connects) << "no attempt after a refused Hello";
    EXPECT_EQ(client->state, ServerClient::kIncompatible);

    // After the Welcome, signed in: the same tag only warns, the link and the state stay.
    makeClient();
    // Tag 0 is read by phase: the same tag that ended the first client must leave this one
    // running.
    online();
    server.send(msg::Error{0, std::uint8_t(ServerError::RateLimited)});
    step();
    EXPECT_EQ(client->state, ServerClient::kSignedIn);
    ASSERT_NE(client->link, nullptr);
    EXPECT_TRUE(client->hub->signedIn);
    EXPECT_EQ(eventsOf<msg::Error>(client->takeEvents()), (std::vector<msg::Error>{{0, 16}}));
    // A request that still goes out shows that the link is usable and not merely non-null.
    client->listRooms();
    EXPECT_EQ(sentOf<msg::ListRooms>().size(), 1u);
}

TEST_F(ScriptedClient, UndecodableFrameIsIgnoredAndTheLinkStays) {
    welcome();
    server.sendRaw(hex({0xFF, 0xFF, 1, 2, 3}));
    server.sendRaw(hex({0x14, 0x00, 0x05, 0x00, 0x13}));  // Error with code 19: out of range
    step();
    EXPECT_EQ(client->state, ServerClient::kConnected);
    EXPECT_NE(client->link, nullptr);
    // Neither frame reaches the event queue, not even the one that starts out as an Error.
    EXPECT_TRUE(client->takeEvents().empty());
}

// ---------------------------------------------------------------------------------------------------
// Keep-alive, silence and reconnection

TEST_F(ScriptedClient, PingsGoOutAfterMoreThanTheIntervalWithWholeSeconds) {
    welcome();
    // The comparison is strict: at exactly 15 s no Ping is due yet.
    step(15);
    EXPECT_TRUE(server.take<msg::Ping>().empty()) << "exactly 15 s is not more than 15 s";
    server.send(msg::Pong{0});
    step(70);  // clock 85: the Pong keeps the link, and one Ping is due
    // The step of 70 s covers several intervals but yields one Ping; missed ones are not made up
    // for. It carries the client's clock, 15 + 70 = 85.
    EXPECT_EQ(sentOf<msg::Ping>(), (std::vector<msg::Ping>{{85}}));
    server.send(msg::Pong{0});
    step(15.7f);  // clock 100.7
    step();
    const auto frames = server.frames();
    ASSERT_EQ(frames.size(), 1u);
    // The clock's 100.7 is cut down to 100 for the Ping, not rounded up to 101.
    EXPECT_EQ(frames[0], hex({0x12, 0x00, 0x64, 0x00, 0x00, 0x00}));
}

TEST_F(ScriptedClient, NoPingBeforeTheWelcome) {
    step();
    server.messages();
    // 20 s is past the ping interval of 15 s but below the silence limit of 45 s, so the link
    // still stands and a missing Ping is not due to a drop.
    step(20);
    step();
    EXPECT_TRUE(server.take<msg::Ping>().empty());
}

TEST_F(ScriptedClient, SilenceOverTheLimitDropsTheLink) {
    struct Case {
        bool welcomed;
        int reason;
    };
    // The time limit is the same in both phases; only the reported reason differs. Reason 6 is
    // that of a lost link, and 2 is given when no Welcome ever came.
    for (const Case& c : {Case{false, 2}, Case{true, 6}}) {
        SCOPED_TRACE(c.welcomed ? "welcomed" : "never welcomed");
        makeClient();
        if (c.welcomed) welcome();
        step(45);
        EXPECT_NE(client->link, nullptr) << "45 s is not more than 45 s";
        // Quarter seconds are exact in binary floating point, so 45 and 45.25 fall on the intended
        // sides of the limit without rounding.
        step(0.25f);
        EXPECT_EQ(client->link, nullptr);
        EXPECT_EQ(client->state, ServerClient::kOffline);
        EXPECT_EQ(client->lastCloseReason, c.reason);
    }
}

TEST_F(ScriptedClient, ReconnectsAfterGrowingDelaysAndAWelcomeRestartsThem) {
    // Drops the link, lets one step notice it and measures on the client's clock how long the next
    // attempt takes. Steps of 0.25 s add up exactly, so the delays can be compared for equality.
    auto nextDelay = [&]() {
        server.hangUp();
        step();
        EXPECT_EQ(client->state, ServerClient::kOffline);
        const double droppedAt = client->clock;
        const int connects = server.connects;
        EXPECT_TRUE(stepUntil([&] { return server.connects > connects; }, 0.25f, 60));
        return client->clock - droppedAt;
    };
    std::vector<double> delays;
    for (int i = 0; i < 7; ++i) delays.push_back(nextDelay());
    // The delay doubles from 1 s, and what would be 32 is capped at 30. Each attempt here does
    // open a link, but no Welcome comes, so an open link alone does not reset the growth.
    EXPECT_EQ(delays, (std::vector<double>{1, 2, 4, 8, 16, 30, 30}));
    EXPECT_EQ(client->lastCloseReason, 6) << "the memory link reports a lost link";

    welcome();
    // The Welcome resets both the attempt count and the last reason, so the next drop starts again
    // at 1 s.
    EXPECT_EQ(client->attempts, 0);
    EXPECT_EQ(client->lastCloseReason, 0);
    EXPECT_EQ(nextDelay(), 1);
    EXPECT_EQ(nextDelay(), 2);
}

TEST_F(ScriptedClient, ConnectorWithoutALinkPlansTheNextAttempt) {
    server.refuse = true;
    // The client made by the fixture has already connected once, so the count is reset before a
    // new one is made.
    server.connects = 0;
    makeClient();
    EXPECT_EQ(client->state, ServerClient::kOffline);
    // The first attempt happens while the client is being made, with no step.
    EXPECT_EQ(server.connects, 1);
    // Two half seconds make the first delay of 1 s: nothing happens at 0.5, and the second attempt
    // comes at 1.
    step(0.5f);
    EXPECT_EQ(server.connects, 1);
    step(0.5f);
    EXPECT_EQ(server.connects, 2);
    server.refuse = false;
    // The second delay is 2 s. A link is now given, so the client waits for its Welcome instead of
    // planning again.
    step(2);
    EXPECT_EQ(server.connects, 3);
    EXPECT_EQ(client->state, ServerClient::kConnecting);
}

TEST_F(ScriptedClient, DropKeepsTheSessionAndResumesIt) {
    online();
    client->takeEvents();
    server.hangUp();
    step();
    EXPECT_EQ(client->state, ServerClient::kOffline);
    // The hub's flag falls with the link while token and profile stay, so queued joins and signals
    // are held back until the session is confirmed again.
    EXPECT_FALSE(client->hub->signedIn);
    EXPECT_EQ(client->sessionToken, tokenOf(1));
    ASSERT_TRUE(client->profile.has_value());
    EXPECT_TRUE(client->takeEvents().empty()) << "a drop queues no event";
    // The drop followed a Welcome, so the first delay of 1 s applies.
    step(1);
    ASSERT_EQ(server.connects, 2);
    welcome();
    EXPECT_EQ(sentOf<msg::ResumeSession>(), (std::vector<msg::ResumeSession>{{tokenOf(1)}}));

    // A refused resume forgets the token, so the next link does not try it again.
    server.send(msg::Error{3, std::uint8_t(ServerError::SessionExpired)});
    step();
    EXPECT_EQ(client->sessionToken, srv::Token{});
    EXPECT_FALSE(client->profile.has_value());
    EXPECT_EQ(eventsOf<msg::Error>(client->takeEvents()).size(), 1u);
}

// ---------------------------------------------------------------------------------------------------
// Signing in and out, profile, events

TEST_F(ScriptedClient, SignedInKeepsTheTokenUnlessItIsZero) {
    welcome();
    signIn("alice", tokenOf(5));
    EXPECT_EQ(client->state, ServerClient::kSignedIn);
    EXPECT_EQ(client->sessionToken, tokenOf(5));
    // A SignedIn with an all-zero token must not overwrite the stored one, or a later drop could
    // not be resumed.
    signIn("alice", srv::Token{});
    EXPECT_EQ(client->sessionToken, tokenOf(5));
    const auto events = eventsOf<msg::SignedIn>(client->takeEvents());
    // Both sign-ins are reported, including the one whose token was not taken over.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].token, tokenOf(5));
    EXPECT_TRUE(client->takeEvents().empty()) << "the second take gives nothing";
}

TEST_F(ScriptedClient, ProfileRefreshesOnlyTheOwnAccount) {
    online();
    srv::AccountProfile other = profileOf("bob");
    other.rating = 1400;
    server.send(msg::Profile{other});
    step();
    // A Profile is matched by user name: bob's arrives as an event but does not replace alice's
    // stored profile with its rating of 1000.
    EXPECT_EQ(client->profile->username, "alice");
    EXPECT_EQ(client->profile->rating, 1000u);

    client->updateProfile("Alice B", 3, 7);
    EXPECT_EQ(sentOf<msg::UpdateProfile>(), (std::vector<msg::UpdateProfile>{{"Alice B", 3, 7}}));
    srv::AccountProfile own = profileOf("alice");
    own.displayName = "Alice B";
    own.color = 3;
    server.send(msg::Profile{own});
    step();
    EXPECT_EQ(client->profile, own);
    // Both replies are queued, the other account's as well; only the stored copy is selective.
    EXPECT_EQ(eventsOf<msg::Profile>(client->takeEvents()).size(), 2u);
}

TEST_F(ScriptedClient, RequestsSendTheirMessagesAndRepliesBecomeEvents) {
    online();
    client->registerAccount("u1", "password1", "U", "inv");
    client->login("u1", "password1");
    client->guestLogin("G");
    client->upgradeGuest("u2", "password2", "inv");
    client->changePassword("password1", "password3");
    client->requestProfile("");
    client->requestLeaderboard();
    client->listRooms();
    msg::SubmitResult result;
    result.roomCode = "ABC234";
    result.fingerprint = 99;
    client->submitResult(result);
    // All nine requests are made before the client is driven, so this also shows that they keep
    // their order.
    const auto out = sent();
    const std::vector<srv::Message> expected{
        msg::Register{"u1", "password1", "U", "inv"}, msg::Login{"u1", "password1"}, msg::GuestLogin{"G"},
        msg::UpgradeGuest{"u2", "password2", "inv"}, msg::ChangePassword{"password1", "password3"},
        msg::GetProfile{""}, msg::GetLeaderboard{}, msg::ListRooms{}, result};
    // Comparing the variants checks the type of each message as well as its fields.
    EXPECT_EQ(out, expected);

    // These replies pass through in the order of arrival, without being paired with the requests
    // above.
    const std::vector<srv::Message> replies{msg::Ok{7}, msg::Leaderboard{{{"u", "U", 1, 2, 1200, 3, 1}}},
                                            msg::RoomList{{{"ABC234", "room", 1, 4, false}}},
                                            msg::ResultRecorded{1, {"first_win"}}};
    for (const auto& reply : replies) server.send(reply);
    step();
    const auto events = client->takeEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(std::get<msg::Ok>(events[0]).requestTag, 7);
    EXPECT_EQ(std::get<msg::Leaderboard>(events[1]), std::get<msg::Leaderboard>(replies[1]));
    EXPECT_EQ(std::get<msg::RoomList>(events[2]), std::get<msg::RoomList>(replies[2]));
    EXPECT_EQ(std::get<msg::ResultRecorded>(events[3]), std::get<msg::ResultRecorded>(replies[3]));
}

TEST_F(ScriptedClient, RequestsAboveTheProtocolLimitsAreRefusedHereAndTheLinkStays) {
    // The tag says which request the locally made Error must name, so that a caller can match it
    // like a server's answer.
    struct Case {
        const char* name;
        std::function<void(ServerClient&)> request;
        std::uint16_t tag;
    };
    const std::string longText(200, 'x');
    const Case cases[] = {
        {"user name of 21 bytes", [](ServerClient& c) { c.login(std::string(21, 'u'), "password1"); }, 2},
        {"password of 129 bytes", [](ServerClient& c) { c.login("alice", std::string(129, 'p')); }, 2},
        {"display name", [&](ServerClient& c) { c.updateProfile(longText, 0, 0); }, 8},
        {"room name", [&](ServerClient& c) { c.createRoom("ABC234", true, longText, 1, 4); }, 11},
        {"nine result rows", [](ServerClient& c) {
             msg::SubmitResult result;
             result.players.resize(9);
             c.submitResult(result);
         }, 17},
    };
    online();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.request(*client);
        // The oversized request never reaches the wire; the Error checked next comes from the
        // client itself.
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(eventsOf<msg::Error>(client->takeEvents()),
                  (std::vector<msg::Error>{{c.tag, std::uint8_t(ServerError::BadProtocol)}}));
        EXPECT_EQ(client->state, ServerClient::kSignedIn);
    }
    // A code left behind would make the next sign-in publish the refused room again.
    EXPECT_TRUE(client->roomCode.empty()) << "the refused publication is given up";
    EXPECT_FALSE(client->roomRequestPending);

    // A code too long for any room fails at once; an oversized signal is dropped, the next one goes.
    client->joinRoom(std::string(17, 'A'));
    // The result equals that of a room the server does not know, so callers need no separate case
    // for an impossible code.
    EXPECT_EQ(client->roomJoinState(std::string(17, 'A')), (RoomJoin{false, 0, 12}));
    const auto channel = client->hub->openChannel(true);
    // 16385 is one byte more than 16 * 1024. The signal is dropped when the queue is sent, and the
    // one behind it must not be held up.
    client->hub->queueSignal(channel, msg::Signal{5, false, 1, 0, std::string(16385, 's'), "offer"});
    client->hub->queueSignal(channel, msg::Signal{5, false, 1, 1, "candidate", "0"});
    const auto out = sent();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(std::get<msg::Signal>(out[0]).payload, "candidate");
    // Unlike an oversized request, an oversized signal leaves no Error event.
    EXPECT_TRUE(client->takeEvents().empty());
    EXPECT_NE(client->link, nullptr);
    client->hub->closeChannel(channel);
}

TEST_F(ScriptedClient, RequestWithoutALinkIsLost) {
    server.refuse = true;
    makeClient();
    // There is no link at this moment, and a login is not kept for later, unlike a join, which
    // waits in the hub's queue.
    client->login("alice", "password1");
    server.refuse = false;
    // One second is the first reconnect delay, so there is a new link on which a kept login would
    // have shown.
    step(1);
    EXPECT_EQ(sentOf<msg::Login>().size(), 0u);
}

TEST_F(ScriptedClient, LogoutWhilePublishedForgetsTheRoomAndTheJoins) {
    online();
    client->createRoom("ABC234", true, "room", 1, 4);
    server.send(msg::RoomCreated{"ABC234"});
    client->joinRoom("XYZ789");
    step();
    server.send(msg::RoomJoined{"XYZ789", 5, "other"});
    step();
    // Reads away the room messages sent so far, so that only the logout's own traffic is compared
    // below.
    sent();
    client->logout();
    const auto out = sent();
    EXPECT_EQ(out, (std::vector<srv::Message>{msg::Logout{}})) << "no CloseRoom";
    EXPECT_EQ(client->state, ServerClient::kConnected);
    // An empty roomCode is what marks that no room is to be published; the request kept below does
    // not bring it back by itself.
    EXPECT_TRUE(client->roomCode.empty());
    EXPECT_TRUE(client->hub->rooms.empty());
    EXPECT_FALSE(client->hub->signedIn);
    EXPECT_EQ(client->sessionToken, srv::Token{});
    EXPECT_FALSE(client->profile.has_value());
    EXPECT_EQ(client->roomRequest.name, "room") << "the request itself is kept";
    // The late answer to the logout must not change a state that was already set when logging out.
    server.send(msg::Ok{5});
    step();
    EXPECT_EQ(client->state, ServerClient::kConnected);
}

// ---------------------------------------------------------------------------------------------------
// Room publication

TEST_F(ScriptedClient, UpdateRoomSendsOnlyChangesAndWaitsForThePublication) {
    online();
    client->createRoom("ABC234", false, "room", 1, 4);
    EXPECT_EQ(sentOf<msg::CreateRoom>(), (std::vector<msg::CreateRoom>{{"ABC234", false, "room", 1, 4}}));
    // Both calls fall into the time before RoomCreated. They only overwrite the stored counts, so
    // the one UpdateRoom sent afterwards carries the last ones, 3 and 4.
    client->updateRoom(2, 4, 0);
    client->updateRoom(3, 4, 0);
    EXPECT_TRUE(sentOf<msg::UpdateRoom>().empty()) << "nothing while the request is pending";
    server.send(msg::RoomCreated{"ABC234"});
    EXPECT_EQ(sentOf<msg::UpdateRoom>(), (std::vector<msg::UpdateRoom>{{3, 4, false}}));

    client->updateRoom(2, 4, 0);
    // Equal to what was last sent, so it adds no message.
    client->updateRoom(2, 4, 0);
    EXPECT_EQ(sentOf<msg::UpdateRoom>().size(), 1u);
    // The comparison is with the last counts sent, 2 and 4, so going back to 3 counts as a change.
    client->updateRoom(3, 4, 0);
    EXPECT_EQ(sentOf<msg::UpdateRoom>(), (std::vector<msg::UpdateRoom>{{3, 4, false}}));
    // The request follows the updates, so a later publication starts with the current number of
    // players.
    EXPECT_EQ(client->roomRequest.players, 3);
}

TEST_F(ScriptedClient, EmptyCodeTakesTheServersCodeForLaterPublications) {
    online();
    client->createRoom("", true, "mine", 1, 3);
    server.send(msg::RoomCreated{"QRS456"});
    step();
    EXPECT_EQ(client->roomCode, "QRS456");
    sent();
    // A further sign-in publishes the room again, now under the code the server drew and not with
    // the empty one first asked for.
    signIn();
    EXPECT_EQ(sentOf<msg::CreateRoom>(), (std::vector<msg::CreateRoom>{{"QRS456", true, "mine", 1, 3}}));
}

TEST_F(ScriptedClient, TakenCodeIsRetriedAfterFiveSecondsOnceSignedIn) {
    online();
    client->createRoom("ABC234", true, "room", 2, 4);
    sent();
    server.send(msg::Error{11, std::uint8_t(ServerError::RoomTaken)});
    step();
    EXPECT_FALSE(client->roomRequestPending);
    // The code is kept while the request is no longer pending: that pair means the room is still
    // wanted and waits for its retry.
    EXPECT_EQ(client->roomCode, "ABC234");
    // 4.75 + 0.25 reaches exactly 5 s, so these two steps test the moment just before the retry
    // and the retry itself.
    step(4.75f);
    EXPECT_TRUE(sentOf<msg::CreateRoom>().empty());
    step(0.25f);
    EXPECT_EQ(sentOf<msg::CreateRoom>(), (std::vector<msg::CreateRoom>{{"ABC234", true, "room", 2, 4}}));
    EXPECT_TRUE(client->roomRequestPending);

    // Refused again; the link drops before the retry: it waits for the sign-in, which republishes.
    server.send(msg::Error{11, std::uint8_t(ServerError::RoomTaken)});
    step();
    server.hangUp();
    // This step notices the drop and also passes the retry time, which therefore falls into the
    // offline phase.
    step(6);
    EXPECT_EQ(client->state, ServerClient::kOffline);
    step(1);
    welcome();
    step(10);
    EXPECT_TRUE(server.take<msg::CreateRoom>().empty()) << "not signed in: no retry";
    server.send(msg::Pong{});
    signIn();
    EXPECT_EQ(sentOf<msg::CreateRoom>().size(), 1u) << "the sign-in publishes once, the retry does not add one";
}

TEST_F(ScriptedClient, CloseRoomOrLogoutStopsTheRetry) {
    for (bool viaLogout : {false, true}) {
        SCOPED_TRACE(viaLogout ? "logout" : "closeRoom");
        makeClient();
        online();
        client->createRoom("ABC234", true, "room", 1, 4);
        server.send(msg::Error{11, std::uint8_t(ServerError::RoomTaken)});
        step();
        sent();
        if (viaLogout) {
            client->logout();
        } else {
            client->closeRoom();
        }
        // Zero means that no retry is planned. After the logout the missing sign-in would hold a
        // retry back anyway, so this check is what shows that it was cancelled.
        EXPECT_EQ(client->roomRetryAt, 0);
        step(10);
        EXPECT_TRUE(sentOf<msg::CreateRoom>().empty());
    }
}

TEST_F(ScriptedClient, OtherRefusalGivesThePublicationUp) {
    online();
    client->createRoom("ABC234", true, "room", 1, 4);
    // Only RoomTaken earns a retry; another code ends the publication.
    server.send(msg::Error{11, std::uint8_t(ServerError::NotAuthenticated)});
    step();
    EXPECT_TRUE(client->roomCode.empty());
    step(10);
    sent();
    // A sign-in publishes again whatever room is still wanted, so it would bring this one back if
    // its code had survived.
    signIn();
    EXPECT_TRUE(sentOf<msg::CreateRoom>().empty());
}

TEST_F(ScriptedClient, AnswerToAPublicationGivenUpOnlyQueuesItsEvent) {
    struct Case {
        const char* name;
        srv::Message answer;
    };
    const Case cases[] = {{"RoomCreated", msg::RoomCreated{"ABC234"}},
                          {"room_taken", msg::Error{11, std::uint8_t(ServerError::RoomTaken)}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeClient();
        online();
        client->createRoom("ABC234", true, "room", 1, 4);
        // Leaves an update waiting for the RoomCreated, so the late answer has something it could
        // wrongly release.
        client->updateRoom(2, 4, 0);
        client->logout();
        sent();
        // The answer belongs to a request that the logout gave up. It must not bring back the room
        // code, send the waiting update or plan a retry.
        server.send(c.answer);
        step();
        EXPECT_TRUE(client->roomCode.empty());
        EXPECT_FALSE(client->roomRequestPending);
        EXPECT_EQ(client->roomRetryAt, 0);
        EXPECT_EQ(client->takeEvents().size(), 1u);
        // Six seconds go past the retry delay of 5 s.
        step(6);
        EXPECT_TRUE(sent().empty()) << "no UpdateRoom, no retry";
    }
}

TEST_F(ScriptedClient, PublishedRoomComesBackAfterADropWithItsLastCounts) {
    online();
    client->createRoom("ABC234", false, "den", 1, 4);
    server.send(msg::RoomCreated{"ABC234"});
    step();
    client->updateRoom(3, 4, 1);
    sent();
    server.hangUp();
    step();
    step(1);
    welcome();
    EXPECT_EQ(sentOf<msg::ResumeSession>().size(), 1u);
    signIn();
    // The room was created with 1 player and last updated to 3; the new request uses the 3.
    EXPECT_EQ(sentOf<msg::CreateRoom>(), (std::vector<msg::CreateRoom>{{"ABC234", false, "den", 3, 4}}));
    server.send(msg::RoomCreated{"ABC234"});
    // CreateRoom has no field for the third value of updateRoom, here 1, so an UpdateRoom with
    // true must follow once the room is confirmed.
    EXPECT_EQ(sentOf<msg::UpdateRoom>(), (std::vector<msg::UpdateRoom>{{3, 4, true}}));
}

// ---------------------------------------------------------------------------------------------------
// Joins

TEST_F(ScriptedClient, JoinsWaitForTheSignInAndAreMatchedInOrder) {
    welcome();
    client->joinRoom("abc-234");  // kept in the form the server answers with
    client->joinRoom("XYZ789");
    EXPECT_TRUE(sentOf<msg::JoinRoom>().empty()) << "not signed in";
    // No value means undecided, which is different from a recorded failure.
    EXPECT_FALSE(client->roomJoinState("ABC234").has_value());
    signIn();
    EXPECT_EQ(codesOf(sentOf<msg::JoinRoom>()), (std::vector<std::string>{"ABC234", "XYZ789"}));
    // An Error carries a tag but no room code, so it is assigned to the oldest join awaiting an
    // answer, here ABC234.
    server.send(msg::Error{14, std::uint8_t(ServerError::RoomNotFound)});
    step();
    EXPECT_EQ(client->roomJoinState("ABC234"), (RoomJoin{false, 0, 12}));
    // The lookup normalises its argument as joinRoom does, so "abc 234" finds the same record.
    EXPECT_EQ(client->roomJoinState("abc 234"), (RoomJoin{false, 0, 12}));
    EXPECT_FALSE(client->roomJoinState("XYZ789").has_value()) << "the newer one still waits";
    server.send(msg::RoomJoined{"XYZ789", 31, "room"});
    step();
    EXPECT_EQ(client->roomJoinState("XYZ789"), (RoomJoin{true, 31, 18}));
    EXPECT_TRUE(client->joinsAwaitingAnswer.empty());

    // An answer never asked for still makes an entry; an Error with nothing awaiting only queues.
    server.send(msg::RoomJoined{"MNP222", 8, "x"});
    server.send(msg::Error{14, std::uint8_t(ServerError::RoomNotFound)});
    step();
    EXPECT_EQ(client->roomJoinState("MNP222"), (RoomJoin{true, 8, 18}));
    // Two refusals came and both were queued, whether or not a join was waiting for them.
    EXPECT_EQ(eventsOf<msg::Error>(client->takeEvents()).size(), 2u);
}

TEST_F(ScriptedClient, DropFailsPendingJoinsAndSignInJoinsTheJoinedAgain) {
    online();
    client->joinRoom("ABC234");
    client->joinRoom("XYZ789");
    step();
    server.send(msg::RoomJoined{"ABC234", 9, "a"});
    step();
    server.hangUp();
    step();
    // After the drop no answer can come for the pending join, so it is failed, with another reason
    // than a refusal's 12. The join already answered keeps its record.
    EXPECT_EQ(client->roomJoinState("XYZ789"), (RoomJoin{false, 0, 18}));
    EXPECT_EQ(client->roomJoinState("ABC234"), (RoomJoin{true, 9, 18}));
    step(1);
    welcome();
    sent();
    client->createRoom("QRS456", true, "r", 1, 4);  // sent now, before the sign-in
    sent();
    signIn();
    const auto out = sent();
    // XYZ789 is not asked for again, because its record says failed; only joined rooms are joined
    // anew after a sign-in.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<msg::CreateRoom>(out[0])) << "publication first, then the joins";
    EXPECT_EQ(std::get<msg::JoinRoom>(out[1]).code, "ABC234");
    EXPECT_EQ(client->roomJoinState("ABC234"), (RoomJoin{true, 9, 18})) << "kept until the new answer";
}

TEST_F(ScriptedClient, UnansweredJoinFailsAfterTenSecondsSoLaterErrorsMatchTheirOwn) {
    online();
    client->joinRoom("ABC234");
    EXPECT_EQ(sentOf<msg::JoinRoom>().size(), 1u);
    server.send(msg::Pong{});
    step(9.75f);
    EXPECT_FALSE(client->roomJoinState("ABC234").has_value());
    // 9.75 + 0.5 = 10.25 s since the join, which is past the limit of 10 s.
    step(0.5f);
    EXPECT_EQ(client->roomJoinState("ABC234"), (RoomJoin{false, 0, 18}));
    // The join must leave this queue too. Left in it, ABC234 would be the oldest entry and take
    // the Error meant for XYZ789 below.
    EXPECT_TRUE(client->joinsAwaitingAnswer.empty());

    client->joinRoom("XYZ789");
    step();
    server.send(msg::Error{14, std::uint8_t(ServerError::RoomNotFound)});
    step();
    EXPECT_EQ(client->roomJoinState("XYZ789"), (RoomJoin{false, 0, 12}));
    EXPECT_EQ(client->roomJoinState("ABC234"), (RoomJoin{false, 0, 18}));
}

// ---------------------------------------------------------------------------------------------------
// Pacing and bounds

TEST_F(ScriptedClient, SendingIsPacedBelowTheServersLimitAndNothingIsDropped) {
    online();
    step(10);  // a full bucket
    server.send(msg::Pong{});
    step();
    sent();
    for (int i = 0; i < 250; ++i) client->requestProfile("user" + std::to_string(i));
    // The full bucket lets 100 through; the other 150 stay queued in the client.
    auto first = sentOf<msg::GetProfile>();
    EXPECT_EQ(first.size(), 100u) << "a burst of 100";
    step(1);
    auto second = sentOf<msg::GetProfile>();
    EXPECT_EQ(second.size(), 25u) << "then 25 a second";
    first.insert(first.end(), second.begin(), second.end());
    // 100 + 25 + 5 * 25 = 250, so after these five seconds the queue is exactly empty.
    for (int i = 0; i < 5; ++i) {
        step(1);
        auto more = sentOf<msg::GetProfile>();
        EXPECT_EQ(more.size(), 25u);
        first.insert(first.end(), more.begin(), more.end());
    }
    ASSERT_EQ(first.size(), 250u);
    // The numbered names show that waiting requests neither overtake each other nor get lost.
    for (int i = 0; i < 250; ++i) EXPECT_EQ(first[std::size_t(i)].username, "user" + std::to_string(i));
}

TEST_F(ScriptedClient, QueuesAreBoundedTheOldestGoAndTheLossIsLogged) {
    // Welcomed but not signed in: signals and joins are held back, so the queues fill up instead
    // of draining.
    welcome();
    const auto channel = client->hub->openChannel(true);
    for (std::uint32_t i = 0; i < 1100; ++i) client->hub->queueSignal(channel, msg::Signal{5, false, i, 1, "c", "0"});
    // The same room each time: repeated joins are not merged in the queue, and the count beyond
    // the bound is 1030 - 1024 = 6.
    for (int i = 0; i < 1030; ++i) client->joinRoom("ABC234");
    EXPECT_EQ(client->hub->outgoingSignals.size(), 1024u);
    // Sessions are numbered from 0 and 1100 - 1024 = 76 had to go, so sessions 0 to 75 are gone
    // and 76 is the oldest left.
    EXPECT_EQ(client->hub->outgoingSignals.front().session, 76u);
    EXPECT_EQ(client->hub->joinQueue.size(), 1024u);
    step();
    bool signalsLine = false;
    bool joinsLine = false;
    for (const std::string& line : server.logLines) {
        // Only the number and the word after it are searched for, so the rest of the log line may
        // change freely.
        signalsLine = signalsLine || line.find("76 signaux") != std::string::npos;
        joinsLine = joinsLine || line.find("6 demandes") != std::string::npos;
    }
    EXPECT_TRUE(signalsLine && joinsLine) << "log lines count the losses";
    client->hub->closeChannel(channel);
}

TEST_F(ScriptedClient, SignalsWaitForTheSignInAndADropDiscardsThem) {
    welcome();
    const auto channel = client->hub->openChannel(false);
    client->hub->queueSignal(channel, msg::Signal{5, false, 1, 0, "answer sdp", "answer"});
    client->hub->queueSignal(channel, msg::Signal{5, false, 1, 1, "candidate", "0"});
    EXPECT_TRUE(sentOf<msg::Signal>().empty());
    signIn();
    const auto signals = sentOf<msg::Signal>();
    ASSERT_EQ(signals.size(), 2u);
    // The signal was queued with false and leaves with true: the hub sets the side from the
    // channel, opened here with false, and not from what the caller put in.
    EXPECT_EQ(signals[0], (msg::Signal{5, true, 1, 0, "answer sdp", "answer"})) << "a listening side sends 1";
    EXPECT_EQ(signals[1].payload, "candidate");

    // Queued while signed in but not yet sent, so the drop meets it in the queue.
    client->hub->queueSignal(channel, msg::Signal{5, false, 2, 1, "lost", "0"});
    server.hangUp();
    step();
    EXPECT_TRUE(client->hub->outgoingSignals.empty());
    step(1);
    welcome();
    signIn();
    // Unlike a published room or a joined one, a signal does not come back with the next sign-in.
    EXPECT_TRUE(sentOf<msg::Signal>().empty());
    client->hub->closeChannel(channel);
}

// ---------------------------------------------------------------------------------------------------
// TLS settings

TEST(ServerClientTls, ContextThatCannotBeMadeKeepsItsReasonAndNeverConnects) {
#ifdef _WIN32
    std::string bad = (std::filesystem::temp_directory_path() / "pelmora-ca-XXXXXX").string();
    // The Windows function needs the X characters at the end of the template, so the suffix is
    // added afterwards. The size it takes includes the terminating zero.
    ASSERT_EQ(_mktemp_s(bad.data(), bad.size() + 1), 0);
    bad += ".pem";
#else
    std::string bad = (std::filesystem::temp_directory_path() / "pelmora-ca-XXXXXX.pem").string();
    // The 4 is the length of ".pem", which follows the X characters. The call creates the file and
    // returns it open; only the name is needed, so the descriptor is closed.
    const int fd = ::mkstemps(bad.data(), 4);
    ASSERT_GE(fd, 0);
    ::close(fd);
#endif
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // client reads it.
    std::ofstream(bad) << "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n";
    std::vector<std::string> lines;
    ServerClient::Config config;
    config.host = "127.0.0.1";
    config.port = 1;
    config.tlsOptions.caFiles = {bad};
    // The callback refers to `lines`, which is declared before the client and so outlives it.
    config.log = [&](const std::string& line) { lines.push_back(line); };
    ServerClient client(std::move(config));
    // The file can go now: the outcome checked below is already settled when the client has been
    // made, before any update.
    std::filesystem::remove(bad);
    EXPECT_EQ(client.lastCloseReason, 4);
    EXPECT_EQ(client.state, ServerClient::kOffline);
    EXPECT_FALSE(client.tlsError.empty());
    // 200 seconds in steps of one are well past the longest reconnect delay, so the failure is
    // final and not a planned retry.
    for (int i = 0; i < 200; ++i) client.update(1);
    EXPECT_EQ(client.link, nullptr);
    EXPECT_EQ(client.lastCloseReason, 4);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(client.tlsError), std::string::npos);
}

TEST(ServerClientTls, TlsOffIsSaidInTheLog) {
    std::vector<std::string> lines;
    ServerClient::Config config;
    config.host = "127.0.0.1";
    config.port = 1;
    config.tls = false;
    config.log = [&](const std::string& line) { lines.push_back(line); };
    ServerClient client(std::move(config));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("en clair"), std::string::npos);
    EXPECT_EQ(client.tlsContext, nullptr);
    EXPECT_EQ(client.state, ServerClient::kConnecting);

    // `tls` is left at its default, which is on.
    ServerClient::Config secure;
    secure.host = "127.0.0.1";
    secure.port = 1;
    secure.log = [&](const std::string& line) { lines.push_back(line); };
    ServerClient withTls(std::move(secure));
    EXPECT_NE(withTls.tlsContext, nullptr);
    // Both clients write to the same vector, so a count still at 1 shows that the second one
    // logged nothing.
    EXPECT_EQ(lines.size(), 1u) << "no warning with TLS on";
}

}  // namespace
}  // namespace pelmora::net::testing
