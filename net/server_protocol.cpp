// Codec of the client-server protocol: one field list per message and shared record that the writer and
// the reader both walk, the field limits that decode enforces, the error identifiers and the account rules.
#include "net/server_protocol.hpp"

#include <array>
#include <iterator>
#include <utility>

#include "engine/bytes.hpp"
#include "engine/bytes_walk.hpp"

namespace pelmora::net::srv {

using engine::ByteReader;
using engine::ByteWriter;
using engine::FieldReader;
using engine::FieldWriter;
using engine::WalkedAs;

namespace {

// Field maxima, part of the format: the receiver refuses a message in which any text or list exceeds one.
constexpr std::uint32_t kUsernameMax = 20;
// A Register or UpgradeGuest name is held to 20, so this wider limit serves only AccountProfile
// and GetProfile, the two places where a guest's name can travel.
constexpr std::uint32_t kProfileUsernameMax = 36;  // guest accounts have longer server-made names
constexpr std::uint32_t kPasswordMax = 128;
constexpr std::uint32_t kDisplayNameMax = 48;
constexpr std::uint32_t kInviteCodeMax = 64;
constexpr std::uint32_t kVersionTextMax = 32;
constexpr std::uint32_t kRoomCodeMax = 16;
constexpr std::uint32_t kSignalPayloadMax = 16384;
constexpr std::uint32_t kSignalDetailMax = 32;
constexpr std::uint32_t kResultPlayersMax = 8;
constexpr std::uint32_t kIceServersMax = 16;
constexpr std::uint32_t kIceServerMax = 256;
constexpr std::uint32_t kMotdMax = 512;
constexpr std::uint32_t kAchievementIdMax = 32;
constexpr std::uint32_t kProfileListMax = 200;
// List maxima multiply with the field maxima inside. A full Leaderboard has 200 entries of up to
// 82 content bytes (20 + 48 + 2 + 12), so 16400 before length data. Recheck such sums against
// kMaxMessageBytes before raising a limit.
constexpr std::uint32_t kLeaderboardMax = 200;
constexpr std::uint32_t kRoomListMax = 200;
constexpr std::uint32_t kNewAchievementsMax = 32;
// Taken from Internal, so that enumerator has to keep the highest value: a code numbered above it
// would be refused by decode and named "internal" by errorName.
constexpr std::uint8_t kLastErrorCode = static_cast<std::uint8_t>(ServerError::Internal);
constexpr std::uint8_t kLastOutcome = 2;

constexpr std::array<std::uint8_t, 4> kHelloMagic{'P', 'M', 'S', 'V'};

// ---- shared records ----
// Io is the byte library's FieldWriter (with const records) or FieldReader.

template <class Io, class List>
void walkTexts(Io& io, List& texts, std::uint32_t maxCount, std::uint32_t maxLength) {
    // The generic parameter binds to a const string while writing and to a mutable one while
    // reading, so one lambda serves both directions.
    io.list(texts, maxCount, [&io, maxLength](auto& text) { io.text(text, maxLength); });
}

// R is deduced as a const record on the way out and as a mutable one on the way in. The order of
// the calls in a walk is the byte order on the wire, so swapping two lines changes the format even
// though both directions still agree with each other.
template <class Io, WalkedAs<AchievementEntry> R>
void walk(Io& io, R& e) {
    io.text(e.id, kAchievementIdMax);
    io.u64(e.unlockedAt);
}

template <class Io, WalkedAs<RecentGame> R>
void walk(Io& io, R& g) {
    io.u64(g.finishedAt);
    io.u8(g.playerCount);
    io.u8(g.victoryPoints);
    io.boolean(g.winner);
}

template <class Io, WalkedAs<AccountProfile> R>
void walk(Io& io, R& p) {
    io.text(p.username, kProfileUsernameMax);
    io.text(p.displayName, kDisplayNameMax);
    io.u8(p.color);
    io.u8(p.avatar);
    io.boolean(p.guest);
    io.u32(p.games);
    io.u32(p.wins);
    io.u32(p.victoryPoints);
    io.u32(p.rating);
    io.u32(p.streak);
    io.u32(p.bestStreak);
    io.u32(p.longestRoads);
    io.u32(p.largestArmies);
    // The nested walk is found by ordinary lookup from this point, because argument-dependent
    // lookup does not see into the unnamed namespace. A record's walk must therefore stand above
    // every walk that contains the record.
    io.list(p.achievements, kProfileListMax, [&io](auto& e) { walk(io, e); });
    io.list(p.recentGames, kProfileListMax, [&io](auto& g) { walk(io, g); });
}

template <class Io, WalkedAs<LeaderboardEntry> R>
void walk(Io& io, R& e) {
    // The limit here is the 20 of registered names, not the 36 of profiles. One entry with a
    // longer name makes the receiver drop the whole Leaderboard message.
    io.text(e.username, kUsernameMax);
    io.text(e.displayName, kDisplayNameMax);
    io.u8(e.avatar);
    io.u8(e.color);
    io.u32(e.rating);
    io.u32(e.games);
    io.u32(e.wins);
}

template <class Io, WalkedAs<RoomListEntry> R>
void walk(Io& io, R& e) {
    io.text(e.code, kRoomCodeMax);
    io.text(e.name, kDisplayNameMax);
    io.u8(e.players);
    io.u8(e.seats);
    io.boolean(e.started);
}

template <class Io, WalkedAs<ResultPlayer> R>
void walk(Io& io, R& p) {
    io.boolean(p.human);
    io.text(p.name, kDisplayNameMax);
    io.u8(p.victoryPoints);
    io.boolean(p.winner);
    io.boolean(p.longestRoad);
    io.boolean(p.largestArmy);
}

// ---- message bodies, client to server ----

template <class Io, WalkedAs<msg::Hello> R>
void walk(Io& io, R& m) {
    // The magic has no member in Hello: the writer takes it from the constant and the reader
    // compares against it, so a mismatch fails the decode before the version is looked at.
    io.magic(kHelloMagic);
    // The version is not judged here: the server refuses any other than 1 with its own answer.
    io.u16(m.protocolVersion);
    io.u32(m.revision);
    io.text(m.clientVersion, kVersionTextMax);
}

template <class Io, WalkedAs<msg::Register> R>
void walk(Io& io, R& m) {
    // Only upper limits apply while decoding. A one-letter username gets through here and has to
    // be caught by isValidUsername, just as a short password is left to isValidPassword.
    io.text(m.username, kUsernameMax);
    io.text(m.password, kPasswordMax);
    io.text(m.displayName, kDisplayNameMax);
    io.text(m.inviteCode, kInviteCodeMax);
}

template <class Io, WalkedAs<msg::Login> R>
void walk(Io& io, R& m) {
    io.text(m.username, kUsernameMax);
    io.text(m.password, kPasswordMax);
}

template <class Io, WalkedAs<msg::ResumeSession> R>
void walk(Io& io, R& m) {
    // The token's length is part of its array type, so there is no maximum to pass.
    io.fixed(m.token);
}

template <class Io, WalkedAs<msg::GuestLogin> R>
void walk(Io& io, R& m) {
    io.text(m.displayName, kDisplayNameMax);
}

// These messages have no fields, so each is just its two tag bytes. A body that carries anything
// more is refused by the end check in decode.
template <class Io, class R>
    requires WalkedAs<R, msg::Logout> || WalkedAs<R, msg::GetLeaderboard> || WalkedAs<R, msg::CloseRoom> ||
             WalkedAs<R, msg::ListRooms>
void walk(Io&, R&) {}

template <class Io, WalkedAs<msg::UpgradeGuest> R>
void walk(Io& io, R& m) {
    io.text(m.username, kUsernameMax);
    io.text(m.password, kPasswordMax);
    io.text(m.inviteCode, kInviteCodeMax);
}

template <class Io, WalkedAs<msg::ChangePassword> R>
void walk(Io& io, R& m) {
    io.text(m.currentPassword, kPasswordMax);
    io.text(m.newPassword, kPasswordMax);
}

template <class Io, WalkedAs<msg::UpdateProfile> R>
void walk(Io& io, R& m) {
    io.text(m.displayName, kDisplayNameMax);
    io.u8(m.color);
    io.u8(m.avatar);
}

template <class Io, WalkedAs<msg::GetProfile> R>
void walk(Io& io, R& m) {
    io.text(m.username, kProfileUsernameMax);
}

template <class Io, WalkedAs<msg::CreateRoom> R>
void walk(Io& io, R& m) {
    io.text(m.code, kRoomCodeMax);
    io.boolean(m.listed);
    io.text(m.name, kDisplayNameMax);
    io.u8(m.players);
    io.u8(m.seats);
}

template <class Io, WalkedAs<msg::UpdateRoom> R>
void walk(Io& io, R& m) {
    io.u8(m.players);
    io.u8(m.seats);
    io.boolean(m.started);
}

// Both messages hold a lone room code. Giving either one another field means splitting this walk
// in two.
template <class Io, class R>
    requires WalkedAs<R, msg::JoinRoom> || WalkedAs<R, msg::RoomCreated>
void walk(Io& io, R& m) {
    io.text(m.code, kRoomCodeMax);
}

template <class Io, WalkedAs<msg::Signal> R>
void walk(Io& io, R& m) {
    io.u32(m.peer);
    io.boolean(m.fromListener);
    io.u32(m.session);
    io.u8(m.kind);
    io.text(m.payload, kSignalPayloadMax);
    io.text(m.detail, kSignalDetailMax);
}

template <class Io, WalkedAs<msg::SubmitResult> R>
void walk(Io& io, R& m) {
    io.text(m.roomCode, kRoomCodeMax);
    io.u64(m.fingerprint);
    io.u8(m.seat);
    io.u32(m.turns);
    io.list(m.players, kResultPlayersMax, [&io](auto& p) { walk(io, p); });
}

template <class Io, class R>
    requires WalkedAs<R, msg::Ping> || WalkedAs<R, msg::Pong>
void walk(Io& io, R& m) {
    io.u32(m.value);
}

// ---- message bodies, server to client ----

template <class Io, WalkedAs<msg::Welcome> R>
void walk(Io& io, R& m) {
    io.text(m.serverVersion, kVersionTextMax);
    io.u32(m.clientId);
    walkTexts(io, m.iceServers, kIceServersMax, kIceServerMax);
    io.text(m.motd, kMotdMax);
    io.boolean(m.registrationOpen);
    io.boolean(m.inviteRequired);
}

template <class Io, WalkedAs<msg::Error> R>
void walk(Io& io, R& m) {
    io.u16(m.requestTag);
    io.u8(m.code, kLastErrorCode);
}

template <class Io, WalkedAs<msg::Ok> R>
void walk(Io& io, R& m) {
    io.u16(m.requestTag);
}

template <class Io, WalkedAs<msg::SignedIn> R>
void walk(Io& io, R& m) {
    walk(io, m.profile);
    io.fixed(m.token);
}

template <class Io, WalkedAs<msg::Profile> R>
void walk(Io& io, R& m) {
    walk(io, m.profile);
}

template <class Io, WalkedAs<msg::Leaderboard> R>
void walk(Io& io, R& m) {
    io.list(m.entries, kLeaderboardMax, [&io](auto& e) { walk(io, e); });
}

template <class Io, WalkedAs<msg::RoomJoined> R>
void walk(Io& io, R& m) {
    io.text(m.code, kRoomCodeMax);
    io.u32(m.hostPeer);
    io.text(m.name, kDisplayNameMax);
}

template <class Io, WalkedAs<msg::RoomList> R>
void walk(Io& io, R& m) {
    io.list(m.rooms, kRoomListMax, [&io](auto& e) { walk(io, e); });
}

template <class Io, WalkedAs<msg::ResultRecorded> R>
void walk(Io& io, R& m) {
    io.u8(m.outcome, kLastOutcome);
    walkTexts(io, m.achievements, kNewAchievementsMax, kAchievementIdMax);
}

// ---- dispatch by tag ----

using BodyReader = bool (*)(ByteReader&, Message&);

// Fills a fresh local body and moves it into the result only on success, so a failed read leaves
// the caller's message as it was.
template <std::size_t Tag>
bool readAlternative(ByteReader& reader, Message& out) {
    std::variant_alternative_t<Tag, Message> body{};
    FieldReader io(reader);
    walk(io, body);
    // One test after the whole walk is enough, since a failure in any field shows up in the
    // reader's error flag.
    if (reader.error) return false;
    out.emplace<Tag>(std::move(body));
    return true;
}

template <std::size_t... Tags>
constexpr std::array<BodyReader, sizeof...(Tags)> makeReaders(std::index_sequence<Tags...>) {
    return {&readAlternative<Tags>...};
}

// Entry n reads variant alternative n. A type added to Message does not compile until it has a
// walk, and one inserted in the middle shifts the tags of all types after it.
constexpr auto kReaders = makeReaders(std::make_index_sequence<kMessageCount>{});

// The position is the error code: entry 12 is "room_not_found" and RoomNotFound is 12.
constexpr std::string_view kErrorNames[] = {
    "bad_protocol",     "not_authenticated", "already_authenticated", "invalid_username",
    "invalid_password", "invalid_name",      "username_taken",        "bad_credentials",
    "too_many_attempts", "session_expired",  "registration_closed",   "guest_forbidden",
    "room_not_found",   "room_taken",        "not_room_host",         "not_in_room",
    "rate_limited",     "server_full",       "internal",
};
// Checks the count only, 19 names for codes 0 to 18; two names in swapped order would still
// compile.
static_assert(std::size(kErrorNames) == kLastErrorCode + 1u);

// Explicit ranges keep the answer independent of the locale, and bytes outside ASCII fail whether
// char is signed or not.
bool isUsernameByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

}  // namespace

std::vector<std::uint8_t> encode(const Message& message) {
    ByteWriter writer;
    writer.writeU16(static_cast<std::uint16_t>(message.index()));
    FieldWriter io(writer);
    std::visit([&io](const auto& body) { walk(io, body); }, message);
    return writer.take();
}

std::optional<Message> decode(std::span<const std::uint8_t> payload) {
    ByteReader reader(payload.data(), payload.size());
    std::uint16_t tag = reader.readU16();
    // Both tests must precede the table lookup: a one-byte payload yields no usable tag, and tag
    // 30 would index past the last reader.
    if (reader.error || tag >= kMessageCount) return std::nullopt;
    // Starts out as a default Hello, merely a placeholder until the chosen reader replaces it.
    Message message;
    if (!kReaders[tag](reader, message)) return std::nullopt;
    if (!reader.atEnd()) return std::nullopt;
    return message;
}

std::string_view errorName(std::uint8_t code) {
    // Code 200, for example, falls back to entry 18 instead of reading past the table.
    if (code > kLastErrorCode) return kErrorNames[kLastErrorCode];
    return kErrorNames[code];
}

// The cast selects the byte overload; without it this function would call itself forever.
std::string_view errorName(ServerError code) { return errorName(static_cast<std::uint8_t>(code)); }

bool isValidUsername(std::string_view username) {
    if (username.size() < 3 || username.size() > kUsernameMax) return false;
    for (char c : username) {
        if (!isUsernameByte(c)) return false;
    }
    return true;
}

// Length counts bytes, not characters: four two-byte UTF-8 letters already make 8 and pass.
bool isValidPassword(std::string_view password) { return password.size() >= 8 && password.size() <= kPasswordMax; }

}  // namespace pelmora::net::srv
