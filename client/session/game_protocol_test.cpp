// The game protocol against bytes written by hand from the format: fixed messages, every limit at its
// maximum and one past it, the value rules, and the reading of messages written at protocol version 2.
#include "client/session/game_protocol.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/session/wire_fixture.hpp"

namespace pelmora::client::protocol {
namespace {

using testing::Bytes;
using testing::hex;
using testing::Wire;

// Every argument changes one part and leaves the rest valid. join(6, 3) has 47 bytes, with the
// protocol version at offset 6 and the sub-version at offset 8.
Bytes join(std::size_t codeLength, std::size_t nameLength, Bytes magic = hex("50 4D 4E 50")) {
    return Wire{}.u16(0).raw(magic).u16(8).u32(4).str(codeLength, 'A').str(nameLength).fill(16, 0).u16(4244).bytes;
}

// The one level goes into the settings and into every seat, and -1 leaves the level bytes out,
// which gives the version 2 form. After the seats come host seat 0, started, backup seat 255 and
// the address.
Bytes lobby(std::size_t codeLength, std::size_t seatCount, std::size_t addressLength, int level = 1,
            std::uint16_t turnTimer = 0) {
    return Wire{}
        .u16(3)
        .str(codeLength, 'A')
        .settings(turnTimer, level)
        .seats(seatCount, level)
        .u8(0)
        .u8(1)
        .u8(255)
        .str(addressLength, '1')
        .bytes;
}

// Seats and tokens have separate counts, so each list can pass its limit while the other stays
// within its own.
Bytes resume(std::size_t codeLength, std::size_t seatCount, std::size_t tokenCount) {
    Wire w;
    w.u16(10).str(codeLength, 'A').settings().u64(77).seats(seatCount).u32(static_cast<std::uint32_t>(tokenCount));
    return w.fill(16 * tokenCount, 0xAB).bytes;
}

// Takes any quick code, valid or not, so the same builder serves the text limit and the value
// rules.
Bytes chat(std::size_t textLength, std::uint8_t quick) { return Wire{}.u16(13).str(textLength).u8(quick).bytes; }
Bytes relay(std::size_t textLength, std::uint8_t quick, std::uint8_t history = 0) {
    return Wire{}.u16(14).u8(2).str(textLength).u8(quick).u8(history).bytes;
}
// Three bytes an item: the seat, then 100 tenths as a u16.
Bytes timers(std::size_t count) {
    Wire w;
    w.u16(15).u32(static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) w.u8(static_cast<std::uint8_t>(i)).u16(100);
    return w.bytes;
}
// Each event a TurnStarted (index 0, seat, i32 turn); the snapshot bytes are not read by the codec.
Bytes update(std::size_t events, std::size_t snapshot) {
    // An event takes 6 bytes here, so update(1, 10) has 2 + 4 + 6 + 4 + 10 = 26 bytes.
    Wire w;
    w.u16(5).u32(static_cast<std::uint32_t>(events));
    for (std::size_t i = 0; i < events; ++i) w.u8(0).u8(1).u32(9);
    return w.u32(static_cast<std::uint32_t>(snapshot)).fill(snapshot, 0x50).bytes;
}
// Each action a RollDice of seat 0 (seat, alternative 0).
Bytes resumeActions(std::size_t count) {
    // Two zero bytes make a whole action, so a plain zero fill of 2 * count bytes is a valid list.
    // The 12 before the count is firstIndex.
    Wire w;
    w.u16(11).u32(12).u32(static_cast<std::uint32_t>(count));
    return w.fill(2 * count, 0).bytes;
}
Bytes gameLog(std::size_t length) { return Wire{}.u16(16).u32(static_cast<std::uint32_t>(length)).fill(length, 7).bytes; }

// Folds Malformed and BadTag into false; tests that care which error came back call
// decodeGameMessage themselves.
bool decodes(const Bytes& bytes, std::uint16_t version = kProtocolVersion) {
    return decodeGameMessage(bytes, version).hasValue();
}

// Compares the encoder and the decoder with the literal bytes separately. Both follow the same
// field list, so two fields swapped in it would still survive a round trip and only show against
// bytes written by hand.
TEST(GameProtocolBytes, FixedMessagesMatchTheFormat) {
    msg::Join ann;
    ann.roomCode = "ABC234";
    ann.playerName = "Ann";
    ann.listenPort = 4244;
    struct Case {
        const char* name;
        Message message;
        Bytes bytes;
    };
    // Numbers are little-endian: 1000 is 0x3E8 and becomes E8 03 00 00, and port 4244 is 0x1094
    // and becomes 94 10. Texts and lists start with a u32 length, so "hi" is 02 00 00 00 68 69.
    const std::vector<Case> cases = {
        {"Leave", msg::Leave{}, hex("0C 00")},
        {"Ping", msg::Ping{1000}, hex("08 00 E8 03 00 00")},
        {"Pong", msg::Pong{0xA1B2C3D4}, hex("09 00 D4 C3 B2 A1")},
        {"Reject", msg::Reject{RejectReason::Kicked}, hex("02 00 05")},
        {"ActionRejected", msg::ActionRejected{engine::RuleError::FriendlyRobber}, hex("07 00 39")},
        {"Join", ann,
         hex("00 00 50 4D 4E 50 08 00 04 00 00 00 06 00 00 00 41 42 43 32 33 34 03 00 00 00 41 6E 6E"
             " 00000000000000000000000000000000 94 10")},
        {"Chat", msg::Chat{"", 7}, hex("0D 00 00 00 00 00 07")},
        {"ChatRelay", msg::ChatRelay{3, "hi", kTypedText, true}, hex("0E 00 03 02 00 00 00 68 69 FF 01")},
        {"TurnTimers", msg::TurnTimers{{{1, 250}}}, hex("0F 00 01 00 00 00 01 FA 00")},
        {"SubmitAction", msg::SubmitAction{engine::Action(2, engine::action::EndTurn{})}, hex("06 00 02 12")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodeGameMessage(c.message), c.bytes);
        auto decoded = decodeGameMessage(c.bytes, kProtocolVersion);
        // Has to be an ASSERT, because the next line dereferences the result.
        ASSERT_TRUE(decoded.hasValue());
        EXPECT_EQ(*decoded, c.message);
    }
    // Tag 2, magic 4, versions 2 and 4, room code 4 + 6, name 4 + 3, token 16 and port 2 add up to
    // 47.
    EXPECT_EQ(hex("00 00 50 4D 4E 50 08 00 04 00 00 00 06 00 00 00 41 42 43 32 33 34 03 00 00 00 41 6E 6E"
                  " 00000000000000000000000000000000 94 10")
                  .size(),
              47u);
}

// Pins the nested records byte by byte, with the fields spelled out in hex wherever a helper might
// hide their order.
TEST(GameProtocolBytes, LobbyAndResumeRecordsFollowTheirFieldOrder) {
    msg::LobbyState state;
    state.roomCode = "K7M2QX";
    // Timer 15 and level 2 differ from the defaults 0 and 1. The seven bytes after the
    // configuration are then 00 for the departure, 01 for the takeover, 1E 00 for a delay of 30,
    // 0F 00 and 02.
    state.settings.turnTimer = 15;
    state.settings.takeoverLevel = 2;
    // The seats differ in kind, name length, botControlled and level, so a flag or level written
    // in the wrong place changes the bytes.
    state.seats = {LobbySeat{LobbySeat::kHuman, "Ann", true, false, 1}, LobbySeat{LobbySeat::kBot, "Bot 2", true, true, 0}};
    state.hostSeat = 0;
    state.started = true;
    state.backupSeat = 1;
    state.backupAddress = "10.0.0.2:4244";
    Bytes expected = Wire{}
                         .u16(3)
                         .u32(6)
                         .raw(Bytes{'K', '7', 'M', '2', 'Q', 'X'})
                         .config()
                         .raw(hex("00 01 1E 00 0F 00 02"))
                         .u32(2)
                         .raw(hex("01 03000000 416E6E 01 00 01"))
                         .raw(hex("02 05000000 426F742032 01 01 00"))
                         .raw(hex("00 01 01"))
                         .u32(13)
                         .raw(Bytes{'1', '0', '.', '0', '.', '0', '.', '2', ':', '4', '2', '4', '4'})
                         .bytes;
    EXPECT_EQ(encodeGameMessage(state), expected);
    auto decoded = decodeGameMessage(expected, kProtocolVersion);
    ASSERT_TRUE(decoded.hasValue());
    EXPECT_EQ(std::get<msg::LobbyState>(*decoded), state);

    msg::ResumeData data;
    data.roomCode = "ABC234";
    // Eight different bytes, so the expected 08 07 06 05 04 03 02 01 shows the byte order of the
    // u64.
    data.seed = 0x0102030405060708ULL;
    data.seats = {LobbySeat{LobbySeat::kHuman, "A", true, false, 1}};
    data.seatTokens = {SeatToken{}};
    // Only the last byte of the token is set, which shows that all 16 bytes travel and in array
    // order.
    data.seatTokens[0][15] = 0xEE;
    const Bytes resumeBytes = Wire{}
                      .u16(10)
                      .u32(6)
                      .raw(Bytes{'A', 'B', 'C', '2', '3', '4'})
                      .settings()
                      .raw(hex("08 07 06 05 04 03 02 01"))
                      .u32(1)
                      .raw(hex("01 01000000 41 01 00 01"))
                      .u32(1)
                      .fill(15, 0)
                      .u8(0xEE)
                      .bytes;
    EXPECT_EQ(encodeGameMessage(data), resumeBytes);
    auto back = decodeGameMessage(resumeBytes, kProtocolVersion);
    ASSERT_TRUE(back.hasValue());
    EXPECT_EQ(std::get<msg::ResumeData>(*back), data);
}

// Malformed covers an unreadable tag and every fault in a body; BadTag is kept for a complete tag
// of 17 or more, whatever follows it.
TEST(GameProtocolBytes, RefusedInputs) {
    struct Case {
        const char* name;
        Bytes bytes;
        DecodeError error;
    };
    // A Welcome has exactly 2 + 1 + 16 = 19 bytes. The two variants are one byte short and one
    // byte long, so they test the overrun and the leftover byte.
    const Bytes welcome19 = Wire{}.u16(1).u8(200).fill(16, 9).bytes;
    Bytes welcome18 = welcome19;
    welcome18.pop_back();
    Bytes welcome20 = welcome19;
    welcome20.push_back(0);
    // The cut-short text, list and blob all declare lengths within their maxima: the list says 3
    // timers, under the limit of 8, but holds one. They are refused for running past the end and
    // not for their size.
    const std::vector<Case> cases = {
        {"empty", {}, DecodeError::Malformed},
        {"one byte", hex("0C"), DecodeError::Malformed},
        {"Leave with a byte after it", hex("0C 00 00"), DecodeError::Malformed},
        {"Reject reason 6", hex("02 00 06"), DecodeError::Malformed},
        {"Reject without its reason", hex("02 00"), DecodeError::Malformed},
        {"Welcome of 18 bytes", welcome18, DecodeError::Malformed},
        {"Welcome of 20 bytes", welcome20, DecodeError::Malformed},
        {"Join with another magic", join(6, 3, hex("50 4D 4E 51")), DecodeError::Malformed},
        {"ActionRejected 58", hex("07 00 3A"), DecodeError::Malformed},
        {"tag 17", hex("11 00"), DecodeError::BadTag},
        {"tag 17 with a body", hex("11 00 01 02 03"), DecodeError::BadTag},
        {"tag 65535", hex("FF FF 00"), DecodeError::BadTag},
        {"Ping cut short", hex("08 00 E8 03 00"), DecodeError::Malformed},
        {"SubmitAction of an unknown alternative", hex("06 00 00 FF"), DecodeError::Malformed},
        {"text within its maximum but past the end", Wire{}.u16(4).u32(10).fill(5, 'a').bytes, DecodeError::Malformed},
        {"list count past the items present", Wire{}.u16(15).u32(3).u8(0).u16(1).bytes, DecodeError::Malformed},
        {"blob length past the end", Wire{}.u16(16).u32(100).fill(10, 0).bytes, DecodeError::Malformed},
        {"history 2", relay(0, kTypedText, 2), DecodeError::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = decodeGameMessage(c.bytes, kProtocolVersion);
        ASSERT_FALSE(result.hasValue());
        EXPECT_EQ(result.error(), c.error);
    }
    // Shows that the 19-byte message is itself valid, so the 18 and 20 byte cases above fail for
    // their length alone. Seat 200 comes through because the decoder sets no limit on it.
    auto seat200 = decodeGameMessage(welcome19, kProtocolVersion);
    ASSERT_TRUE(seat200.hasValue());
    EXPECT_EQ(std::get<msg::Welcome>(*seat200).seat, 200);
}

TEST(GameProtocolBytes, JoinVersionsAreTheHostsToJudge) {
    Bytes old = join(6, 3);
    // Offset 6 is the low byte of the version, after 2 tag bytes and 4 magic bytes. This is the
    // field inside the message; the version passed to the decoder stays at 8.
    old[6] = 7;  // protocol version 7
    auto decoded = decodeGameMessage(old, kProtocolVersion);
    ASSERT_TRUE(decoded.hasValue());
    EXPECT_EQ(std::get<msg::Join>(*decoded).protocolVersion, 7);
    Bytes sub = join(6, 3);
    // Low byte of the u32 sub-version, right after the two version bytes.
    sub[8] = 3;  // sub-version 3
    decoded = decodeGameMessage(sub, kProtocolVersion);
    ASSERT_TRUE(decoded.hasValue());
    EXPECT_EQ(std::get<msg::Join>(*decoded).subVersion, 3u);
}

// Every limit at its maximum (accepted) and one past it (refused), and the values each rule lets through.
TEST(GameProtocolLimits, MaximumAndOnePast) {
    // build(n) must keep everything but the tested length valid; otherwise the message one past
    // the limit could be refused for another reason. The limits are plain numbers, so changing a
    // constant in the header fails here until the number is changed as well.
    struct Case {
        const char* name;
        std::function<Bytes(std::size_t)> build;
        std::size_t limit;
    };
    // The blob limits apply to the payload alone: a snapshot of 262144 bytes with one event makes
    // a message of 262160, above kMaxFrameBytes, and it still decodes. The frame bound is not the
    // codec's to enforce.
    const std::vector<Case> cases = {
        {"Join room code", [](std::size_t n) { return join(n, 3); }, 6},
        {"Join name", [](std::size_t n) { return join(6, n); }, 48},
        {"LobbyState room code", [](std::size_t n) { return lobby(n, 2, 0); }, 6},
        {"LobbyState seats", [](std::size_t n) { return lobby(6, n, 0); }, 8},
        {"LobbyState backup address", [](std::size_t n) { return lobby(6, 2, n); }, 64},
        {"LobbySeat name",
         [](std::size_t n) { return Wire{}.u16(3).str(0).settings().u32(1).seat(n).u8(0).u8(0).u8(255).str(0).bytes; },
         48},
        {"SetName", [](std::size_t n) { return Wire{}.u16(4).str(n).bytes; }, 48},
        {"ResumeData room code", [](std::size_t n) { return resume(n, 4, 4); }, 6},
        {"ResumeData seats", [](std::size_t n) { return resume(6, n, 0); }, 8},
        {"ResumeData seat tokens", [](std::size_t n) { return resume(6, 2, n); }, 8},
        {"Chat text", [](std::size_t n) { return chat(n, kTypedText); }, 200},
        {"ChatRelay text", [](std::size_t n) { return relay(n, kTypedText); }, 200},
        {"TurnTimers", timers, 8},
        {"StateUpdate events", [](std::size_t n) { return update(n, 10); }, 256},
        {"StateUpdate snapshot", [](std::size_t n) { return update(1, n); }, 262144},
        {"ResumeActions", resumeActions, 4096},
        {"GameLog", gameLog, 262144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The accepted case shows that the builder makes a valid message, which gives the refusal
        // on the next line its meaning.
        EXPECT_TRUE(decodes(c.build(c.limit)));
        EXPECT_FALSE(decodes(c.build(c.limit + 1)));
    }
}

// Each rule is tried on both sides of its edge, such as timer 14 against 15 and 600 against 601,
// or quick codes 7 against 8 and 254 against 255.
TEST(GameProtocolLimits, ValueRules) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool accepted;
    };
    // lobby puts its level in both the settings and the seats, so "levels 3" would be refused even
    // if only one of the two fields were checked. The two "alone" cases put the 3 in a single
    // field to test each check by itself.
    const std::vector<Case> cases = {
        {"turnTimer 0", lobby(6, 1, 0, 1, 0), true},
        {"turnTimer 15", lobby(6, 1, 0, 1, 15), true},
        {"turnTimer 600", lobby(6, 1, 0, 1, 600), true},
        {"turnTimer 1", lobby(6, 1, 0, 1, 1), false},
        {"turnTimer 14", lobby(6, 1, 0, 1, 14), false},
        {"turnTimer 601", lobby(6, 1, 0, 1, 601), false},
        {"Chat quick 7", chat(0, 7), true},
        {"Chat quick 255", chat(0, 255), true},
        {"Chat quick 8", chat(0, 8), false},
        {"Chat quick 254", chat(0, 254), false},
        {"ChatRelay quick 8", relay(0, 8), false},
        {"ChatRelay quick 7", relay(0, 7), true},
        {"levels 2", lobby(6, 1, 0, 2), true},
        {"levels 3", lobby(6, 1, 0, 3), false},
        {"takeoverLevel 3 alone", Wire{}.u16(3).str(0).settings(0, 3).seats(0).u8(0).u8(0).u8(255).str(0).bytes,
         false},
        {"botLevel 3 alone", Wire{}.u16(3).str(0).settings().u32(1).seat(3, 3).u8(0).u8(0).u8(255).str(0).bytes,
         false},
        {"seat kind 2", Wire{}.u16(3).str(0).settings().u32(1).seat(3, 1, 2).u8(0).u8(0).u8(255).str(0).bytes, true},
        {"seat kind 3", Wire{}.u16(3).str(0).settings().u32(1).seat(3, 1, 3).u8(0).u8(0).u8(255).str(0).bytes,
         false},
        {"connected 2", Wire{}.u16(3).str(0).settings().u32(1).seat(3, 1, 1, 2).u8(0).u8(0).u8(255).str(0).bytes,
         false},
        {"started 2", Wire{}.u16(3).str(0).settings().seats(0).u8(0).u8(2).u8(255).str(0).bytes, false},
        {"hostDeparture 2",
         Wire{}.u16(3).str(0).config().u8(2).u8(1).u16(30).u16(0).u8(1).seats(0).u8(0).u8(0).u8(255).str(0).bytes,
         false},
        {"any host and backup seat", Wire{}.u16(3).str(0).settings().seats(0).u8(200).u8(0).u8(17).str(0).bytes, true},
        {"a bad configuration inside", Wire{}.u16(10).str(0).raw(hex("04 0A 07 06 00000000 00000000 00 00"))
                                           .raw(hex("00 01 1E00 0000 01")).u64(1).seats(0).u32(0).bytes,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodes(c.bytes), c.accepted);
    }
}

TEST(GameProtocolVersions, LevelsAreReadOnlyAboveVersionTwo) {
    // Read at version 2, the takeoverLevel byte 02 is taken as the start of the seat count: 02 03
    // 00 00 reads as 770, above the limit of 8, so the message is refused.
    const Bytes current = lobby(6, 3, 0, 2);
    EXPECT_TRUE(decodes(current, kProtocolVersion));
    auto atTwo = decodeGameMessage(current, 2);
    ASSERT_FALSE(atTwo.hasValue());
    EXPECT_EQ(atTwo.error(), DecodeError::Malformed);

    const Bytes old = lobby(6, 3, 0, -1);
    EXPECT_EQ(old.size(), current.size() - 4);  // one takeoverLevel and three botLevel bytes fewer
    auto decoded = decodeGameMessage(old, 2);
    ASSERT_TRUE(decoded.hasValue());
    const auto& state = std::get<msg::LobbyState>(*decoded);
    EXPECT_EQ(state.settings.takeoverLevel, 1);
    ASSERT_EQ(state.seats.size(), 3u);
    // No level was on the wire, so each seat still has the record's default.
    for (const LobbySeat& seat : state.seats) EXPECT_EQ(seat.botLevel, 1);
    // The opposite mismatch: at version 8 the first byte of the seat count, 03, is read as
    // takeoverLevel and exceeds 2.
    EXPECT_FALSE(decodes(old, kProtocolVersion));

    // The encoder writes the current form, with the levels.
    EXPECT_EQ(encodeGameMessage(state), lobby(6, 3, 0, 1));
}

// Two versions meet here: the engine format held in reader.version and the protocol version passed
// as an argument. Only the second may decide what is read.
TEST(GameProtocolVersions, RecordReadersUseTheCurrentConfigFormWhateverTheReaderVersion) {
    RoomSettings settings;
    // These values differ from what a skipped or misread field would leave; takeoverLevel 0, for
    // one, would come back as its default of 1 if its byte were not read.
    settings.config.keldar = 1;
    settings.config.balancedDice = 1;
    settings.takeoverLevel = 0;
    engine::ByteWriter writer;
    writeRoomSettings(writer, settings);
    engine::ByteReader reader(writer.out, 1);  // a caller's reader left at an old engine format
    RoomSettings back = readRoomSettings(reader, kProtocolVersion);
    EXPECT_FALSE(reader.error);
    // A shorter old configuration form would leave bytes over or shift the later fields, so the
    // end of the buffer is checked along with the error flag.
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(back, settings);
    // The reader was set to 0 during the read and must return to the caller with its own format
    // number.
    EXPECT_EQ(reader.version, 1u);
}

TEST(GameProtocolRoundTrip, EveryRecordReadsBackAsItself) {
    // A custom board makes the configuration carry a list of hexes, so its length varies inside
    // the lobby record.
    engine::GameConfig custom;
    custom.boardKind = engine::BoardKind::Custom;
    custom.hexes = {engine::HexSpec{0, 0, engine::Terrain::Forest, 6}};
    msg::LobbyState lobbyState;
    lobbyState.settings.config = custom;
    lobbyState.seats = {LobbySeat{LobbySeat::kOpen, "", false, false, 2}};
    msg::StateUpdate stateUpdate;
    stateUpdate.events = {engine::event::TurnStarted{1, 9}, engine::event::DiceRolled{1, 3, 4}};
    stateUpdate.snapshot = {'P', 'M', 'S', 'T'};
    msg::ResumeActions actions{5, {engine::Action(0, engine::action::RollDice{}), engine::Action(1, engine::action::EndTurn{})}};
    // Listed in the order of the Message variant; the loop below takes the position of each entry
    // as its expected tag.
    const std::vector<Message> messages = {
        msg::Join{}, msg::Welcome{3, SeatToken{1, 2, 3}}, msg::Reject{RejectReason::RoomFull}, lobbyState,
        msg::SetName{"Lee"}, stateUpdate, msg::SubmitAction{}, msg::ActionRejected{engine::RuleError::WrongPhase},
        msg::Ping{7}, msg::Pong{8}, msg::ResumeData{}, actions, msg::Leave{}, msg::Chat{"gg", kTypedText},
        msg::ChatRelay{}, msg::TurnTimers{{{0, 1}, {1, 0}}}, msg::GameLog{{'P', 'M', 'L', 'G'}},
    };
    // A record added to Message fails here until it has an example in the list.
    ASSERT_EQ(messages.size(), kMessageCount);
    for (std::size_t tag = 0; tag < messages.size(); ++tag) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(messages[tag].index(), tag);
        Bytes bytes = encodeGameMessage(messages[tag]);
        // The low byte of the tag comes first, and it equals the whole tag while there are fewer
        // than 256 records.
        EXPECT_EQ(bytes[0], tag);
        auto decoded = decodeGameMessage(bytes, kProtocolVersion);
        ASSERT_TRUE(decoded.hasValue());
        EXPECT_EQ(*decoded, messages[tag]);
        // Every proper prefix is refused.
        for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
            // Cuts 0 and 1 fail on the tag and longer ones on a field that runs past the end. The
            // pointer overload takes the shorter size without copying the bytes.
            EXPECT_FALSE(decodeGameMessage(bytes.data(), cut, kProtocolVersion).hasValue()) << cut;
        }
    }
}

}  // namespace
}  // namespace pelmora::client::protocol
