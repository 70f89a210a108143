// Client-server protocol: the thirty message structs, their codec (u16 tag + body), the server's error
// codes and the account rules. One message to one byte string and back; framing and links live elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace pelmora::net {

// The code an Error message carries, one byte on the wire. Internal is the highest code an Error may carry.
enum class ServerError : std::uint8_t {
    BadProtocol = 0,
    NotAuthenticated = 1,
    AlreadyAuthenticated = 2,
    InvalidUsername = 3,
    InvalidPassword = 4,
    InvalidName = 5,
    UsernameTaken = 6,
    BadCredentials = 7,
    TooManyAttempts = 8,
    SessionExpired = 9,
    RegistrationClosed = 10,
    GuestForbidden = 11,
    RoomNotFound = 12,
    RoomTaken = 13,
    NotRoomHost = 14,
    NotInRoom = 15,
    RateLimited = 16,
    ServerFull = 17,
    Internal = 18,
};

}  // namespace pelmora::net

namespace pelmora::net::srv {

inline constexpr std::uint16_t kProtocolVersion = 1;
// The TCP port a server listens on and a client connects to when none is given.
inline constexpr std::uint16_t kDefaultPort = 4242;
// The server link carries frames of at most this many payload bytes; every message within its limits fits.
inline constexpr std::size_t kMaxMessageBytes = 65536;

using Token = std::array<std::uint8_t, 32>;

struct AchievementEntry {
    std::string id;
    std::uint64_t unlockedAt = 0;
    bool operator==(const AchievementEntry&) const = default;
};

struct RecentGame {
    std::uint64_t finishedAt = 0;
    std::uint8_t playerCount = 0;
    std::uint8_t victoryPoints = 0;
    bool winner = false;
    bool operator==(const RecentGame&) const = default;
};

struct AccountProfile {
    std::string username;
    std::string displayName;
    std::uint8_t color = 0;
    std::uint8_t avatar = 0;
    bool guest = false;
    std::uint32_t games = 0;
    std::uint32_t wins = 0;
    std::uint32_t victoryPoints = 0;
    std::uint32_t rating = 1000;  // an account's starting rating
    std::uint32_t streak = 0;
    std::uint32_t bestStreak = 0;
    std::uint32_t longestRoads = 0;
    std::uint32_t largestArmies = 0;
    std::vector<AchievementEntry> achievements;
    std::vector<RecentGame> recentGames;
    bool operator==(const AccountProfile&) const = default;
};

// Avatar comes before color here, the reverse of AccountProfile; both sides use this order.
struct LeaderboardEntry {
    std::string username;
    std::string displayName;
    std::uint8_t avatar = 0;
    std::uint8_t color = 0;
    std::uint32_t rating = 0;
    std::uint32_t games = 0;
    std::uint32_t wins = 0;
    bool operator==(const LeaderboardEntry&) const = default;
};
// The server's storage layer calls one leaderboard entry a row.
using LeaderboardRow = LeaderboardEntry;

struct RoomListEntry {
    std::string code;
    std::string name;
    std::uint8_t players = 0;
    std::uint8_t seats = 0;
    bool started = false;
    bool operator==(const RoomListEntry&) const = default;
};

struct ResultPlayer {
    bool human = false;
    std::string name;
    std::uint8_t victoryPoints = 0;
    bool winner = false;
    bool longestRoad = false;
    bool largestArmy = false;
    bool operator==(const ResultPlayer&) const = default;
};

namespace msg {

// Client to server (tags 0-18; Signal travels both ways).

struct Hello {
    std::uint16_t protocolVersion = kProtocolVersion;
    std::uint32_t revision = 0;
    std::string clientVersion;
    bool operator==(const Hello&) const = default;
};

struct Register {
    std::string username;
    std::string password;
    std::string displayName;
    std::string inviteCode;
    bool operator==(const Register&) const = default;
};

struct Login {
    std::string username;
    std::string password;
    bool operator==(const Login&) const = default;
};

struct ResumeSession {
    Token token{};
    bool operator==(const ResumeSession&) const = default;
};

struct GuestLogin {
    std::string displayName;
    bool operator==(const GuestLogin&) const = default;
};

struct Logout {
    bool operator==(const Logout&) const = default;
};

struct UpgradeGuest {
    std::string username;
    std::string password;
    std::string inviteCode;
    bool operator==(const UpgradeGuest&) const = default;
};

struct ChangePassword {
    std::string currentPassword;
    std::string newPassword;
    bool operator==(const ChangePassword&) const = default;
};

struct UpdateProfile {
    std::string displayName;
    std::uint8_t color = 0;
    std::uint8_t avatar = 0;
    bool operator==(const UpdateProfile&) const = default;
};

// An empty username asks for the sender's own profile.
struct GetProfile {
    std::string username;
    bool operator==(const GetProfile&) const = default;
};

struct GetLeaderboard {
    bool operator==(const GetLeaderboard&) const = default;
};

// An empty code asks the server to draw one.
struct CreateRoom {
    std::string code;
    bool listed = true;
    std::string name;
    std::uint8_t players = 1;
    std::uint8_t seats = 4;
    bool operator==(const CreateRoom&) const = default;
};

struct UpdateRoom {
    std::uint8_t players = 0;
    std::uint8_t seats = 0;
    bool started = false;
    bool operator==(const UpdateRoom&) const = default;
};

struct CloseRoom {
    bool operator==(const CloseRoom&) const = default;
};

struct JoinRoom {
    std::string code;
    bool operator==(const JoinRoom&) const = default;
};

struct ListRooms {
    bool operator==(const ListRooms&) const = default;
};

// peer is the target's connection id from a client, the sender's id once the server relays it.
// kind is 0 for a session description, 1 for an ICE candidate; the codec accepts any byte.
struct Signal {
    std::uint32_t peer = 0;
    bool fromListener = false;
    std::uint32_t session = 0;
    std::uint8_t kind = 0;
    std::string payload;
    std::string detail;
    bool operator==(const Signal&) const = default;
};

// seat indexes players; the codec accepts any seat and any player count up to 8.
struct SubmitResult {
    std::string roomCode;
    std::uint64_t fingerprint = 0;
    std::uint8_t seat = 0;
    std::uint32_t turns = 0;
    std::vector<ResultPlayer> players;
    bool operator==(const SubmitResult&) const = default;
};

struct Ping {
    std::uint32_t value = 0;
    bool operator==(const Ping&) const = default;
};

// Server to client (tags 19-29).

struct Welcome {
    std::string serverVersion;
    std::uint32_t clientId = 0;
    std::vector<std::string> iceServers;
    std::string motd;
    bool registrationOpen = true;
    bool inviteRequired = false;
    bool operator==(const Welcome&) const = default;
};

// requestTag 0 concerns the link as a whole. code is a ServerError code; decode refuses codes above 18.
struct Error {
    std::uint16_t requestTag = 0;
    std::uint8_t code = 0;
    bool operator==(const Error&) const = default;
};

struct Ok {
    std::uint16_t requestTag = 0;
    bool operator==(const Ok&) const = default;
};

struct SignedIn {
    AccountProfile profile;
    Token token{};
    bool operator==(const SignedIn&) const = default;
};

struct Profile {
    AccountProfile profile;
    bool operator==(const Profile&) const = default;
};

struct Leaderboard {
    std::vector<LeaderboardEntry> entries;
    bool operator==(const Leaderboard&) const = default;
};

struct RoomCreated {
    std::string code;
    bool operator==(const RoomCreated&) const = default;
};

struct RoomJoined {
    std::string code;
    std::uint32_t hostPeer = 0;
    std::string name;
    bool operator==(const RoomJoined&) const = default;
};

struct RoomList {
    std::vector<RoomListEntry> rooms;
    bool operator==(const RoomList&) const = default;
};

// outcome: 0 received and waiting for the other reports, 1 recorded, 2 refused; decode refuses 3 and above.
struct ResultRecorded {
    std::uint8_t outcome = 0;
    std::vector<std::string> achievements;
    bool operator==(const ResultRecorded&) const = default;
};

struct Pong {
    std::uint32_t value = 0;
    bool operator==(const Pong&) const = default;
};

}  // namespace msg

// The alternative's index is the message's tag on the wire.
using Message = std::variant<msg::Hello, msg::Register, msg::Login, msg::ResumeSession, msg::GuestLogin,
                             msg::Logout, msg::UpgradeGuest, msg::ChangePassword, msg::UpdateProfile,
                             msg::GetProfile, msg::GetLeaderboard, msg::CreateRoom, msg::UpdateRoom,
                             msg::CloseRoom, msg::JoinRoom, msg::ListRooms, msg::Signal, msg::SubmitResult,
                             msg::Ping, msg::Welcome, msg::Error, msg::Ok, msg::SignedIn, msg::Profile,
                             msg::Leaderboard, msg::RoomCreated, msg::RoomJoined, msg::RoomList,
                             msg::ResultRecorded, msg::Pong>;

inline constexpr std::size_t kMessageCount = std::variant_size_v<Message>;
static_assert(kMessageCount == 30);

namespace detail {
template <typename T, typename... Types>
constexpr std::size_t indexOf(const std::variant<Types...>*) {
    constexpr bool matches[] = {std::is_same_v<T, Types>...};
    std::size_t index = 0;
    while (index < sizeof...(Types) && !matches[index]) ++index;
    return index;
}
}  // namespace detail

// The wire tag of message type T, for example tagOf<msg::CreateRoom> == 11.
template <typename T>
inline constexpr std::uint16_t tagOf = [] {
    constexpr std::size_t index = detail::indexOf<T>(static_cast<const Message*>(nullptr));
    static_assert(index < kMessageCount, "not a message type");
    return static_cast<std::uint16_t>(index);
}();

// The request tag an Error carries when it is about the connection (its rate or its bytes) rather
// than one request.
inline constexpr std::uint16_t kNoRequestTag = 0;

// Which senders the server handles a message from once their Hello was taken: the sign-in requests
// only from a client not signed in yet, the account and room requests only from a signed-in one.
enum class Admission : std::uint8_t { Anyone, SignedOut, SignedIn };

template <typename T>
inline constexpr Admission admissionOf = Admission::Anyone;
template <> inline constexpr Admission admissionOf<msg::Register> = Admission::SignedOut;
template <> inline constexpr Admission admissionOf<msg::Login> = Admission::SignedOut;
template <> inline constexpr Admission admissionOf<msg::ResumeSession> = Admission::SignedOut;
template <> inline constexpr Admission admissionOf<msg::GuestLogin> = Admission::SignedOut;
template <> inline constexpr Admission admissionOf<msg::Logout> = Admission::SignedIn;
template <> inline constexpr Admission admissionOf<msg::UpgradeGuest> = Admission::SignedIn;
template <> inline constexpr Admission admissionOf<msg::ChangePassword> = Admission::SignedIn;
template <> inline constexpr Admission admissionOf<msg::UpdateProfile> = Admission::SignedIn;
template <> inline constexpr Admission admissionOf<msg::GetProfile> = Admission::SignedIn;
template <> inline constexpr Admission admissionOf<msg::GetLeaderboard> = Admission::SignedIn;
template <> inline constexpr Admission admissionOf<msg::CreateRoom> = Admission::SignedIn;
template <> inline constexpr Admission admissionOf<msg::UpdateRoom> = Admission::SignedIn;
template <> inline constexpr Admission admissionOf<msg::CloseRoom> = Admission::SignedIn;
template <> inline constexpr Admission admissionOf<msg::JoinRoom> = Admission::SignedIn;
template <> inline constexpr Admission admissionOf<msg::ListRooms> = Admission::SignedIn;
template <> inline constexpr Admission admissionOf<msg::Signal> = Admission::SignedIn;
template <> inline constexpr Admission admissionOf<msg::SubmitResult> = Admission::SignedIn;

// The whole payload of one frame: the u16 tag, then the body. Tests no limit: the receiver does.
std::vector<std::uint8_t> encode(const Message& message);

// One complete frame payload to the message it holds, or no value when any rule of the format is broken:
// short data, a tag of 30 or more, a wrong Hello magic, a text or list above its maximum, a bool byte other
// than 0 and 1, an Error code above 18, a ResultRecorded outcome above 2, or bytes left after the body.
std::optional<Message> decode(std::span<const std::uint8_t> payload);

// The stable identifier of a code ("bad_protocol" ... "internal"); every unlisted code gives "internal".
std::string_view errorName(std::uint8_t code);
std::string_view errorName(ServerError code);

// 3 to 20 bytes, each an ASCII letter or digit, '_', '-' or '.'; case is neither changed nor folded.
bool isValidUsername(std::string_view username);
// 8 to 128 bytes of any content.
bool isValidPassword(std::string_view password);

}  // namespace pelmora::net::srv
