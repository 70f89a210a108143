// Tests of the client-server codec against byte strings written from the wire layout, the field limits,
// the refusal rules, the error identifiers and the account rules.
#include "net/server_protocol.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace srv = pelmora::net::srv;
namespace msg = pelmora::net::srv::msg;
using pelmora::net::ServerError;
using srv::Message;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes from a hand-written layout: pairs of hex digits in wire order and 'quoted' ASCII runs;
// anything else (spaces, '|') only separates fields for the reader.
Bytes wire(std::string_view layout) {
    // The last return takes the character to be 'A' to 'F' without testing it, so the caller has
    // to pass hex digits only.
    auto nibble = [](char c) -> std::uint8_t {
        if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
        return static_cast<std::uint8_t>(c - 'A' + 10);
    };
    auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    Bytes out;
    // The step has no fixed size, so each branch moves i itself: past a closing quote, by two for
    // a hex pair, by one for a separator. For example "0900 05000000 'abcd'" becomes 09 00 05 00
    // 00 00 61 62 63 64.
    for (std::size_t i = 0; i < layout.size();) {
        char c = layout[i];
        // Quotes are looked at before hex digits, because the letters a to f inside a name such as
        // 'bob' must go out as ASCII and not as half bytes. A quoted run needs its closing quote.
        if (c == '\'') {
            std::size_t end = layout.find('\'', i + 1);
            for (std::size_t j = i + 1; j < end; ++j) out.push_back(static_cast<std::uint8_t>(layout[j]));
            i = end + 1;
        } else if (isHex(c)) {
            // Only the first digit has been tested, so the two digits of a byte have to stand next
            // to each other in the layout. The first digit is the high half: "5" and "7" give 5 <<
            // 4 | 7 = 0x57.
            out.push_back(static_cast<std::uint8_t>(nibble(c) << 4 | nibble(layout[i + 1])));
            i += 2;
        } else {
            ++i;
        }
    }
    return out;
}

std::string text(std::size_t length, char fill = 'x') { return std::string(length, fill); }

// Bytes 00 to 1f in rising order, so a token that is reversed, shifted or cut on its way through
// the codec no longer compares equal. A token filled with one value would hide the first two.
srv::Token sequentialToken() {
    srv::Token token{};
    for (std::size_t i = 0; i < token.size(); ++i) token[i] = static_cast<std::uint8_t>(i);
    return token;
}

// Serves the trace labels of failing tests only. The position in the table is the tag, so a new
// message kind needs its name at the same index as its place in Message; a tag past the table
// gives "?" and does not read out of bounds.
const char* messageName(std::size_t tag) {
    static const char* const names[] = {
        "Hello",     "Register",      "Login",      "ResumeSession", "GuestLogin",  "Logout",
        "UpgradeGuest", "ChangePassword", "UpdateProfile", "GetProfile", "GetLeaderboard", "CreateRoom",
        "UpdateRoom", "CloseRoom",    "JoinRoom",   "ListRooms",     "Signal",      "SubmitResult",
        "Ping",      "Welcome",       "Error",      "Ok",            "SignedIn",    "Profile",
        "Leaderboard", "RoomCreated", "RoomJoined", "RoomList",      "ResultRecorded", "Pong",
    };
    return tag < std::size(names) ? names[tag] : "?";
}

// Has to agree value by value with kGoldenProfileWire below; a change to one needs the same change
// to the other. For example rating 1012 is 0x03f4 and travels as f4030000, and the time 1700000000
// is 0x6553f100 and travels as 00f1536500000000. Neighbouring numbers differ, so two that are
// swapped in the codec show up.
srv::AccountProfile goldenProfile() {
    srv::AccountProfile p;
    p.username = "dave";
    p.displayName = "Dave";
    p.color = 2;
    p.avatar = 9;
    p.guest = false;
    p.games = 10;
    p.wins = 4;
    p.victoryPoints = 85;
    p.rating = 1012;
    p.streak = 1;
    p.bestStreak = 3;
    p.longestRoads = 2;
    p.largestArmies = 1;
    p.achievements = {{"first_win", 1700000000}};
    p.recentGames = {{1700000500, 4, 10, true}};
    return p;
}

// The profile above as it travels: 91 bytes, guest at offset 18, the recent game's winner at offset 90.
constexpr std::string_view kGoldenProfileWire =
    "04000000 'dave' | 04000000 'Dave' | 02 | 09 | 00 |"
    " 0a000000 04000000 55000000 f4030000 01000000 03000000 02000000 01000000 |"
    " 01000000 | 09000000 'first_win' 00f1536500000000 |"
    " 01000000 | f4f2536500000000 04 0a 01";

// The offsets count from the start of the payload, including the two tag bytes. They are kept by
// hand, so whoever lengthens a text or list in a golden message has to move the offsets that
// follow it.
struct Golden {
    Message message;
    Bytes bytes;
    std::vector<std::size_t> boolOffsets;  // offsets of the bool bytes in `bytes`
};

// One message of every kind, with the bytes written by hand from the layout of each body.
std::vector<Golden> goldens() {
    // The order is that of the tags, since the tests use the index in this list as the expected
    // tag. Numbers are little-endian, a text is a four-byte length followed by its bytes, and a
    // list is a four-byte count followed by its elements.
    std::vector<Golden> all;
    // 'PMSV' has no field in msg::Hello: the encoder adds it between the tag and the protocol
    // version, and the decoder demands it.
    all.push_back({msg::Hello{1, 4, "1.22.33"}, wire("0000 'PMSV' 0100 04000000 07000000 '1.22.33'"), {}});
    all.push_back({msg::Register{"alice", "password1", "Alice", "inv"},
                   wire("0100 05000000 'alice' 09000000 'password1' 05000000 'Alice' 03000000 'inv'"), {}});
    all.push_back({msg::Login{"bob", "secret12"}, wire("0200 03000000 'bob' 08000000 'secret12'"), {}});
    all.push_back({msg::ResumeSession{sequentialToken()},
                   wire("0300 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"), {}});
    all.push_back({msg::GuestLogin{"Guest"}, wire("0400 05000000 'Guest'"), {}});
    all.push_back({msg::Logout{}, wire("0500"), {}});
    // The empty last text still takes its four length bytes; nothing is left out of a body because
    // it is empty.
    all.push_back({msg::UpgradeGuest{"carol", "hunter22", ""},
                   wire("0600 05000000 'carol' 08000000 'hunter22' 00000000"), {}});
    all.push_back({msg::ChangePassword{"oldpass1", "newpass2"},
                   wire("0700 08000000 'oldpass1' 08000000 'newpass2'"), {}});
    all.push_back({msg::UpdateProfile{"Dee", 3, 11}, wire("0800 03000000 'Dee' 03 0b"), {}});
    all.push_back({msg::GetProfile{"alice"}, wire("0900 05000000 'alice'"), {}});
    all.push_back({msg::GetLeaderboard{}, wire("0a00"), {}});
    // The bool sits at 12: two bytes of tag, four of length and six of 'ABC234' come before it.
    all.push_back({msg::CreateRoom{"ABC234", false, "Fun", 2, 6},
                   wire("0b00 06000000 'ABC234' | 00 | 03000000 'Fun' | 02 06"), {12}});
    all.push_back({msg::UpdateRoom{3, 4, true}, wire("0c00 03 04 01"), {4}});
    all.push_back({msg::CloseRoom{}, wire("0d00"), {}});
    all.push_back({msg::JoinRoom{"XYZ789"}, wire("0e00 06000000 'XYZ789'"), {}});
    all.push_back({msg::ListRooms{}, wire("0f00"), {}});
    // Each byte of the two 32-bit numbers is different, so a wrong byte order cannot pass:
    // 0x01020304 has to come out as 04 03 02 01.
    all.push_back({msg::Signal{0x01020304, true, 0x0a0b0c0d, 1, "candidate:1", "0"},
                   wire("1000 04030201 | 01 | 0d0c0b0a | 01 | 0b000000 'candidate:1' | 01000000 '0'"), {6}});
    // The head of the message ends at offset 28: tag 2, code 10, 64-bit number 8, one byte, 32-bit
    // number 4, count 4. The first player starts at 29 and takes 12 bytes, 29 to 40, with bools at
    // its first byte and its last three. The second starts at 41 and is two bytes longer through
    // its name, which puts its last three bools at 52 to 54.
    all.push_back({msg::SubmitResult{"ABC234", 0x1122334455667788ull, 1, 42,
                                     {{true, "Ann", 10, true, true, false}, {false, "Bot 2", 7, false, false, true}}},
                   wire("1100 06000000 'ABC234' | 8877665544332211 | 01 | 2a000000 | 02000000 |"
                        " 01 03000000 'Ann' 0a 01 01 00 |"
                        " 00 05000000 'Bot 2' 07 00 00 01"),
                   {29, 38, 39, 40, 41, 52, 53, 54}});
    all.push_back({msg::Ping{0xdeadbeef}, wire("1200 efbeadde"), {}});
    all.push_back({msg::Welcome{"1.0", 7, {"stun:a"}, "hi", true, false},
                   wire("1300 03000000 '1.0' | 07000000 | 01000000 06000000 'stun:a' | 02000000 'hi' | 01 00"),
                   {33, 34}});
    all.push_back({msg::Error{11, 13}, wire("1400 0b00 0d"), {}});
    all.push_back({msg::Ok{5}, wire("1500 0500"), {}});
    Bytes signedIn = wire("1600");
    Bytes profile = wire(kGoldenProfileWire);
    signedIn.insert(signedIn.end(), profile.begin(), profile.end());
    // The token has a fixed size and so travels as 32 bare bytes with no length in front. It comes
    // after the profile, which leaves the offsets inside the profile untouched.
    signedIn.insert(signedIn.end(), 32, 0xa5);
    srv::Token a5{};
    a5.fill(0xa5);
    // The profile starts behind the two tag bytes, so its guest byte moves from 18 to 20 and the
    // winner byte from 90 to 92. The same holds for msg::Profile below.
    all.push_back({msg::SignedIn{goldenProfile(), a5}, signedIn, {20, 92}});
    Bytes profileMessage = wire("1700");
    profileMessage.insert(profileMessage.end(), profile.begin(), profile.end());
    all.push_back({msg::Profile{goldenProfile()}, profileMessage, {20, 92}});
    all.push_back({msg::Leaderboard{{{"eve", "Eve", 7, 2, 1234, 20, 11}}},
                   wire("1800 01000000 | 03000000 'eve' 03000000 'Eve' | 07 02 | d2040000 14000000 0b000000"), {}});
    all.push_back({msg::RoomCreated{"QWE987"}, wire("1900 06000000 'QWE987'"), {}});
    all.push_back({msg::RoomJoined{"QWE987", 0x0102, "Den"}, wire("1a00 06000000 'QWE987' 02010000 03000000 'Den'"),
                   {}});
    all.push_back({msg::RoomList{{{"ABC234", "Room", 2, 4, true}}},
                   wire("1b00 01000000 | 06000000 'ABC234' 04000000 'Room' 02 04 01"), {26}});
    all.push_back({msg::ResultRecorded{1, {"first_win", "road_builder"}},
                   wire("1c00 01 | 02000000 09000000 'first_win' 0c000000 'road_builder'"), {}});
    all.push_back({msg::Pong{0xdeadbeef}, wire("1d00 efbeadde"), {}});
    return all;
}

// Its numbers also sit at the top of their types, so a codec that narrows a field loses bits and
// fails the round trip. The username limit here is 36 bytes, as in GetProfile, and not the 20 of
// Register and Login.
srv::AccountProfile maxProfile() {
    srv::AccountProfile p;
    p.username = text(36);
    p.displayName = text(48);
    p.color = 255;
    p.avatar = 255;
    p.guest = true;
    p.games = p.wins = p.victoryPoints = p.rating = p.streak = p.bestStreak = p.longestRoads = p.largestArmies =
        std::numeric_limits<std::uint32_t>::max();
    p.achievements.assign(200, {text(32), std::numeric_limits<std::uint64_t>::max()});
    p.recentGames.assign(200, {std::numeric_limits<std::uint64_t>::max(), 255, 255, true});
    return p;
}

// Every message with each text and list at exactly its maximum; indexed by tag.
std::vector<Message> maxMessages() {
    // Number fields get the largest value their type holds, except where the decoder accepts less:
    // the code of Error stops at 18 and the outcome of ResultRecorded at 2. Higher values there
    // would make the round trip at the maxima fail for a reason other than length.
    constexpr auto u32max = std::numeric_limits<std::uint32_t>::max();
    srv::Token token;
    token.fill(0xff);
    return {
        msg::Hello{0xffff, u32max, text(32)},
        msg::Register{text(20), text(128), text(48), text(64)},
        msg::Login{text(20), text(128)},
        msg::ResumeSession{token},
        msg::GuestLogin{text(48)},
        msg::Logout{},
        msg::UpgradeGuest{text(20), text(128), text(64)},
        msg::ChangePassword{text(128), text(128)},
        msg::UpdateProfile{text(48), 255, 255},
        msg::GetProfile{text(36)},
        msg::GetLeaderboard{},
        msg::CreateRoom{text(16), true, text(48), 255, 255},
        msg::UpdateRoom{255, 255, true},
        msg::CloseRoom{},
        msg::JoinRoom{text(16)},
        msg::ListRooms{},
        msg::Signal{u32max, true, u32max, 255, text(16384), text(32)},
        msg::SubmitResult{text(16), std::numeric_limits<std::uint64_t>::max(), 255, u32max,
                          std::vector<srv::ResultPlayer>(8, {true, text(48), 255, true, true, true})},
        msg::Ping{u32max},
        msg::Welcome{text(32), u32max, std::vector<std::string>(16, text(256)), text(512), true, true},
        msg::Error{0xffff, 18},
        msg::Ok{0xffff},
        msg::SignedIn{maxProfile(), token},
        msg::Profile{maxProfile()},
        msg::Leaderboard{std::vector<srv::LeaderboardEntry>(200, {text(20), text(48), 255, 255, u32max, u32max, u32max})},
        msg::RoomCreated{text(16)},
        msg::RoomJoined{text(16), u32max, text(48)},
        msg::RoomList{std::vector<srv::RoomListEntry>(200, {text(16), text(48), 255, 255, true})},
        msg::ResultRecorded{2, std::vector<std::string>(32, text(32))},
        msg::Pong{u32max},
    };
}

// Finds the maximal message of a type through the variant index of a default-built one, which
// works because maxMessages is in tag order. The list is built anew on each call and the result is
// a copy, so the caller may change it freely.
template <class M>
M maxOf() {
    return std::get<M>(maxMessages()[Message(M{}).index()]);
}

// The field text only labels a failure. The message itself says, through its index, which maximal
// message it has to be compared with.
struct OverLimit {
    const char* field;
    Message message;
};

// M has to be named by the caller, because it cannot be deduced from a generic lambda passed as a
// std::function. Starting from the maximal message means the grown field is the only one beyond
// its limit, so a refusal can be put down to that field.
template <class M>
OverLimit over(const char* field, const std::function<void(M&)>& grow) {
    M m = maxOf<M>();
    grow(m);
    return {field, Message(std::move(m))};
}

// One case per text and list: the maximal message with that one field a byte or an element longer.
std::vector<OverLimit> overLimits() {
    using std::string;
    // Element limits are tried at different places: the last player (7 of 0 to 7), the last ICE
    // server (15), the last achievement (199), a room in the middle (100) and the first
    // leaderboard entry. A decoder that checked only the first element of a list would be caught.
    // A new text or list field needs a case here as well as its maximum in maxMessages.
    return {
        over<msg::Hello>("Hello.clientVersion", [](auto& m) { m.clientVersion += 'x'; }),
        over<msg::Register>("Register.username", [](auto& m) { m.username += 'x'; }),
        over<msg::Register>("Register.password", [](auto& m) { m.password += 'x'; }),
        over<msg::Register>("Register.displayName", [](auto& m) { m.displayName += 'x'; }),
        over<msg::Register>("Register.inviteCode", [](auto& m) { m.inviteCode += 'x'; }),
        over<msg::Login>("Login.username", [](auto& m) { m.username += 'x'; }),
        over<msg::Login>("Login.password", [](auto& m) { m.password += 'x'; }),
        over<msg::GuestLogin>("GuestLogin.displayName", [](auto& m) { m.displayName += 'x'; }),
        over<msg::UpgradeGuest>("UpgradeGuest.username", [](auto& m) { m.username += 'x'; }),
        over<msg::UpgradeGuest>("UpgradeGuest.password", [](auto& m) { m.password += 'x'; }),
        over<msg::UpgradeGuest>("UpgradeGuest.inviteCode", [](auto& m) { m.inviteCode += 'x'; }),
        over<msg::ChangePassword>("ChangePassword.currentPassword", [](auto& m) { m.currentPassword += 'x'; }),
        over<msg::ChangePassword>("ChangePassword.newPassword", [](auto& m) { m.newPassword += 'x'; }),
        over<msg::UpdateProfile>("UpdateProfile.displayName", [](auto& m) { m.displayName += 'x'; }),
        over<msg::GetProfile>("GetProfile.username", [](auto& m) { m.username += 'x'; }),
        over<msg::CreateRoom>("CreateRoom.code", [](auto& m) { m.code += 'x'; }),
        over<msg::CreateRoom>("CreateRoom.name", [](auto& m) { m.name += 'x'; }),
        over<msg::JoinRoom>("JoinRoom.code", [](auto& m) { m.code += 'x'; }),
        over<msg::Signal>("Signal.payload", [](auto& m) { m.payload += 'x'; }),
        over<msg::Signal>("Signal.detail", [](auto& m) { m.detail += 'x'; }),
        over<msg::SubmitResult>("SubmitResult.roomCode", [](auto& m) { m.roomCode += 'x'; }),
        over<msg::SubmitResult>("SubmitResult.players", [](auto& m) { m.players.push_back(m.players[0]); }),
        over<msg::SubmitResult>("ResultPlayer.name", [](auto& m) { m.players[7].name += 'x'; }),
        over<msg::Welcome>("Welcome.serverVersion", [](auto& m) { m.serverVersion += 'x'; }),
        over<msg::Welcome>("Welcome.iceServers", [](auto& m) { m.iceServers.push_back(text(256)); }),
        over<msg::Welcome>("Welcome.iceServers[]", [](auto& m) { m.iceServers[15] += 'x'; }),
        over<msg::Welcome>("Welcome.motd", [](auto& m) { m.motd += 'x'; }),
        over<msg::SignedIn>("AccountProfile.username", [](auto& m) { m.profile.username += 'x'; }),
        over<msg::SignedIn>("AccountProfile.displayName", [](auto& m) { m.profile.displayName += 'x'; }),
        over<msg::SignedIn>("AccountProfile.achievements",
                            [](auto& m) { m.profile.achievements.push_back(m.profile.achievements[0]); }),
        over<msg::SignedIn>("AchievementEntry.id", [](auto& m) { m.profile.achievements[199].id += 'x'; }),
        over<msg::SignedIn>("AccountProfile.recentGames",
                            [](auto& m) { m.profile.recentGames.push_back(m.profile.recentGames[0]); }),
        over<msg::Profile>("Profile.achievements",
                           [](auto& m) { m.profile.achievements.push_back(m.profile.achievements[0]); }),
        over<msg::Profile>("Profile.recentGames",
                           [](auto& m) { m.profile.recentGames.push_back(m.profile.recentGames[0]); }),
        over<msg::Leaderboard>("Leaderboard.entries", [](auto& m) { m.entries.push_back(m.entries[0]); }),
        over<msg::Leaderboard>("LeaderboardEntry.username", [](auto& m) { m.entries[0].username += 'x'; }),
        over<msg::Leaderboard>("LeaderboardEntry.displayName", [](auto& m) { m.entries[0].displayName += 'x'; }),
        over<msg::RoomCreated>("RoomCreated.code", [](auto& m) { m.code += 'x'; }),
        over<msg::RoomJoined>("RoomJoined.code", [](auto& m) { m.code += 'x'; }),
        over<msg::RoomJoined>("RoomJoined.name", [](auto& m) { m.name += 'x'; }),
        over<msg::RoomList>("RoomList.rooms", [](auto& m) { m.rooms.push_back(m.rooms[0]); }),
        over<msg::RoomList>("RoomListEntry.code", [](auto& m) { m.rooms[100].code += 'x'; }),
        over<msg::RoomList>("RoomListEntry.name", [](auto& m) { m.rooms[100].name += 'x'; }),
        over<msg::ResultRecorded>("ResultRecorded.achievements",
                                  [](auto& m) { m.achievements.push_back(text(32)); }),
        over<msg::ResultRecorded>("ResultRecorded.achievements[]", [](auto& m) { m.achievements[0] += 'x'; }),
    };
}

bool decodes(const Bytes& bytes) { return srv::decode(bytes).has_value(); }

}  // namespace

TEST(ServerProtocolGolden, EveryMessageKindMatchesItsHandWrittenBytes) {
    auto all = goldens();
    // Ties the hand-written list to the number of kinds in the codec, so a new message kind
    // without golden bytes fails here and does not go untested.
    ASSERT_EQ(all.size(), srv::kMessageCount);
    for (std::size_t tag = 0; tag < all.size(); ++tag) {
        SCOPED_TRACE(messageName(tag));
        const Golden& g = all[tag];
        ASSERT_EQ(g.message.index(), tag);
        // Both directions are held against the written bytes. A round trip alone would also pass
        // if encoder and decoder shared the same mistake, such as a swapped pair of fields.
        EXPECT_EQ(srv::encode(g.message), g.bytes);
        auto decoded = srv::decode(g.bytes);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_TRUE(*decoded == g.message);
    }
}

TEST(ServerProtocolGolden, ClientHelloIsTwentyThreeBytes) {
    // Spelled out byte by byte, without the wire helper, so that an error in the helper cannot
    // hide an error in the greeting. The 23 bytes are tag 2, magic 4, protocol version 2, revision
    // 4, text length 4 and text 7.
    const Bytes hello = {0x00, 0x00, 'P', 'M', 'S', 'V', 0x01, 0x00, 0x04, 0x00, 0x00, 0x00,
                         0x07, 0x00, 0x00, 0x00, '1', '.', '2', '2', '.', '3', '3'};
    ASSERT_EQ(hello.size(), 23u);
    // The protocol version is left at its default on purpose: the expected 01 00 also pins that
    // default.
    msg::Hello client;
    client.revision = 4;
    client.clientVersion = "1.22.33";
    EXPECT_EQ(srv::encode(client), hello);
    auto decoded = srv::decode(hello);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::get<msg::Hello>(*decoded).protocolVersion, 1);
}

TEST(ServerProtocolGolden, DefaultsOfCreateRoomAndWelcomeGoOnTheWire) {
    // listed true, one player, four seats; registration open, no invitation needed.
    EXPECT_EQ(srv::encode(msg::CreateRoom{}), wire("0b00 00000000 01 00000000 01 04"));
    // The four zero words are the empty version text, the number, the empty server list and the
    // empty greeting text; the last two bytes are the bools.
    EXPECT_EQ(srv::encode(msg::Welcome{}), wire("1300 00000000 00000000 00000000 00000000 01 00"));
}

// The tags and the sign-in rule by tag as the wire layout numbers them: 0 Hello, 1-4 only before a
// sign-in, 5-17 only after one, 18 Ping and the server's 19-29 from anyone.
TEST(ServerProtocolTags, TagsAndAdmissionFollowTheWireNumbers) {
    // These fail the build, not the run, when an alternative is inserted or moved inside Message.
    // Since the tag is the position in the variant, such a move would renumber each message behind
    // it.
    static_assert(srv::tagOf<msg::Hello> == 0 && srv::tagOf<msg::Register> == 1 && srv::tagOf<msg::Logout> == 5);
    static_assert(srv::tagOf<msg::CreateRoom> == 11 && srv::tagOf<msg::SubmitResult> == 17);
    static_assert(srv::tagOf<msg::Ping> == 18 && srv::tagOf<msg::Welcome> == 19 && srv::tagOf<msg::Pong> == 29);
    for (std::size_t tag = 0; tag < srv::kMessageCount; ++tag) {
        SCOPED_TRACE(tag);
        const srv::Admission expected = tag >= 1 && tag <= 4    ? srv::Admission::SignedOut
                                        : tag >= 5 && tag <= 17 ? srv::Admission::SignedIn
                                                                : srv::Admission::Anyone;
        // Build any message of the tag and read its rule through the type.
        Message message = [&] {
            // The tag is known only at run time while emplace needs an index fixed at compile
            // time, so the fold tries each index and acts on the one that matches. For tag 11 only
            // I == 11 builds a body, a default CreateRoom. The ", 0" gives both arms of the
            // conditional the type int.
            Message result;
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                ((I == tag ? (result.emplace<I>(), 0) : 0), ...);
            }(std::make_index_sequence<srv::kMessageCount>{});
            return result;
        }();
        ASSERT_EQ(message.index(), tag);
        // tagOf and admissionOf are keyed by type, so visiting is what turns the run-time tag back
        // into a type they can be asked about.
        std::visit([&](auto& body) {
            using T = std::decay_t<decltype(body)>;
            EXPECT_EQ(srv::tagOf<T>, tag);
            EXPECT_EQ(srv::admissionOf<T>, expected);
        }, message);
    }
}

TEST(ServerProtocolGolden, EmptyMessagesAreTheirTagAlone) {
    struct Case {
        Message message;
        Bytes bytes;
    };
    const Case cases[] = {
        {msg::Logout{}, {0x05, 0x00}},
        {msg::GetLeaderboard{}, {0x0a, 0x00}},
        {msg::CloseRoom{}, {0x0d, 0x00}},
        {msg::ListRooms{}, {0x0f, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(messageName(c.message.index()));
        EXPECT_EQ(srv::encode(c.message), c.bytes);
        auto decoded = srv::decode(c.bytes);
        ASSERT_TRUE(decoded);
        // With no fields in the body, the index is the whole content, so comparing it is enough.
        EXPECT_EQ(decoded->index(), c.message.index());
        // Even one zero byte behind the tag is refused: an empty body means the payload ends
        // there.
        Bytes longer = c.bytes;
        longer.push_back(0x00);
        EXPECT_FALSE(decodes(longer));
    }
}

TEST(ServerProtocolDecode, EveryTruncationAndEveryTrailingByteFails) {
    for (const Golden& g : goldens()) {
        SCOPED_TRACE(messageName(g.message.index()));
        // Starts at the empty payload and stops one byte short of the full message, which is
        // therefore the only length among them that decodes. This holds because lengths and counts
        // announce what must follow and no field is optional at the end.
        for (std::size_t length = 0; length < g.bytes.size(); ++length) {
            Bytes prefix(g.bytes.begin(), g.bytes.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_FALSE(decodes(prefix)) << "prefix of " << length << " bytes";
        }
        // Zero is among the extra bytes because a decoder that tolerates padding would let it pass
        // while still refusing others.
        for (std::uint8_t extra : {0x00, 0x01, 0xff}) {
            Bytes longer = g.bytes;
            longer.push_back(extra);
            EXPECT_FALSE(decodes(longer));
        }
    }
}

TEST(ServerProtocolDecode, RefusesShortPayloadsAndUnknownTags) {
    // Tag 30 (0x1e) is the first number past the last kind, 29. The bytes 05 01 read as 0x0105 =
    // 261; a decoder that looked only at the low byte would take them for Logout.
    const Bytes cases[] = {
        {},
        {0x05},
        {0x1e, 0x00},                    // tag 30
        {0x1e, 0x00, 0x00, 0x00, 0x00},  // tag 30 with a body
        {0xff, 0x00},                    // tag 255
        {0x05, 0x01},                    // Logout's low byte under a non-zero high byte
        {0xff, 0xff},
    };
    for (const Bytes& payload : cases) EXPECT_FALSE(decodes(payload)) << payload.size() << " bytes";
}

TEST(ServerProtocolDecode, HelloNeedsItsMagicButNotItsVersion) {
    const Bytes hello = wire("0000 'PMSV' 0100 04000000 07000000 '1.22.33'");
    // Offsets 2 to 5 hold the magic, right behind the tag. Flipping bit 0x20 turns 'P' (0x50) into
    // 'p' (0x70), which shows that the comparison is exact and does not ignore case.
    for (std::size_t i = 2; i < 6; ++i) {
        Bytes wrong = hello;
        wrong[i] ^= 0x20;  // the same letter in the other case
        EXPECT_FALSE(decodes(wrong)) << "magic byte " << i - 2;
    }
    // A foreign version decodes and is handed on with its number, so whoever calls decode has to
    // compare the version; a successful decode does not mean that it matches.
    auto version2 = srv::decode(wire("0000 'PMSV' 0200 00000000 00000000"));
    ASSERT_TRUE(version2);
    EXPECT_EQ(std::get<msg::Hello>(*version2).protocolVersion, 2);
}

TEST(ServerProtocolDecode, BoolBytesOtherThanZeroAndOneFailTheWholeMessage) {
    for (const Golden& g : goldens()) {
        SCOPED_TRACE(messageName(g.message.index()));
        for (std::size_t offset : g.boolOffsets) {
            ASSERT_LT(offset, g.bytes.size());
            // Guards the hand-kept offsets. If one points at a length or a letter, the test stops
            // here with a clear message and does not report a refusal that has nothing to do with
            // bools.
            ASSERT_LE(g.bytes[offset], 1) << "offset " << offset << " is not a bool of the layout";
            // 0x02 and 0x80 have a clear lowest bit and 0xff a set one, so neither "any non-zero
            // is true" nor "look at the lowest bit" gets through.
            for (std::uint8_t bad : {0x02, 0x80, 0xff}) {
                Bytes patched = g.bytes;
                patched[offset] = bad;
                EXPECT_FALSE(decodes(patched)) << "bool at offset " << offset << " = " << int(bad);
            }
            // The opposite value has to decode. This shows that the refusals above come from the
            // value of the byte and not from the fact that it was changed.
            Bytes flipped = g.bytes;
            flipped[offset] ^= 1;
            EXPECT_TRUE(decodes(flipped)) << "bool at offset " << offset;
        }
    }
}

TEST(ServerProtocolDecode, RangedBytesErrorCodeAndOutcome) {
    struct Case {
        const char* layout;
        bool decodes;
    };
    // Each limit is tried on both sides: error code 0x12 = 18 passes and 0x13 = 19 fails, outcome
    // 2 passes and 3 fails. The last two rows fix the opposite rule: the decoder lets such bytes
    // through, so their range has to be checked by the code that uses them.
    const Case cases[] = {
        {"1400 0000 00", true},            // bad_protocol
        {"1400 1100 12", true},            // internal, the last code
        {"1400 1100 13", false},           // 19
        {"1400 1100 ff", false},
        {"1c00 00 00000000", true},
        {"1c00 02 00000000", true},        // refused, no texts
        {"1c00 03 00000000", false},
        {"1c00 ff 00000000", false},
        {"1000 00000000 00 00000000 07 00000000 00000000", true},  // any Signal kind
        {"0800 00000000 ff ff", true},     // colour and avatar are the server's to judge
    };
    for (const Case& c : cases) EXPECT_EQ(decodes(wire(c.layout)), c.decodes) << c.layout;
}

TEST(ServerProtocolDecode, LengthsAndCountsBeyondTheData) {
    struct Case {
        const char* what;
        const char* layout;
    };
    // The first case declares 5 bytes with 4 left; 5 is below the limit of 36, so only the check
    // against the remaining data can refuse it. Likewise c8000000 is 200, the largest allowed room
    // count, and fails only because no rooms follow. The ffffffff cases announce 4294967295 bytes
    // or elements.
    const Case cases[] = {
        {"text length above what remains, below the maximum", "0900 05000000 'abcd'"},
        {"text length far above what remains", "0900 ffffffff 'abcd'"},
        {"list count with no elements behind it", "1b00 c8000000"},
        {"list count above the maximum", "1b00 ffffffff"},
        {"token one byte short", "0300 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e"},
    };
    for (const Case& c : cases) EXPECT_FALSE(decodes(wire(c.layout))) << c.what;
}

TEST(ServerProtocolDecode, ListCountAboveMaximumFailsEvenWhenTheElementsFollow) {
    srv::RoomListEntry entry{"ABC234", "Room", 2, 4, false};
    // The 201 rooms are really present and their texts are short, so neither missing data nor an
    // overlong text can explain the refusal. Taking one away gives 200 and decodes, which leaves
    // the count as the sole cause.
    msg::RoomList list{std::vector<srv::RoomListEntry>(201, entry)};
    Bytes bytes = srv::encode(list);
    EXPECT_FALSE(decodes(bytes));
    list.rooms.pop_back();
    EXPECT_TRUE(decodes(srv::encode(list)));
}

TEST(ServerProtocolDecode, CountsTheServerJudgesAreAccepted) {
    // The decoder sets only the upper limit of 8 players. An empty or one-player result reaches
    // the caller, who has to decide whether such a game counts.
    for (std::size_t players : {0u, 1u, 8u}) {
        msg::SubmitResult result{"ABC234", 1, 0, 10, std::vector<srv::ResultPlayer>(players)};
        auto decoded = srv::decode(srv::encode(result));
        ASSERT_TRUE(decoded) << players << " players";
        EXPECT_EQ(std::get<msg::SubmitResult>(*decoded).players.size(), players);
    }
}

TEST(ServerProtocolLimits, EveryMessageRoundTripsAtItsMaximaAndFitsOneFrame) {
    auto all = maxMessages();
    ASSERT_EQ(all.size(), srv::kMessageCount);
    for (std::size_t tag = 0; tag < all.size(); ++tag) {
        SCOPED_TRACE(messageName(tag));
        ASSERT_EQ(all[tag].index(), tag);
        Bytes bytes = srv::encode(all[tag]);
        // The largest is Leaderboard: 200 entries of 90 bytes plus 6 for tag and count, 18006
        // bytes. Raising a text or list limit can push a message over the frame size, and this
        // line is where it shows.
        EXPECT_LE(bytes.size(), srv::kMaxMessageBytes);
        auto decoded = srv::decode(bytes);
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(*decoded == all[tag]);
    }
}

TEST(ServerProtocolLimits, EmptyTextsAndListsRoundTrip) {
    for (std::size_t tag = 0; tag < srv::kMessageCount; ++tag) {
        SCOPED_TRACE(messageName(tag));
        // The maximal list is used only to get a variant holding the right kind. The visit then
        // overwrites the body with a default one, which keeps the index.
        Message empty = maxMessages()[tag];
        std::visit([](auto& m) { m = std::decay_t<decltype(m)>{}; }, empty);
        auto decoded = srv::decode(srv::encode(empty));
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(*decoded == empty);
    }
}

TEST(ServerProtocolLimits, OneByteOrElementMoreFailsWhileEncodeStillWritesIt) {
    for (const OverLimit& c : overLimits()) {
        SCOPED_TRACE(c.field);
        Bytes atMaximum = srv::encode(maxMessages()[c.message.index()]);
        Bytes bytes = srv::encode(c.message);
        // Encode does not check or cut anything: the longer output shows that the extra byte or
        // element was written. Limits are enforced by decode alone, so a sender has to keep to
        // them itself or its message is refused at the other end.
        EXPECT_GT(bytes.size(), atMaximum.size());
        EXPECT_FALSE(decodes(bytes));
    }
}

TEST(ServerProtocolErrors, IdentifiersByCode) {
    const std::string_view names[] = {
        "bad_protocol",     "not_authenticated", "already_authenticated", "invalid_username",
        "invalid_password", "invalid_name",      "username_taken",        "bad_credentials",
        "too_many_attempts", "session_expired",  "registration_closed",   "guest_forbidden",
        "room_not_found",   "room_taken",        "not_room_host",         "not_in_room",
        "rate_limited",     "server_full",       "internal",
    };
    // The position in the table is the code, and both overloads of errorName have to agree on it.
    // Reordering the table or the enum breaks the match.
    for (std::uint8_t code = 0; code < std::size(names); ++code) {
        EXPECT_EQ(srv::errorName(code), names[code]) << int(code);
        EXPECT_EQ(srv::errorName(static_cast<ServerError>(code)), names[code]) << int(code);
    }
    // Pins two enumerators by name, at 7 and 18, since the casts in the loop would not notice
    // enumerators that had changed places.
    EXPECT_EQ(srv::errorName(ServerError::BadCredentials), "bad_credentials");
    EXPECT_EQ(srv::errorName(ServerError::Internal), "internal");
    // Codes past the last one fall back to "internal", so errorName has an answer for any byte,
    // although decode refuses an Error message with such a code.
    for (int code : {19, 200, 255}) EXPECT_EQ(srv::errorName(static_cast<std::uint8_t>(code)), "internal") << code;
}

TEST(ServerProtocolRules, UsernameRule) {
    struct Case {
        std::string name;
        bool valid;
    };
    // The length runs from 3 to 20, and letters of both cases, digits, '_', '-' and '.' are
    // accepted. The later refusals are long enough to pass on length, so it is the character that
    // fails them. The explicit length 4 keeps the zero byte inside the name; without it the string
    // would end at "ab" and fail for being short.
    const Case cases[] = {
        {"ab", false},
        {"abc", true},
        {text(20, 'a'), true},
        {text(21, 'a'), false},
        {"", false},
        {"Ab_9-x.Y", true},
        {"ab c", false},
        {" abc", false},
        {"ab/c", false},
        {"abc@", false},
        {"ren\xc3\xa9", false},  // an accented letter in UTF-8
        {std::string("ab\0c", 4), false},
    };
    for (const Case& c : cases) EXPECT_EQ(srv::isValidUsername(c.name), c.valid) << '"' << c.name << '"';
}

TEST(ServerProtocolRules, PasswordRule) {
    struct Case {
        std::string password;
        bool valid;
    };
    // Length is counted in bytes, from 8 to 128, and the content is free: eight spaces pass, and
    // so do zero bytes and invalid UTF-8. The last two rows use the same literal; without a length
    // the string stops at the zero byte and has 2 bytes, with it all 8.
    const Case cases[] = {
        {text(7), false},
        {text(8), true},
        {text(128), true},
        {text(129), false},
        {text(8, ' '), true},
        {"\xff\xfe\x00\x01\x02\x03\x04\x05", false},  // as a C string: two bytes
        {std::string("\xff\xfe\x00\x01\x02\x03\x04\x05", 8), true},
    };
    for (const Case& c : cases) EXPECT_EQ(srv::isValidPassword(c.password), c.valid) << c.password.size() << " bytes";
}
