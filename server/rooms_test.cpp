// Tests of the room table: codes, hosting and reclaim, capacity, listing, the relay rule and the
// end of memberships.
#include "server/rooms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace pelmora::server {
namespace {

namespace msg = net::srv::msg;
using net::srv::Message;

// Wraps the error in a Message, so that it compares directly with what the table returns. The tag
// names the refused request: 11 create, 12 update, 13 close, 14 join.
Message err(std::uint16_t tag, net::ServerError code) { return msg::Error{tag, static_cast<std::uint8_t>(code)}; }

msg::CreateRoom createMsg(std::string code, std::string name = "Table", bool listed = true, std::uint8_t players = 1,
                          std::uint8_t seats = 4) {
    return msg::CreateRoom{std::move(code), listed, std::move(name), players, seats};
}

class Rooms : public ::testing::Test {
protected:
    // A counter instead of real randomness: drawn codes are predictable and distinct.
    RoomTable table{8, 120.0, [this](std::uint8_t* data, std::size_t size) {
                        // The lambda reads the fixture's own counter, so a test can rewind the
                        // draws by setting next back to 0. The bytes run from 0 to 247 and then
                        // start over.
                        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(next++ % 248);
                    }};
    unsigned next = 0;
    // Client ids and account ids differ on purpose of the checks: hosting, joins and relaying go
    // by the id (101), while reclaim and membership go by the account (1). A table that mixed up
    // the two would fail below.
    RoomClient alice{101, 1, "Alice"};
    RoomClient bob{102, 2, "Bob"};
    RoomClient carol{103, 3, "Carol"};
};

TEST_F(Rooms, CreateNormalisesOrRefusesTheCode) {
    struct Case {
        const char* typed;
        const char* code;  // nullptr: refused with room_not_found
    };
    // Hyphens and spaces are dropped and letters raised before the check, so " x-7-y-8-z-9 "
    // leaves the six characters X7Y8Z9. Five or seven characters are refused, and so are I, L, O,
    // 0 and 1.
    const Case cases[] = {
        {"abcdef", "ABCDEF"},    {"ab-cd ef", "ABCDEF"}, {" x-7-y-8-z-9 ", "X7Y8Z9"}, {"ABCDE", nullptr},
        {"ABCDEFG", nullptr},    {"ABCDEI", nullptr},    {"ABCDEL", nullptr},         {"ABCDEO", nullptr},
        {"ABCDE0", nullptr},     {"ABCDE1", nullptr},
    };
    for (const Case& c : cases) {
        // Each case needs its own table: the first two both end as ABCDEF, and in a shared table
        // the second would merely re-create the room of the first.
        RoomTable fresh(8, 120.0, [](std::uint8_t* data, std::size_t size) { std::memset(data, 0, size); });
        Message reply = fresh.create(alice, createMsg(c.typed), 0);
        if (c.code)
            EXPECT_EQ(reply, Message(msg::RoomCreated{c.code})) << c.typed;
        else
            EXPECT_EQ(reply, err(11, net::ServerError::RoomNotFound)) << c.typed;
    }
}

TEST_F(Rooms, EmptyCodeDrawsAFreshOne) {
    next = 0;  // the first draw gives "ABCDEF"
    ASSERT_EQ(table.create(alice, createMsg("ABCDEF"), 0), Message(msg::RoomCreated{"ABCDEF"}));
    next = 0;  // so the drawn code collides once and is drawn again
    // The rewound counter offers Alice's ABCDEF again, and Bob must get neither her room nor a
    // refusal.
    Message reply = table.create(bob, createMsg(""), 0);
    ASSERT_TRUE(std::holds_alternative<msg::RoomCreated>(reply));
    const std::string code = std::get<msg::RoomCreated>(reply).code;
    // Only the difference, the length and the alphabet are checked, so the test does not depend on
    // how many bytes one draw consumes.
    EXPECT_NE(code, "ABCDEF");
    EXPECT_EQ(code.size(), 6u);
    EXPECT_EQ(code.find_first_not_of(net::kRoomCodeAlphabet), std::string::npos);
    EXPECT_EQ(table.hostedRoom(bob.id), code);
}

TEST_F(Rooms, RecreatingOwnRoomUpdatesItAndResetsStarted) {
    table.create(alice, createMsg("ABCDEF", "First", true, 1, 4), 0);
    EXPECT_EQ(table.update(alice.id, msg::UpdateRoom{3, 4, true}), std::nullopt);
    EXPECT_EQ(table.find("ABCDEF")->started, 1);
    // The host sends its own code again, in lower case. The room is rewritten in place, and its
    // name loses the control character and the outer spaces.
    EXPECT_EQ(table.create(alice, createMsg("abcdef", "  Second\x01  ", false, 2, 6), 5),
              Message(msg::RoomCreated{"ABCDEF"}));
    ASSERT_EQ(table.size(), 1u);
    const Room& room = *table.find("ABCDEF");
    EXPECT_EQ(room.name, "Second");
    EXPECT_EQ(room.listed, 0);
    EXPECT_EQ(room.players, 2);
    EXPECT_EQ(room.seats, 6);
    EXPECT_EQ(room.started, 0);
    // A name that cleans to nothing falls back to the display name.
    table.create(alice, createMsg("ABCDEF", " \x02 "), 5);
    EXPECT_EQ(table.find("ABCDEF")->name, "Alice");
}

TEST_F(Rooms, HostingAnotherCodeLeavesTheFirstHostless) {
    table.create(alice, createMsg("AAAAAA"), 0);
    // A client hosts one room at a time, so this create releases AAAAAA first and stamps it with
    // the time of this call, 7.
    table.create(alice, createMsg("BBBBBB"), 7);
    EXPECT_EQ(table.find("AAAAAA")->host, 0u);
    EXPECT_EQ(table.find("AAAAAA")->abandonedAt, 7.0);
    EXPECT_EQ(table.hostedRoom(alice.id), "BBBBBB");
    // To a joining client a hostless room looks the same as one that does not exist. It is also
    // left out of the list below, though it still holds its code.
    EXPECT_EQ(table.join(bob, msg::JoinRoom{"AAAAAA"}), err(14, net::ServerError::RoomNotFound));
    const auto list = std::get<msg::RoomList>(table.list());
    ASSERT_EQ(list.rooms.size(), 1u);
    EXPECT_EQ(list.rooms[0].code, "BBBBBB");
}

TEST_F(Rooms, ReclaimByTheOwnerOrAMemberOnlyAfterTheHostLeft) {
    // The same account on a new connection: account 1 again, but client id 201 instead of 101.
    RoomClient aliceAgain{201, alice.accountId, "Alice"};
    table.create(alice, createMsg("ABCDEF"), 0);
    ASSERT_TRUE(std::holds_alternative<msg::RoomJoined>(table.join(bob, msg::JoinRoom{"abc-def"})));
    // While the host is still connected, even the owner's account cannot take the room from
    // another connection.
    EXPECT_EQ(table.create(aliceAgain, createMsg("ABCDEF"), 1), err(11, net::ServerError::RoomTaken));

    table.disconnect(alice.id, 2);
    // Carol never joined, so the room is closed to her even without a host.
    EXPECT_EQ(table.create(carol, createMsg("ABCDEF"), 3), err(11, net::ServerError::RoomTaken));
    EXPECT_EQ(table.create(aliceAgain, createMsg("ABCDEF", "Back"), 3), Message(msg::RoomCreated{"ABCDEF"}));
    EXPECT_EQ(table.find("ABCDEF")->host, aliceAgain.id);

    // A member takes the game over when the host goes again.
    table.disconnect(aliceAgain.id, 4);
    EXPECT_EQ(table.create(bob, createMsg("ABCDEF"), 5), Message(msg::RoomCreated{"ABCDEF"}));
    const Room& room = *table.find("ABCDEF");
    // Ownership passes to whoever reclaims, but the members stay: account 1 is still among them
    // after Bob (2) takes over. The abandonment time returns to 0 along with the new host.
    EXPECT_EQ(room.owner, bob.accountId);
    EXPECT_EQ(room.members, (std::set<std::int64_t>{1, 2}));
    EXPECT_EQ(room.abandonedAt, 0.0);
}

TEST_F(Rooms, HostlessRoomsGoAfterTheDelay) {
    table.create(alice, createMsg("ABCDEF"), 0);
    table.releaseHostedRoom(alice.id, 100);
    table.dropAbandoned(700);  // exactly 600 s: kept
    ASSERT_NE(table.find("ABCDEF"), nullptr);
    // 700.5 - 100 is 600.5 s, past the limit. The comparison is strict, which is why 600 s kept
    // the room.
    table.dropAbandoned(700.5);
    EXPECT_EQ(table.find("ABCDEF"), nullptr);
    // The code is free for anyone now.
    EXPECT_EQ(table.create(carol, createMsg("ABCDEF"), 701), Message(msg::RoomCreated{"ABCDEF"}));
    // The new room inherits no members from the erased one, so account 1 has no claim to it.
    EXPECT_EQ(table.find("ABCDEF")->members, (std::set<std::int64_t>{3}));
}

TEST_F(Rooms, UpdateAndCloseNeedAHostedRoom) {
    EXPECT_EQ(table.update(alice.id, msg::UpdateRoom{1, 2, false}), err(12, net::ServerError::NotRoomHost));
    EXPECT_EQ(table.close(alice.id, 0), err(13, net::ServerError::NotRoomHost));
    table.create(alice, createMsg("ABCDEF"), 0);
    table.update(alice.id, msg::UpdateRoom{3, 5, true});
    EXPECT_EQ(std::get<msg::RoomList>(table.list()).rooms,
              (std::vector<net::srv::RoomListEntry>{{"ABCDEF", "Table", 3, 5, true}}));
    EXPECT_EQ(table.close(alice.id, 1), Message(msg::Ok{13}));
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.hostedRoom(alice.id), "");
    // Closing frees the code at once, even for a stranger, with no abandonment delay as after a
    // disconnect.
    EXPECT_EQ(table.create(carol, createMsg("ABCDEF"), 2), Message(msg::RoomCreated{"ABCDEF"}));
}

TEST_F(Rooms, ListTakesTheFirstHundredListedHostedRoomsInCodeOrder) {
    RoomTable big(300, 120.0, [](std::uint8_t* data, std::size_t size) { std::memset(data, 0, size); });
    std::vector<std::string> codes;
    // The last two characters are the two base-31 digits of i, which keeps the codes distinct: 40
    // gives alphabet indexes 1 and 9. Each room gets a client of its own below, since a client
    // that hosts again leaves its earlier room hostless and unlisted.
    for (int i = 0; i < 150; ++i) {
        std::string code = "BBBB";
        code += net::kRoomCodeAlphabet[i / 31];
        code += net::kRoomCodeAlphabet[i % 31];
        codes.push_back(code);
    }
    // Created in reverse so that the order of the answer comes from the codes.
    for (int i = 149; i >= 0; --i)
        big.create(RoomClient{static_cast<std::uint32_t>(i + 1), i + 1, "p"}, createMsg(codes[i]), 0);
    big.create(RoomClient{500, 500, "p"}, createMsg("AAAAAA", "hidden", false), 0);  // sorts first, unlisted
    const auto rooms = std::get<msg::RoomList>(big.list()).rooms;
    std::sort(codes.begin(), codes.end());  // byte order: the digits before the letters
    // 150 rooms qualify and kListLimit cuts them to 100. Had the hidden AAAAAA been counted before
    // filtering, it would have taken the first place.
    ASSERT_EQ(rooms.size(), 100u);
    for (std::size_t i = 0; i < rooms.size(); ++i) EXPECT_EQ(rooms[i].code, codes[i]);
}

TEST_F(Rooms, CapacityCountsHostlessRoomsButNotReclaims) {
    RoomTable small(2, 120.0, [](std::uint8_t* data, std::size_t size) { std::memset(data, 0, size); });
    small.create(alice, createMsg("AAAAAA"), 0);
    small.create(bob, createMsg("BBBBBB"), 0);
    small.disconnect(bob.id, 1);
    // Bob's hostless room still fills one of the two places, so a new code is refused.
    EXPECT_EQ(small.create(carol, createMsg("CCCCCC"), 2), err(11, net::ServerError::ServerFull));
    EXPECT_EQ(small.create(alice, createMsg("AAAAAA", "again"), 2), Message(msg::RoomCreated{"AAAAAA"}));
    RoomClient bobAgain{202, bob.accountId, "Bob"};
    // A reclaim adds no room and therefore succeeds in a full table.
    EXPECT_EQ(small.create(bobAgain, createMsg("BBBBBB"), 2), Message(msg::RoomCreated{"BBBBBB"}));
    // Refused for a new code, the host has already given up its room.
    EXPECT_EQ(small.create(alice, createMsg("CCCCCC"), 3), err(11, net::ServerError::ServerFull));
    // The release comes before the capacity check, and both records of the hosting must go: the
    // host in the room and the client's entry in the table.
    EXPECT_EQ(small.find("AAAAAA")->host, 0u);
    EXPECT_EQ(small.hostedRoom(alice.id), "");
}

TEST_F(Rooms, SignalsOnlyBetweenAHostAndItsJoinedClients) {
    table.create(alice, createMsg("ABCDEF"), 0);
    // Hosting alone opens no link; Bob has to join first.
    EXPECT_FALSE(table.mayRelay(bob.id, alice.id));
    table.join(bob, msg::JoinRoom{"ABCDEF"});
    table.join(carol, msg::JoinRoom{"ABCDEF"});
    EXPECT_TRUE(table.mayRelay(bob.id, alice.id));
    EXPECT_TRUE(table.mayRelay(alice.id, bob.id));
    EXPECT_FALSE(table.mayRelay(bob.id, carol.id));  // two players of one room
    EXPECT_FALSE(table.mayRelay(alice.id, alice.id));
    // A host may join its own room; that opens no link to itself.
    table.join(alice, msg::JoinRoom{"ABCDEF"});
    EXPECT_FALSE(table.mayRelay(alice.id, alice.id));
    // Hostless: no signals to or from the old host.
    table.releaseHostedRoom(alice.id, 1);
    // The relay rule needs a current host on one side, so Bob's earlier join no longer counts in
    // either direction.
    EXPECT_FALSE(table.mayRelay(bob.id, alice.id));
    EXPECT_FALSE(table.mayRelay(alice.id, bob.id));
}

TEST_F(Rooms, MembershipEndsWithTheRoomOrTheClient) {
    table.create(alice, createMsg("ABCDEF"), 0);
    table.join(bob, msg::JoinRoom{"ABCDEF"});
    ASSERT_EQ(table.joinedRooms(bob.id), (std::set<std::string>{"ABCDEF"}));
    table.close(alice.id, 1);
    EXPECT_TRUE(table.joinedRooms(bob.id).empty());
    // Carol publishes a new room under the old code: Bob never joined it.
    table.create(carol, createMsg("ABCDEF"), 2);
    // Links belong to the room itself and not to its code. If they were kept by code, Bob could
    // signal Carol here without having joined.
    EXPECT_FALSE(table.mayRelay(bob.id, carol.id));
    EXPECT_FALSE(table.mayRelay(carol.id, bob.id));

    // The same after the maintenance drop of a hostless room.
    table.join(bob, msg::JoinRoom{"ABCDEF"});
    table.disconnect(carol.id, 3);
    // The room has been hostless for 700 - 3 = 697 s, over the 600 allowed, so it is erased
    // together with Bob's link.
    table.dropAbandoned(700);
    table.create(alice, createMsg("ABCDEF"), 701);
    EXPECT_FALSE(table.mayRelay(bob.id, alice.id));

    // A client that signs out or disconnects leaves its rooms; a later client may get its id.
    table.join(bob, msg::JoinRoom{"ABCDEF"});
    // Shows that the link exists, so that the refusal after signOut can only come from the
    // sign-out.
    ASSERT_TRUE(table.mayRelay(bob.id, alice.id));
    table.signOut(bob.id, 702);
    EXPECT_FALSE(table.mayRelay(bob.id, alice.id));
    table.join(bob, msg::JoinRoom{"ABCDEF"});
    table.disconnect(bob.id, 703);
    EXPECT_FALSE(table.mayRelay(bob.id, alice.id));
    EXPECT_EQ(RoomTable::Membership::Member, table.membership("ABCDEF", bob.accountId, 703));  // the account stays a member
}

TEST_F(Rooms, MembersOfAnErasedRoomAreKnownForTheResultTimeOut) {
    using Membership = RoomTable::Membership;
    table.create(alice, createMsg("ABCDEF"), 0);
    table.join(bob, msg::JoinRoom{"ABCDEF"});
    // Stranger needs a room that the table knows. For a code it does not know the answer is
    // UnknownRoom, even for an account that is a member elsewhere.
    EXPECT_EQ(Membership::Stranger, table.membership("ABCDEF", carol.accountId, 0));
    EXPECT_EQ(Membership::UnknownRoom, table.membership("BBBBBB", bob.accountId, 0));
    table.close(alice.id, 10);
    // 130 - 10 is exactly the 120 s of member memory and still counts; half a second later it does
    // not.
    EXPECT_EQ(Membership::Member, table.membership("ABCDEF", bob.accountId, 130));
    EXPECT_EQ(Membership::Member, table.membership("ABCDEF", alice.accountId, 130));
    EXPECT_EQ(Membership::UnknownRoom, table.membership("ABCDEF", bob.accountId, 130.5));  // forgotten
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    // Time 11 is only 1 s after the close, well within the memory, and membership is const, so the
    // question at 130.5 removed nothing. UnknownRoom here shows that clear also drops the members
    // of erased rooms.
    EXPECT_EQ(Membership::UnknownRoom, table.membership("ABCDEF", bob.accountId, 11));
}

}  // namespace
}  // namespace pelmora::server
