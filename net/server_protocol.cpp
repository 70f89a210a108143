// Codec of the client-server protocol: one writer and one reader per message, the shared records,
// the field limits that decode enforces, the error identifiers and the account rules.
#include "net/server_protocol.hpp"

#include <array>
#include <iterator>
#include <utility>

#include "engine/bytes.hpp"

namespace pelmora::net::srv {

using engine::ByteReader;
using engine::ByteWriter;

namespace {

// Field maxima, part of the format: the receiver refuses a message in which any text or list exceeds one.
constexpr std::uint32_t kUsernameMax = 20;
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
constexpr std::uint32_t kLeaderboardMax = 200;
constexpr std::uint32_t kRoomListMax = 200;
constexpr std::uint32_t kNewAchievementsMax = 32;
constexpr std::uint8_t kLastErrorCode = static_cast<std::uint8_t>(ServerError::Internal);
constexpr std::uint8_t kLastOutcome = 2;

constexpr std::uint8_t kHelloMagic[4] = {'P', 'M', 'S', 'V'};

// ---- shared pieces ----

std::string readText(ByteReader& reader, std::uint32_t maxLength) {
    std::string text;
    reader.readString(text, maxLength);
    return text;
}

void writeToken(ByteWriter& writer, const Token& token) { writer.writeBytes(token.data(), token.size()); }

void readToken(ByteReader& reader, Token& token) {
    if (reader.remaining() < token.size()) {
        reader.fail();
        token.fill(0);
        return;
    }
    for (auto& byte : token) byte = reader.readU8();
}

template <class T, class WriteElement>
void writeList(ByteWriter& writer, const std::vector<T>& list, WriteElement writeElement) {
    writer.writeU32(static_cast<std::uint32_t>(list.size()));
    for (const T& element : list) writeElement(writer, element);
}

// Grows the list one element at a time as elements are read, so an announced count reserves nothing;
// stops at the first element during which the error flag was set.
template <class T, class ReadElement>
void readList(ByteReader& reader, std::vector<T>& list, std::uint32_t maxCount, ReadElement readElement) {
    list.clear();
    std::uint32_t count = reader.readCount(maxCount);
    for (std::uint32_t i = 0; i < count && !reader.error; ++i) {
        T element{};
        readElement(reader, element);
        if (reader.error) break;
        list.push_back(std::move(element));
    }
}

void writeTextElement(ByteWriter& writer, const std::string& text) { writer.writeString(text); }

// ---- shared records ----

void write(ByteWriter& w, const AchievementEntry& e) {
    w.writeString(e.id);
    w.writeU64(e.unlockedAt);
}
void read(ByteReader& r, AchievementEntry& e) {
    e.id = readText(r, kAchievementIdMax);
    e.unlockedAt = r.readU64();
}

void write(ByteWriter& w, const RecentGame& g) {
    w.writeU64(g.finishedAt);
    w.writeU8(g.playerCount);
    w.writeU8(g.victoryPoints);
    w.writeBool(g.winner);
}
void read(ByteReader& r, RecentGame& g) {
    g.finishedAt = r.readU64();
    g.playerCount = r.readU8();
    g.victoryPoints = r.readU8();
    g.winner = r.readBool();
}

void write(ByteWriter& w, const AccountProfile& p) {
    w.writeString(p.username);
    w.writeString(p.displayName);
    w.writeU8(p.color);
    w.writeU8(p.avatar);
    w.writeBool(p.guest);
    w.writeU32(p.games);
    w.writeU32(p.wins);
    w.writeU32(p.victoryPoints);
    w.writeU32(p.rating);
    w.writeU32(p.streak);
    w.writeU32(p.bestStreak);
    w.writeU32(p.longestRoads);
    w.writeU32(p.largestArmies);
    writeList(w, p.achievements, [](ByteWriter& out, const AchievementEntry& e) { write(out, e); });
    writeList(w, p.recentGames, [](ByteWriter& out, const RecentGame& g) { write(out, g); });
}
void read(ByteReader& r, AccountProfile& p) {
    p.username = readText(r, kProfileUsernameMax);
    p.displayName = readText(r, kDisplayNameMax);
    p.color = r.readU8();
    p.avatar = r.readU8();
    p.guest = r.readBool();
    p.games = r.readU32();
    p.wins = r.readU32();
    p.victoryPoints = r.readU32();
    p.rating = r.readU32();
    p.streak = r.readU32();
    p.bestStreak = r.readU32();
    p.longestRoads = r.readU32();
    p.largestArmies = r.readU32();
    readList(r, p.achievements, kProfileListMax, [](ByteReader& in, AchievementEntry& e) { read(in, e); });
    readList(r, p.recentGames, kProfileListMax, [](ByteReader& in, RecentGame& g) { read(in, g); });
}

void write(ByteWriter& w, const LeaderboardEntry& e) {
    w.writeString(e.username);
    w.writeString(e.displayName);
    w.writeU8(e.avatar);
    w.writeU8(e.color);
    w.writeU32(e.rating);
    w.writeU32(e.games);
    w.writeU32(e.wins);
}
void read(ByteReader& r, LeaderboardEntry& e) {
    e.username = readText(r, kUsernameMax);
    e.displayName = readText(r, kDisplayNameMax);
    e.avatar = r.readU8();
    e.color = r.readU8();
    e.rating = r.readU32();
    e.games = r.readU32();
    e.wins = r.readU32();
}

void write(ByteWriter& w, const RoomListEntry& e) {
    w.writeString(e.code);
    w.writeString(e.name);
    w.writeU8(e.players);
    w.writeU8(e.seats);
    w.writeBool(e.started);
}
void read(ByteReader& r, RoomListEntry& e) {
    e.code = readText(r, kRoomCodeMax);
    e.name = readText(r, kDisplayNameMax);
    e.players = r.readU8();
    e.seats = r.readU8();
    e.started = r.readBool();
}

void write(ByteWriter& w, const ResultPlayer& p) {
    w.writeBool(p.human);
    w.writeString(p.name);
    w.writeU8(p.victoryPoints);
    w.writeBool(p.winner);
    w.writeBool(p.longestRoad);
    w.writeBool(p.largestArmy);
}
void read(ByteReader& r, ResultPlayer& p) {
    p.human = r.readBool();
    p.name = readText(r, kDisplayNameMax);
    p.victoryPoints = r.readU8();
    p.winner = r.readBool();
    p.longestRoad = r.readBool();
    p.largestArmy = r.readBool();
}

// ---- message bodies, client to server ----

void write(ByteWriter& w, const msg::Hello& m) {
    w.writeBytes(kHelloMagic, sizeof kHelloMagic);
    w.writeU16(m.protocolVersion);
    w.writeU32(m.revision);
    w.writeString(m.clientVersion);
}
void read(ByteReader& r, msg::Hello& m) {
    // The version is not judged here: the server refuses any other than 1 with its own answer.
    for (std::uint8_t expected : kHelloMagic) {
        if (r.readU8() != expected) r.fail();
    }
    m.protocolVersion = r.readU16();
    m.revision = r.readU32();
    m.clientVersion = readText(r, kVersionTextMax);
}

void write(ByteWriter& w, const msg::Register& m) {
    w.writeString(m.username);
    w.writeString(m.password);
    w.writeString(m.displayName);
    w.writeString(m.inviteCode);
}
void read(ByteReader& r, msg::Register& m) {
    m.username = readText(r, kUsernameMax);
    m.password = readText(r, kPasswordMax);
    m.displayName = readText(r, kDisplayNameMax);
    m.inviteCode = readText(r, kInviteCodeMax);
}

void write(ByteWriter& w, const msg::Login& m) {
    w.writeString(m.username);
    w.writeString(m.password);
}
void read(ByteReader& r, msg::Login& m) {
    m.username = readText(r, kUsernameMax);
    m.password = readText(r, kPasswordMax);
}

void write(ByteWriter& w, const msg::ResumeSession& m) { writeToken(w, m.token); }
void read(ByteReader& r, msg::ResumeSession& m) { readToken(r, m.token); }

void write(ByteWriter& w, const msg::GuestLogin& m) { w.writeString(m.displayName); }
void read(ByteReader& r, msg::GuestLogin& m) { m.displayName = readText(r, kDisplayNameMax); }

void write(ByteWriter&, const msg::Logout&) {}
void read(ByteReader&, msg::Logout&) {}

void write(ByteWriter& w, const msg::UpgradeGuest& m) {
    w.writeString(m.username);
    w.writeString(m.password);
    w.writeString(m.inviteCode);
}
void read(ByteReader& r, msg::UpgradeGuest& m) {
    m.username = readText(r, kUsernameMax);
    m.password = readText(r, kPasswordMax);
    m.inviteCode = readText(r, kInviteCodeMax);
}

void write(ByteWriter& w, const msg::ChangePassword& m) {
    w.writeString(m.currentPassword);
    w.writeString(m.newPassword);
}
void read(ByteReader& r, msg::ChangePassword& m) {
    m.currentPassword = readText(r, kPasswordMax);
    m.newPassword = readText(r, kPasswordMax);
}

void write(ByteWriter& w, const msg::UpdateProfile& m) {
    w.writeString(m.displayName);
    w.writeU8(m.color);
    w.writeU8(m.avatar);
}
void read(ByteReader& r, msg::UpdateProfile& m) {
    m.displayName = readText(r, kDisplayNameMax);
    m.color = r.readU8();
    m.avatar = r.readU8();
}

void write(ByteWriter& w, const msg::GetProfile& m) { w.writeString(m.username); }
void read(ByteReader& r, msg::GetProfile& m) { m.username = readText(r, kProfileUsernameMax); }

void write(ByteWriter&, const msg::GetLeaderboard&) {}
void read(ByteReader&, msg::GetLeaderboard&) {}

void write(ByteWriter& w, const msg::CreateRoom& m) {
    w.writeString(m.code);
    w.writeBool(m.listed);
    w.writeString(m.name);
    w.writeU8(m.players);
    w.writeU8(m.seats);
}
void read(ByteReader& r, msg::CreateRoom& m) {
    m.code = readText(r, kRoomCodeMax);
    m.listed = r.readBool();
    m.name = readText(r, kDisplayNameMax);
    m.players = r.readU8();
    m.seats = r.readU8();
}

void write(ByteWriter& w, const msg::UpdateRoom& m) {
    w.writeU8(m.players);
    w.writeU8(m.seats);
    w.writeBool(m.started);
}
void read(ByteReader& r, msg::UpdateRoom& m) {
    m.players = r.readU8();
    m.seats = r.readU8();
    m.started = r.readBool();
}

void write(ByteWriter&, const msg::CloseRoom&) {}
void read(ByteReader&, msg::CloseRoom&) {}

void write(ByteWriter& w, const msg::JoinRoom& m) { w.writeString(m.code); }
void read(ByteReader& r, msg::JoinRoom& m) { m.code = readText(r, kRoomCodeMax); }

void write(ByteWriter&, const msg::ListRooms&) {}
void read(ByteReader&, msg::ListRooms&) {}

void write(ByteWriter& w, const msg::Signal& m) {
    w.writeU32(m.peer);
    w.writeBool(m.fromListener);
    w.writeU32(m.session);
    w.writeU8(m.kind);
    w.writeString(m.payload);
    w.writeString(m.detail);
}
void read(ByteReader& r, msg::Signal& m) {
    m.peer = r.readU32();
    m.fromListener = r.readBool();
    m.session = r.readU32();
    m.kind = r.readU8();
    m.payload = readText(r, kSignalPayloadMax);
    m.detail = readText(r, kSignalDetailMax);
}

void write(ByteWriter& w, const msg::SubmitResult& m) {
    w.writeString(m.roomCode);
    w.writeU64(m.fingerprint);
    w.writeU8(m.seat);
    w.writeU32(m.turns);
    writeList(w, m.players, [](ByteWriter& out, const ResultPlayer& p) { write(out, p); });
}
void read(ByteReader& r, msg::SubmitResult& m) {
    m.roomCode = readText(r, kRoomCodeMax);
    m.fingerprint = r.readU64();
    m.seat = r.readU8();
    m.turns = r.readU32();
    readList(r, m.players, kResultPlayersMax, [](ByteReader& in, ResultPlayer& p) { read(in, p); });
}

void write(ByteWriter& w, const msg::Ping& m) { w.writeU32(m.value); }
void read(ByteReader& r, msg::Ping& m) { m.value = r.readU32(); }

// ---- message bodies, server to client ----

void write(ByteWriter& w, const msg::Welcome& m) {
    w.writeString(m.serverVersion);
    w.writeU32(m.clientId);
    writeList(w, m.iceServers, writeTextElement);
    w.writeString(m.motd);
    w.writeBool(m.registrationOpen);
    w.writeBool(m.inviteRequired);
}
void read(ByteReader& r, msg::Welcome& m) {
    m.serverVersion = readText(r, kVersionTextMax);
    m.clientId = r.readU32();
    readList(r, m.iceServers, kIceServersMax,
             [](ByteReader& in, std::string& url) { in.readString(url, kIceServerMax); });
    m.motd = readText(r, kMotdMax);
    m.registrationOpen = r.readBool();
    m.inviteRequired = r.readBool();
}

void write(ByteWriter& w, const msg::Error& m) {
    w.writeU16(m.requestTag);
    w.writeU8(m.code);
}
void read(ByteReader& r, msg::Error& m) {
    m.requestTag = r.readU16();
    m.code = r.readU8();
    if (m.code > kLastErrorCode) r.fail();
}

void write(ByteWriter& w, const msg::Ok& m) { w.writeU16(m.requestTag); }
void read(ByteReader& r, msg::Ok& m) { m.requestTag = r.readU16(); }

void write(ByteWriter& w, const msg::SignedIn& m) {
    write(w, m.profile);
    writeToken(w, m.token);
}
void read(ByteReader& r, msg::SignedIn& m) {
    read(r, m.profile);
    readToken(r, m.token);
}

void write(ByteWriter& w, const msg::Profile& m) { write(w, m.profile); }
void read(ByteReader& r, msg::Profile& m) { read(r, m.profile); }

void write(ByteWriter& w, const msg::Leaderboard& m) {
    writeList(w, m.entries, [](ByteWriter& out, const LeaderboardEntry& e) { write(out, e); });
}
void read(ByteReader& r, msg::Leaderboard& m) {
    readList(r, m.entries, kLeaderboardMax, [](ByteReader& in, LeaderboardEntry& e) { read(in, e); });
}

void write(ByteWriter& w, const msg::RoomCreated& m) { w.writeString(m.code); }
void read(ByteReader& r, msg::RoomCreated& m) { m.code = readText(r, kRoomCodeMax); }

void write(ByteWriter& w, const msg::RoomJoined& m) {
    w.writeString(m.code);
    w.writeU32(m.hostPeer);
    w.writeString(m.name);
}
void read(ByteReader& r, msg::RoomJoined& m) {
    m.code = readText(r, kRoomCodeMax);
    m.hostPeer = r.readU32();
    m.name = readText(r, kDisplayNameMax);
}

void write(ByteWriter& w, const msg::RoomList& m) {
    writeList(w, m.rooms, [](ByteWriter& out, const RoomListEntry& e) { write(out, e); });
}
void read(ByteReader& r, msg::RoomList& m) {
    readList(r, m.rooms, kRoomListMax, [](ByteReader& in, RoomListEntry& e) { read(in, e); });
}

void write(ByteWriter& w, const msg::ResultRecorded& m) {
    w.writeU8(m.outcome);
    writeList(w, m.achievements, writeTextElement);
}
void read(ByteReader& r, msg::ResultRecorded& m) {
    m.outcome = r.readU8();
    if (m.outcome > kLastOutcome) r.fail();
    readList(r, m.achievements, kNewAchievementsMax,
             [](ByteReader& in, std::string& id) { in.readString(id, kAchievementIdMax); });
}

void write(ByteWriter& w, const msg::Pong& m) { w.writeU32(m.value); }
void read(ByteReader& r, msg::Pong& m) { m.value = r.readU32(); }

// ---- dispatch by tag ----

using BodyReader = bool (*)(ByteReader&, Message&);

template <std::size_t Tag>
bool readAlternative(ByteReader& reader, Message& out) {
    std::variant_alternative_t<Tag, Message> body{};
    read(reader, body);
    if (reader.error) return false;
    out.emplace<Tag>(std::move(body));
    return true;
}

template <std::size_t... Tags>
constexpr std::array<BodyReader, sizeof...(Tags)> makeReaders(std::index_sequence<Tags...>) {
    return {&readAlternative<Tags>...};
}

constexpr auto kReaders = makeReaders(std::make_index_sequence<kMessageCount>{});

constexpr std::string_view kErrorNames[] = {
    "bad_protocol",     "not_authenticated", "already_authenticated", "invalid_username",
    "invalid_password", "invalid_name",      "username_taken",        "bad_credentials",
    "too_many_attempts", "session_expired",  "registration_closed",   "guest_forbidden",
    "room_not_found",   "room_taken",        "not_room_host",         "not_in_room",
    "rate_limited",     "server_full",       "internal",
};
static_assert(std::size(kErrorNames) == kLastErrorCode + 1u);

bool isUsernameByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

}  // namespace

std::vector<std::uint8_t> encode(const Message& message) {
    ByteWriter writer;
    writer.writeU16(static_cast<std::uint16_t>(message.index()));
    std::visit([&writer](const auto& body) { write(writer, body); }, message);
    return writer.take();
}

std::optional<Message> decode(std::span<const std::uint8_t> payload) {
    ByteReader reader(payload.data(), payload.size());
    std::uint16_t tag = reader.readU16();
    if (reader.error || tag >= kMessageCount) return std::nullopt;
    Message message;
    if (!kReaders[tag](reader, message)) return std::nullopt;
    if (!reader.atEnd()) return std::nullopt;
    return message;
}

std::string_view errorName(std::uint8_t code) {
    if (code > kLastErrorCode) return kErrorNames[kLastErrorCode];
    return kErrorNames[code];
}

std::string_view errorName(ServerError code) { return errorName(static_cast<std::uint8_t>(code)); }

bool isValidUsername(std::string_view username) {
    if (username.size() < 3 || username.size() > kUsernameMax) return false;
    for (char c : username) {
        if (!isUsernameByte(c)) return false;
    }
    return true;
}

bool isValidPassword(std::string_view password) { return password.size() >= 8 && password.size() <= kPasswordMax; }

}  // namespace pelmora::net::srv
