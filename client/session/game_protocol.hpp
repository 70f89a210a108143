// The host-player game protocol: the 17 message records, the room settings and lobby seats they carry,
// and their codec (u16 tag + body). Pure functions of bytes; who sends what, and when, is the host's and
// the client's business.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/action.hpp"
#include "engine/bytes.hpp"
#include "engine/config.hpp"
#include "engine/event.hpp"
#include "engine/rule_error.hpp"
#include "engine/types.hpp"

namespace pelmora::client {

// A room's options as the host keeps them and every player sees them.
struct RoomSettings {
    engine::GameConfig config;
    std::uint8_t hostDeparture = 0;  // 0 pause, 1 migrate to the backup keeper
    bool botTakeover = true;
    std::uint16_t takeoverDelay = 30;  // seconds
    std::uint16_t turnTimer = 0;       // seconds per turn; 0 for none, else 15 to 600
    std::uint8_t takeoverLevel = 1;    // on the wire from protocol version 3

    friend bool operator==(const RoomSettings&, const RoomSettings&) = default;
};

// One seat of the lobby. The kinds differ from the sessions' SeatInfo kinds (0 human, 1 bot).
struct LobbySeat {
    static constexpr std::uint8_t kOpen = 0;
    static constexpr std::uint8_t kHuman = 1;
    static constexpr std::uint8_t kBot = 2;

    std::uint8_t kind = kOpen;
    std::string name;
    bool connected = false;
    bool botControlled = false;
    std::uint8_t botLevel = 1;  // on the wire from protocol version 3

    friend bool operator==(const LobbySeat&, const LobbySeat&) = default;
};

enum class RejectReason : std::uint8_t {
    BadProtocol = 0,
    WrongRoom = 1,
    RoomFull = 2,
    GameInProgress = 3,
    InvalidToken = 4,
    Kicked = 5,
};

// 16 random bytes naming a seat for a rejoin; all zero for none.
using SeatToken = std::array<std::uint8_t, 16>;

// Both always write the current form. The readers set the reader's error flag on a refused field and
// read takeoverLevel and botLevel only when protocolVersion is above 2 (they stay 1 otherwise).
void writeRoomSettings(engine::ByteWriter& writer, const RoomSettings& settings);
RoomSettings readRoomSettings(engine::ByteReader& reader, std::uint16_t protocolVersion);
void writeLobbySeats(engine::ByteWriter& writer, const std::vector<LobbySeat>& seats);
std::vector<LobbySeat> readLobbySeats(engine::ByteReader& reader, std::uint16_t protocolVersion);

}  // namespace pelmora::client

namespace pelmora::client::protocol {

inline constexpr std::uint16_t kProtocolVersion = 8;
inline constexpr std::uint32_t kSubVersion = 4;
inline constexpr std::array<std::uint8_t, 4> kJoinMagic{'P', 'M', 'N', 'P'};
// Frames of a game connection; the snapshot and log blobs have the same bound.
inline constexpr std::uint32_t kMaxFrameBytes = 262144;

// Field maxima of the format: the decoder refuses a message in which a text or list exceeds one.
inline constexpr std::uint32_t kMaxRoomCode = 6;
inline constexpr std::uint32_t kMaxName = 48;
inline constexpr std::uint32_t kMaxBackupAddress = 64;
inline constexpr std::uint32_t kMaxChatText = 200;
inline constexpr std::uint32_t kMaxSeats = 8;
inline constexpr std::uint32_t kMaxEvents = 256;
inline constexpr std::uint32_t kMaxResumeActions = 4096;
inline constexpr std::uint32_t kMaxBlobBytes = kMaxFrameBytes;
inline constexpr std::uint8_t kQuickMessages = 8;  // codes 0 to 7
inline constexpr std::uint8_t kTypedText = 255;    // the quick code of a typed line
inline constexpr std::uint8_t kNoBackupSeat = engine::kNoSeat;

namespace msg {

struct Join {
    std::uint16_t protocolVersion = kProtocolVersion;
    std::uint32_t subVersion = kSubVersion;
    std::string roomCode;
    std::string playerName;
    SeatToken seatToken{};
    std::uint16_t listenPort = 0;
    friend bool operator==(const Join&, const Join&) = default;
};

struct Welcome {
    std::uint8_t seat = 0;
    SeatToken seatToken{};
    friend bool operator==(const Welcome&, const Welcome&) = default;
};

struct Reject {
    RejectReason reason = RejectReason::BadProtocol;
    friend bool operator==(const Reject&, const Reject&) = default;
};

struct LobbyState {
    std::string roomCode;
    RoomSettings settings;
    std::vector<LobbySeat> seats;
    std::uint8_t hostSeat = 0;
    bool started = false;
    std::uint8_t backupSeat = kNoBackupSeat;
    std::string backupAddress;
    friend bool operator==(const LobbyState&, const LobbyState&) = default;
};

struct SetName {
    std::string name;
    friend bool operator==(const SetName&, const SetName&) = default;
};

struct StateUpdate {
    std::vector<engine::Event> events;
    std::vector<std::uint8_t> snapshot;  // PMST of the receiver's view
    friend bool operator==(const StateUpdate&, const StateUpdate&) = default;
};

struct SubmitAction {
    engine::Action action;
    friend bool operator==(const SubmitAction&, const SubmitAction&) = default;
};

struct ActionRejected {
    engine::RuleError error = engine::RuleError::GameOver;
    friend bool operator==(const ActionRejected&, const ActionRejected&) = default;
};

struct Ping {
    std::uint32_t value = 0;
    friend bool operator==(const Ping&, const Ping&) = default;
};

struct Pong {
    std::uint32_t value = 0;
    friend bool operator==(const Pong&, const Pong&) = default;
};

// What another client needs to resume the game; the actions travel apart.
struct ResumeData {
    std::string roomCode;
    RoomSettings settings;
    std::uint64_t seed = 0;
    std::vector<LobbySeat> seats;
    std::vector<SeatToken> seatTokens;
    friend bool operator==(const ResumeData&, const ResumeData&) = default;
};

struct ResumeActions {
    std::uint32_t firstIndex = 0;
    std::vector<engine::Action> actions;
    friend bool operator==(const ResumeActions&, const ResumeActions&) = default;
};

struct Leave {
    friend bool operator==(const Leave&, const Leave&) = default;
};

struct Chat {
    std::string text;
    std::uint8_t quickCode = kTypedText;
    friend bool operator==(const Chat&, const Chat&) = default;
};

struct ChatRelay {
    std::uint8_t seat = 0;
    std::string text;
    std::uint8_t quickCode = kTypedText;
    bool history = false;
    friend bool operator==(const ChatRelay&, const ChatRelay&) = default;
};

struct SeatTimer {
    std::uint8_t seat = 0;
    std::uint16_t tenthsLeft = 0;
    friend bool operator==(const SeatTimer&, const SeatTimer&) = default;
};

struct TurnTimers {
    std::vector<SeatTimer> timers;
    friend bool operator==(const TurnTimers&, const TurnTimers&) = default;
};

struct GameLog {
    std::vector<std::uint8_t> log;  // PMLG of the whole game
    friend bool operator==(const GameLog&, const GameLog&) = default;
};

}  // namespace msg

// The tag of a message is the index of its record here.
using Message = std::variant<msg::Join, msg::Welcome, msg::Reject, msg::LobbyState, msg::SetName,
                             msg::StateUpdate, msg::SubmitAction, msg::ActionRejected, msg::Ping, msg::Pong,
                             msg::ResumeData, msg::ResumeActions, msg::Leave, msg::Chat, msg::ChatRelay,
                             msg::TurnTimers, msg::GameLog>;
inline constexpr std::size_t kMessageCount = std::variant_size_v<Message>;
static_assert(kMessageCount == 17);

namespace detail {
template <class R, class... Records>
constexpr std::uint16_t indexOf(const std::variant<Records...>*) {
    constexpr bool matches[] = {std::is_same_v<R, Records>...};
    std::uint16_t index = 0;
    while (index < sizeof...(Records) && !matches[index]) ++index;
    return index;
}
}  // namespace detail

// The tag of record R, for callers that test a message's kind without holding one.
template <class R>
inline constexpr std::uint16_t kTagOf = detail::indexOf<R>(static_cast<const Message*>(nullptr));
static_assert(kTagOf<msg::ResumeData> == 10 && kTagOf<msg::GameLog> == 16);

enum class DecodeError : std::uint8_t { Malformed = 0, BadTag = 1 };

// Either the message or the reason it was refused; never both.
using DecodeResult = engine::Expected<Message, DecodeError>;

// The tag, then the record's body in the current form. Tests no limit: the receivers do.
std::vector<std::uint8_t> encodeGameMessage(const Message& message);

// One whole message written by a sender of the given game protocol version (8 on every connection, 2 for
// the message inside a version-1 save file). Refuses the whole message on any overrun, value out of its
// limits or byte left after the body; reserves no more than the bytes present.
DecodeResult decodeGameMessage(const std::uint8_t* bytes, std::size_t size, std::uint16_t protocolVersion);
inline DecodeResult decodeGameMessage(const std::vector<std::uint8_t>& bytes, std::uint16_t protocolVersion) {
    return decodeGameMessage(bytes.data(), bytes.size(), protocolVersion);
}

}  // namespace pelmora::client::protocol
