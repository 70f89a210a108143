// Codec of the game protocol. Each record has one field list (`walk`) that the writer and the reader
// both follow, so the two cannot drift apart; the reader enforces the limits given beside each field.
#include "client/session/game_protocol.hpp"

#include <algorithm>
#include <utility>

#include "engine/action_codec.hpp"
#include "engine/config_codec.hpp"
#include "engine/event_codec.hpp"

namespace pelmora::net {

using engine::ByteReader;
using engine::ByteWriter;

namespace {

constexpr std::uint8_t kLastRejectReason = static_cast<std::uint8_t>(RejectReason::Kicked);
constexpr std::uint8_t kLastRuleError = engine::kRuleErrorCount - 1;
constexpr std::uint8_t kLastBotLevel = 2;
// Protocol versions up to this one carry no takeoverLevel and no botLevel bytes.
constexpr std::uint16_t kLastVersionWithoutLevels = 2;

bool validTurnTimer(std::uint16_t seconds) { return seconds == 0 || (seconds >= 15 && seconds <= 600); }
bool validQuickCode(std::uint8_t code) { return code < game::kQuickMessages || code == game::kTypedText; }

// Appends each field in the current form; checks nothing.
class FieldWriter {
public:
    explicit FieldWriter(ByteWriter& writer) : out_(writer) {}

    std::uint16_t version() const { return game::kProtocolVersion; }
    void check(bool) {}
    void magic(const std::array<std::uint8_t, 4>& bytes) { out_.writeBytes(bytes.data(), bytes.size()); }
    void u8(std::uint8_t value, std::uint8_t = 0xFF) { out_.writeU8(value); }
    void u16(std::uint16_t value) { out_.writeU16(value); }
    void u32(std::uint32_t value) { out_.writeU32(value); }
    void u64(std::uint64_t value) { out_.writeU64(value); }
    void boolean(bool value) { out_.writeBool(value); }
    template <class Enum>
    void code(Enum value, std::uint8_t) { out_.writeU8(static_cast<std::uint8_t>(value)); }
    void text(const std::string& value, std::uint32_t) { out_.writeString(value); }
    void token(const SeatToken& value) { out_.writeBytes(value.data(), value.size()); }
    void blob(const std::vector<std::uint8_t>& value, std::uint32_t) {
        out_.writeU32(static_cast<std::uint32_t>(value.size()));
        out_.writeBytes(value.data(), value.size());
    }
    void config(const engine::GameConfig& value) { engine::writeConfig(out_, value); }
    void action(const engine::Action& value) { engine::writeAction(out_, value); }
    void event(const engine::Event& value) { engine::writeEvent(out_, value); }
    template <class T, class Walk>
    void list(const std::vector<T>& items, std::uint32_t, Walk walkItem) {
        out_.writeU32(static_cast<std::uint32_t>(items.size()));
        for (const T& item : items) walkItem(*this, item);
    }

private:
    ByteWriter& out_;
};

// Reads each field by its form and limit. The reader's own format version is 0 while it reads, so that
// readConfig, readAction and readEvent take the current engine forms whatever protocol version wrote the
// message; the caller's version is given back afterwards.
class FieldReader {
public:
    FieldReader(ByteReader& reader, std::uint16_t protocolVersion)
        : in_(reader), version_(protocolVersion), callerFormat_(reader.version) {
        in_.version = 0;
    }
    ~FieldReader() { in_.version = callerFormat_; }
    FieldReader(const FieldReader&) = delete;
    FieldReader& operator=(const FieldReader&) = delete;

    std::uint16_t version() const { return version_; }
    void check(bool valid) {
        if (!valid) in_.fail();
    }
    void magic(const std::array<std::uint8_t, 4>& bytes) {
        for (std::uint8_t expected : bytes) check(in_.readU8() == expected);
    }
    void u8(std::uint8_t& value, std::uint8_t max = 0xFF) {
        value = in_.readU8();
        check(value <= max);
    }
    void u16(std::uint16_t& value) { value = in_.readU16(); }
    void u32(std::uint32_t& value) { value = in_.readU32(); }
    void u64(std::uint64_t& value) { value = in_.readU64(); }
    void boolean(bool& value) { value = in_.readBool(); }
    template <class Enum>
    void code(Enum& value, std::uint8_t max) {
        std::uint8_t byte = 0;
        u8(byte, max);
        value = static_cast<Enum>(in_.error ? 0 : byte);
    }
    void text(std::string& value, std::uint32_t max) { in_.readString(value, max); }
    void token(SeatToken& value) {
        value.fill(0);
        if (in_.remaining() < value.size()) return in_.fail();
        for (auto& byte : value) byte = in_.readU8();
    }
    // Checked against the bytes present before anything is reserved.
    void blob(std::vector<std::uint8_t>& value, std::uint32_t max) {
        value.clear();
        std::uint32_t length = in_.readU32();
        if (in_.error || length > max || length > in_.remaining()) return in_.fail();
        value.assign(in_.data + in_.pos, in_.data + in_.pos + length);
        in_.pos += length;
    }
    void config(engine::GameConfig& value) { value = engine::readConfig(in_); }
    void action(engine::Action& value) { value = engine::readAction(in_); }
    void event(engine::Event& value) { value = engine::readEvent(in_); }
    // Grows item by item, so a claimed count reserves nothing; stops at the first refused item.
    template <class T, class Walk>
    void list(std::vector<T>& items, std::uint32_t max, Walk walkItem) {
        items.clear();
        std::uint32_t count = in_.readCount(max);
        for (std::uint32_t i = 0; i < count && !in_.error; ++i) {
            T item{};
            walkItem(*this, item);
            if (in_.error) break;
            items.push_back(std::move(item));
        }
    }

    bool failed() const { return in_.error; }

private:
    ByteReader& in_;
    std::uint16_t version_;
    std::uint32_t callerFormat_;
};

// ---- field lists of the shared records ----
// Io is FieldWriter (with const records) or FieldReader.

template <class Io, class R>
void walkSettings(Io& io, R& s) {
    io.config(s.config);
    io.u8(s.hostDeparture, 1);
    io.boolean(s.botTakeover);
    io.u16(s.takeoverDelay);
    io.u16(s.turnTimer);
    io.check(validTurnTimer(s.turnTimer));
    if (io.version() > kLastVersionWithoutLevels) io.u8(s.takeoverLevel, kLastBotLevel);
}

template <class Io, class R>
void walkSeat(Io& io, R& seat) {
    io.u8(seat.kind, LobbySeat::kBot);
    io.text(seat.name, game::kMaxName);
    io.boolean(seat.connected);
    io.boolean(seat.botControlled);
    if (io.version() > kLastVersionWithoutLevels) io.u8(seat.botLevel, kLastBotLevel);
}

template <class Io, class Seats>
void walkSeats(Io& io, Seats& seats) {
    io.list(seats, game::kMaxSeats, [](Io& inner, auto& seat) { walkSeat(inner, seat); });
}

}  // namespace

void writeRoomSettings(ByteWriter& writer, const RoomSettings& settings) {
    FieldWriter io(writer);
    walkSettings(io, settings);
}

RoomSettings readRoomSettings(ByteReader& reader, std::uint16_t protocolVersion) {
    FieldReader io(reader, protocolVersion);
    RoomSettings settings;
    walkSettings(io, settings);
    return settings;
}

void writeLobbySeats(ByteWriter& writer, const std::vector<LobbySeat>& seats) {
    FieldWriter io(writer);
    walkSeats(io, seats);
}

std::vector<LobbySeat> readLobbySeats(ByteReader& reader, std::uint16_t protocolVersion) {
    FieldReader io(reader, protocolVersion);
    std::vector<LobbySeat> seats;
    walkSeats(io, seats);
    return seats;
}

}  // namespace pelmora::net

namespace pelmora::net::game {

namespace {

// ---- field lists of the messages, in wire order ----

// R is the record T, const (written) or not (read).
template <class R, class T>
concept Record = std::is_same_v<std::remove_const_t<R>, T>;

template <class Io, Record<msg::Join> R>
void walk(Io& io, R& m) {
    io.magic(kJoinMagic);
    // The versions are the host's to judge (it answers BadProtocol), not the decoder's.
    io.u16(m.protocolVersion);
    io.u32(m.subVersion);
    io.text(m.roomCode, kMaxRoomCode);
    io.text(m.playerName, kMaxName);
    io.token(m.seatToken);
    io.u16(m.listenPort);
}

template <class Io, Record<msg::Welcome> R>
void walk(Io& io, R& m) {
    io.u8(m.seat);
    io.token(m.seatToken);
}

template <class Io, Record<msg::Reject> R>
void walk(Io& io, R& m) {
    io.code(m.reason, kLastRejectReason);
}

template <class Io, Record<msg::LobbyState> R>
void walk(Io& io, R& m) {
    io.text(m.roomCode, kMaxRoomCode);
    walkSettings(io, m.settings);
    walkSeats(io, m.seats);
    io.u8(m.hostSeat);
    io.boolean(m.started);
    io.u8(m.backupSeat);
    io.text(m.backupAddress, kMaxBackupAddress);
}

template <class Io, Record<msg::SetName> R>
void walk(Io& io, R& m) {
    io.text(m.name, kMaxName);
}

template <class Io, Record<msg::StateUpdate> R>
void walk(Io& io, R& m) {
    io.list(m.events, kMaxEvents, [](Io& inner, auto& event) { inner.event(event); });
    io.blob(m.snapshot, kMaxBlobBytes);
}

template <class Io, Record<msg::SubmitAction> R>
void walk(Io& io, R& m) {
    io.action(m.action);
}

template <class Io, Record<msg::ActionRejected> R>
void walk(Io& io, R& m) {
    io.code(m.error, kLastRuleError);
}

template <class Io, class R>
void walk(Io& io, R& m) requires Record<R, msg::Ping> || Record<R, msg::Pong> {
    io.u32(m.value);
}

template <class Io, Record<msg::ResumeData> R>
void walk(Io& io, R& m) {
    io.text(m.roomCode, kMaxRoomCode);
    walkSettings(io, m.settings);
    io.u64(m.seed);
    walkSeats(io, m.seats);
    io.list(m.seatTokens, kMaxSeats, [](Io& inner, auto& token) { inner.token(token); });
}

template <class Io, Record<msg::ResumeActions> R>
void walk(Io& io, R& m) {
    io.u32(m.firstIndex);
    io.list(m.actions, kMaxResumeActions, [](Io& inner, auto& action) { inner.action(action); });
}

template <class Io, Record<msg::Leave> R>
void walk(Io&, R&) {}

template <class Io, Record<msg::Chat> R>
void walk(Io& io, R& m) {
    io.text(m.text, kMaxChatText);
    io.u8(m.quickCode);
    io.check(validQuickCode(m.quickCode));
}

template <class Io, Record<msg::ChatRelay> R>
void walk(Io& io, R& m) {
    io.u8(m.seat);
    io.text(m.text, kMaxChatText);
    io.u8(m.quickCode);
    io.check(validQuickCode(m.quickCode));
    io.boolean(m.history);
}

template <class Io, Record<msg::TurnTimers> R>
void walk(Io& io, R& m) {
    io.list(m.timers, kMaxSeats, [](Io& inner, auto& timer) {
        inner.u8(timer.seat);
        inner.u16(timer.tenthsLeft);
    });
}

template <class Io, Record<msg::GameLog> R>
void walk(Io& io, R& m) {
    io.blob(m.log, kMaxBlobBytes);
}

template <std::size_t Tag>
DecodeResult decodeBody(engine::ByteReader& reader, std::uint16_t protocolVersion) {
    FieldReader io(reader, protocolVersion);
    std::variant_alternative_t<Tag, Message> record{};
    walk(io, record);
    if (io.failed() || !reader.atEnd()) return DecodeError::Malformed;
    return Message(std::in_place_index<Tag>, std::move(record));
}

using BodyDecoder = DecodeResult (*)(engine::ByteReader&, std::uint16_t);

template <std::size_t... Tags>
constexpr std::array<BodyDecoder, sizeof...(Tags)> bodyDecoders(std::index_sequence<Tags...>) {
    return {&decodeBody<Tags>...};
}

constexpr auto kBodyDecoders = bodyDecoders(std::make_index_sequence<kMessageCount>{});

}  // namespace

std::vector<std::uint8_t> encodeGameMessage(const Message& message) {
    engine::ByteWriter writer;
    writer.writeU16(static_cast<std::uint16_t>(message.index()));
    FieldWriter io(writer);
    std::visit([&io](const auto& record) { walk(io, record); }, message);
    return writer.take();
}

DecodeResult decodeGameMessage(const std::uint8_t* bytes, std::size_t size, std::uint16_t protocolVersion) {
    engine::ByteReader reader(bytes, size);
    std::uint16_t tag = reader.readU16();
    if (reader.error) return DecodeError::Malformed;
    if (tag >= kMessageCount) return DecodeError::BadTag;
    return kBodyDecoders[tag](reader, protocolVersion);
}

}  // namespace pelmora::net::game
