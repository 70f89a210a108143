// Codec of the game protocol. Each record has one field list (`walk`) that the writer and the reader
// both follow, so the two cannot drift apart; the reader enforces the limits given beside each field.
#include "client/session/game_protocol.hpp"

#include <algorithm>
#include <utility>

#include "engine/action_codec.hpp"
#include "engine/bytes_walk.hpp"
#include "engine/config_codec.hpp"
#include "engine/event_codec.hpp"

namespace pelmora::client {

using engine::ByteReader;
using engine::ByteWriter;
using engine::WalkedAs;

namespace {

// Inclusive bound for the Reject reason byte: 5 decodes and 6 is refused. An enumerator added
// after Kicked has to move this bound, or the reader refuses the new reason.
constexpr std::uint8_t kLastRejectReason = static_cast<std::uint8_t>(RejectReason::Kicked);
constexpr std::uint8_t kLastRuleError = engine::kRuleErrorCount - 1;
constexpr std::uint8_t kLastBotLevel = 2;
// Protocol versions up to this one carry no takeoverLevel and no botLevel bytes.
constexpr std::uint16_t kLastVersionWithoutLevels = 2;

// Zero stands apart from the range because it means no timer, so 1 to 14 are refused although 0
// passes.
bool validTurnTimer(std::uint16_t seconds) { return seconds == 0 || (seconds >= 15 && seconds <= 600); }
// Codes 0 to 7 and 255 pass; 8 to 254 are refused.
bool validQuickCode(std::uint8_t code) { return code < protocol::kQuickMessages || code == protocol::kTypedText; }

// The byte library's walkers, with the protocol's version and its engine records. The writer always
// writes the current protocol version's form.
class FieldWriter : public engine::FieldWriter {
public:
    explicit FieldWriter(ByteWriter& writer) : engine::FieldWriter(writer) {}

    // Constant, so the version tests in walkSettings and walkSeat hold on every write and the
    // level bytes are written even for a record decoded from a version 2 message.
    std::uint16_t protocolVersion() const { return protocol::kProtocolVersion; }
    void config(const engine::GameConfig& value) { engine::writeConfig(bytes(), value); }
    void action(const engine::Action& value) { engine::writeAction(bytes(), value); }
    void event(const engine::Event& value) { engine::writeEvent(bytes(), value); }
};

// The reader's own format version is 0 while it reads, so that readConfig, readAction and readEvent take
// the current engine forms whatever protocol version wrote the message; the caller's version is given
// back afterwards.
class FieldReader : public engine::FieldReader {
public:
    // callerFormat_ takes reader.version in the initializer list, before the body sets it to 0;
    // saving it any later would lose the caller's value.
    FieldReader(ByteReader& reader, std::uint16_t protocolVersion)
        : engine::FieldReader(reader), protocolVersion_(protocolVersion), callerFormat_(reader.version) {
        reader.version = 0;
    }
    // Runs on every way out of a reading function, failed reads included. The reader must
    // therefore outlive this object, and copying is deleted so that one object alone gives the
    // version back.
    ~FieldReader() { bytes().version = callerFormat_; }
    FieldReader(const FieldReader&) = delete;
    FieldReader& operator=(const FieldReader&) = delete;

    std::uint16_t protocolVersion() const { return protocolVersion_; }
    void config(engine::GameConfig& value) { value = engine::readConfig(bytes()); }
    void action(engine::Action& value) { value = engine::readAction(bytes()); }
    void event(engine::Event& value) { value = engine::readEvent(bytes()); }

private:
    std::uint16_t protocolVersion_;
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
    // Read at version 2 the field keeps the record's default of 1 and no byte is consumed. The
    // same condition guards botLevel in walkSeat; the two have to agree or the fields after them
    // shift.
    if (io.protocolVersion() > kLastVersionWithoutLevels) io.u8(s.takeoverLevel, kLastBotLevel);
}

// At the current version a seat takes 8 bytes plus its name: kind, a u32 name length, two flags
// and the level. "Ann" makes 11.
template <class Io, class R>
void walkSeat(Io& io, R& seat) {
    io.u8(seat.kind, LobbySeat::kBot);
    io.text(seat.name, protocol::kMaxName);
    io.boolean(seat.connected);
    io.boolean(seat.botControlled);
    if (io.protocolVersion() > kLastVersionWithoutLevels) io.u8(seat.botLevel, kLastBotLevel);
}

template <class Io, class Seats>
void walkSeats(Io& io, Seats& seats) {
    io.list(seats, protocol::kMaxSeats, [&io](auto& seat) { walkSeat(io, seat); });
}

}  // namespace

void writeRoomSettings(ByteWriter& writer, const RoomSettings& settings) {
    FieldWriter io(writer);
    walkSettings(io, settings);
}

// Returns whatever was filled in even when a field was refused, so the caller has to look at
// reader.error before using the result. Bytes after the settings are left unread, since the record
// may sit inside a larger one.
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

// As with readRoomSettings, a refused field shows only in reader.error; the returned vector is not
// proof of success.
std::vector<LobbySeat> readLobbySeats(ByteReader& reader, std::uint16_t protocolVersion) {
    FieldReader io(reader, protocolVersion);
    std::vector<LobbySeat> seats;
    walkSeats(io, seats);
    return seats;
}

}  // namespace pelmora::client

namespace pelmora::client::protocol {

namespace {

// ---- field lists of the messages, in wire order ----

template <class Io, WalkedAs<msg::Join> R>
void walk(Io& io, R& m) {
    // Comes straight after the tag, so a Join opens with 00 00 50 4D 4E 50. Other magic bytes make
    // the whole message Malformed.
    io.magic(kJoinMagic);
    // The versions are the host's to judge (it answers BadProtocol), not the decoder's.
    io.u16(m.protocolVersion);
    io.u32(m.subVersion);
    io.text(m.roomCode, kMaxRoomCode);
    io.text(m.playerName, kMaxName);
    io.fixed(m.seatToken);
    io.u16(m.listenPort);
}

template <class Io, WalkedAs<msg::Welcome> R>
void walk(Io& io, R& m) {
    // Any byte value decodes, 200 included. Whoever indexes by this seat has to test its range
    // first.
    io.u8(m.seat);
    io.fixed(m.seatToken);
}

template <class Io, WalkedAs<msg::Reject> R>
void walk(Io& io, R& m) {
    io.code(m.reason, kLastRejectReason);
}

template <class Io, WalkedAs<msg::LobbyState> R>
void walk(Io& io, R& m) {
    io.text(m.roomCode, kMaxRoomCode);
    walkSettings(io, m.settings);
    walkSeats(io, m.seats);
    // Neither hostSeat nor backupSeat is compared with the number of seats just read: an empty
    // seat list with host 200 decodes.
    io.u8(m.hostSeat);
    io.boolean(m.started);
    io.u8(m.backupSeat);
    io.text(m.backupAddress, kMaxBackupAddress);
}

template <class Io, WalkedAs<msg::SetName> R>
void walk(Io& io, R& m) {
    io.text(m.name, kMaxName);
}

template <class Io, WalkedAs<msg::StateUpdate> R>
void walk(Io& io, R& m) {
    io.list(m.events, kMaxEvents, [&io](auto& event) { io.event(event); });
    // The snapshot is carried as opaque bytes; its length is limited here but its content is not
    // parsed.
    io.blob(m.snapshot, kMaxBlobBytes);
}

template <class Io, WalkedAs<msg::SubmitAction> R>
void walk(Io& io, R& m) {
    io.action(m.action);
}

template <class Io, WalkedAs<msg::ActionRejected> R>
void walk(Io& io, R& m) {
    io.code(m.error, kLastRuleError);
}

// Ping and Pong have the same body, so one list serves both and only the tag tells them apart.
template <class Io, class R>
void walk(Io& io, R& m) requires WalkedAs<R, msg::Ping> || WalkedAs<R, msg::Pong> {
    io.u32(m.value);
}

template <class Io, WalkedAs<msg::ResumeData> R>
void walk(Io& io, R& m) {
    io.text(m.roomCode, kMaxRoomCode);
    walkSettings(io, m.settings);
    io.u64(m.seed);
    walkSeats(io, m.seats);
    // The count of tokens is independent of the count of seats: 8 seats with no token decode. Code
    // that pairs the two lists has to compare their sizes.
    io.list(m.seatTokens, kMaxSeats, [&io](auto& token) { io.fixed(token); });
}

template <class Io, WalkedAs<msg::ResumeActions> R>
void walk(Io& io, R& m) {
    io.u32(m.firstIndex);
    io.list(m.actions, kMaxResumeActions, [&io](auto& action) { io.action(action); });
}

// The tag is the whole message; decodeBody still refuses any byte after it.
template <class Io, WalkedAs<msg::Leave> R>
void walk(Io&, R&) {}

template <class Io, WalkedAs<msg::Chat> R>
void walk(Io& io, R& m) {
    io.text(m.text, kMaxChatText);
    io.u8(m.quickCode);
    // Text and code are checked separately, so a message with both text and a quick code from 0 to
    // 7 decodes.
    io.check(validQuickCode(m.quickCode));
}

template <class Io, WalkedAs<msg::ChatRelay> R>
void walk(Io& io, R& m) {
    io.u8(m.seat);
    io.text(m.text, kMaxChatText);
    io.u8(m.quickCode);
    io.check(validQuickCode(m.quickCode));
    io.boolean(m.history);
}

template <class Io, WalkedAs<msg::TurnTimers> R>
void walk(Io& io, R& m) {
    io.list(m.timers, kMaxSeats, [&io](auto& timer) {
        io.u8(timer.seat);
        io.u16(timer.tenthsLeft);
    });
}

template <class Io, WalkedAs<msg::GameLog> R>
void walk(Io& io, R& m) {
    io.blob(m.log, kMaxBlobBytes);
}

// The record starts from its defaults, which is what the level fields keep when an old version
// skips them. After a refused field the partly filled record is dropped and only the error leaves
// this function.
template <std::size_t Tag>
DecodeResult decodeBody(engine::ByteReader& reader, std::uint16_t protocolVersion) {
    FieldReader io(reader, protocolVersion);
    std::variant_alternative_t<Tag, Message> record{};
    walk(io, record);
    if (io.failed() || !reader.atEnd()) return DecodeError::Malformed;
    return Message(std::in_place_index<Tag>, std::move(record));
}

using BodyDecoder = DecodeResult (*)(engine::ByteReader&, std::uint16_t);

// Expands to one decoder per index in the order of the Message variant, so entry 8 reads a Ping. A
// record added to the variant without a matching walk does not compile.
template <std::size_t... Tags>
constexpr std::array<BodyDecoder, sizeof...(Tags)> bodyDecoders(std::index_sequence<Tags...>) {
    return {&decodeBody<Tags>...};
}

constexpr auto kBodyDecoders = bodyDecoders(std::make_index_sequence<kMessageCount>{});

}  // namespace

std::vector<std::uint8_t> encodeGameMessage(const Message& message) {
    engine::ByteWriter writer;
    // The variant index is the wire tag, so reordering the alternatives of Message changes the
    // format.
    writer.writeU16(static_cast<std::uint16_t>(message.index()));
    FieldWriter io(writer);
    std::visit([&io](const auto& record) { walk(io, record); }, message);
    return writer.take();
}

DecodeResult decodeGameMessage(const std::uint8_t* bytes, std::size_t size, std::uint16_t protocolVersion) {
    engine::ByteReader reader(bytes, size);
    std::uint16_t tag = reader.readU16();
    if (reader.error) return DecodeError::Malformed;
    // Has to come before the table lookup below, which does not check its index. Tag 17 is the
    // first one refused.
    if (tag >= kMessageCount) return DecodeError::BadTag;
    return kBodyDecoders[tag](reader, protocolVersion);
}

}  // namespace pelmora::client::protocol
