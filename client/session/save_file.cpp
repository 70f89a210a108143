// PMSG writer and reader. The reader's checks run in a fixed order, and the first that fails names the
// error: magic, version, the layout of the lengths, the embedded message, the log, agreement, replay.
#include "client/session/save_file.hpp"

#include <array>
#include <algorithm>
#include <utility>

#include "client/session/atomic_file.hpp"
#include "engine/bytes.hpp"

namespace pelmora::client {

namespace {

constexpr std::array<std::uint8_t, 4> kMagic{'P', 'M', 'S', 'G'};
// The reader refuses any kind above this one. The test relies on the SaveKind values running from
// 0 without gaps, and a kind added after Replay has to move this constant.
constexpr std::uint8_t kLastKind = static_cast<std::uint8_t>(SaveKind::Replay);
// The game protocol version of the message inside a version-1 file; version 2 holds the current one.
constexpr std::uint16_t kVersionOneProtocol = 2;

}  // namespace

// The writer stores this log and the reader replays it, so both sides derive the game from the
// same record fields. The version is always the current one, whatever version a log that was read
// had.
engine::GameLog makeGameLog(const SaveRecord& record) {
    engine::GameLog log;
    log.version = engine::kGameLogVersion;
    log.config = record.resume.settings.config;
    log.seed = record.resume.seed;
    log.actions = record.actions;
    return log;
}

// The fixed part is 4 + 2 + 1 + 8 + 1 bytes up to the seat, and 4 for each of the two lengths, 24
// in all. The order of the writes is the file format, and readSaveFile reads in the same order.
std::vector<std::uint8_t> writeSaveFile(const SaveRecord& record) {
    engine::ByteWriter writer;
    writer.writeBytes(kMagic.data(), kMagic.size());
    writer.writeU16(kSaveFileVersion);
    writer.writeU8(static_cast<std::uint8_t>(record.kind));
    writer.writeU64(static_cast<std::uint64_t>(record.time));
    writer.writeU8(record.seat);
    // The message is encoded into its own buffer first because its length goes in front of it. The
    // log below is handled the same way.
    const std::vector<std::uint8_t> message = protocol::encodeGameMessage(record.resume);
    writer.writeU32(static_cast<std::uint32_t>(message.size()));
    writer.writeBytes(message.data(), message.size());
    const std::vector<std::uint8_t> log = engine::writeGameLog(makeGameLog(record));
    writer.writeU32(static_cast<std::uint32_t>(log.size()));
    writer.writeBytes(log.data(), log.size());
    return writer.take();
}

engine::Expected<SaveRecord, SaveFileError> readSaveFile(const std::uint8_t* bytes, std::size_t size,
                                                         engine::GameState* finalState) {
    // The size is tested first, so std::equal never reads past the end of a shorter input.
    if (size < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), bytes)) return SaveFileError::NotASaveFile;
    engine::ByteReader reader(bytes, size);
    reader.pos = kMagic.size();
    const std::uint16_t version = reader.readU16();
    if (reader.error || (version != 1 && version != 2)) return SaveFileError::UnsupportedVersion;

    SaveRecord record;
    const std::uint8_t kind = reader.readU8();
    if (reader.error || kind > kLastKind) return SaveFileError::Malformed;
    record.kind = static_cast<SaveKind>(kind);
    record.time = static_cast<std::int64_t>(reader.readU64());
    record.seat = reader.readU8();
    const std::uint32_t messageSize = reader.readU32();
    // One test covers the three reads above, so the reader's error has to last once set. The
    // length is compared with what remains before the position moves, which keeps the pointer and
    // the position inside the input.
    if (reader.error || messageSize > reader.remaining()) return SaveFileError::Malformed;
    const std::uint8_t* message = bytes + reader.pos;
    reader.pos += messageSize;
    const std::uint32_t logSize = reader.readU32();
    // The log runs exactly to the end of the file: no short log, no trailing bytes.
    if (reader.error || logSize != reader.remaining()) return SaveFileError::Malformed;
    const std::uint8_t* logBytes = bytes + reader.pos;

    auto decoded = protocol::decodeGameMessage(
        message, messageSize, version == 1 ? kVersionOneProtocol : protocol::kProtocolVersion);
    if (!decoded) return SaveFileError::Malformed;
    // Any game message may decode here, but only ResumeData makes a save file.
    auto* resume = std::get_if<protocol::msg::ResumeData>(&*decoded);
    if (resume == nullptr) return SaveFileError::Malformed;
    record.resume = std::move(*resume);

    auto log = engine::readGameLog(logBytes, logSize);
    // The bound is checked before the replay, so an overlong log costs no replay time.
    if (!log || log->actions.size() > kMaxRecordedActions) return SaveFileError::Malformed;

    const engine::GameConfig& config = log->config;
    // A negative player count is ruled out before the cast, where it would become a huge size.
    // Seats count from 0, so seat 3 passes for 4 players and seat 4 fails. With 0 players every
    // seat fails.
    if (log->seed != record.resume.seed || !(config == record.resume.settings.config) || config.players < 0 ||
        record.resume.seats.size() != static_cast<std::size_t>(config.players) || record.seat >= config.players) {
        return SaveFileError::Inconsistent;
    }

    record.actions = std::move(log->actions);
    auto rebuilt = engine::replayGameLog(makeGameLog(record));
    if (!rebuilt) return SaveFileError::ReplayFailed;
    // This is the only write to finalState and comes after every check, so on failure the caller's
    // state stays as it was.
    if (finalState != nullptr) *finalState = std::move(*rebuilt);
    return record;
}

LobbySeat toLobbySeat(const SeatInfo& seat) {
    const std::uint8_t kind = seat.kind == SeatInfo::kBot ? LobbySeat::kBot : LobbySeat::kHuman;
    return LobbySeat{kind, seat.name, true, false, seat.botLevel};
}

std::vector<SeatInfo> seatsToSavePlayers(const SaveRecord& record) {
    std::vector<SeatInfo> players;
    players.reserve(record.resume.seats.size());
    for (const LobbySeat& seat : record.resume.seats) {
        const std::uint8_t kind = seat.kind == LobbySeat::kBot ? SeatInfo::kBot : SeatInfo::kHuman;
        players.push_back(SeatInfo{kind, seat.name, 1, 0, seat.botLevel});
    }
    return players;
}

std::optional<std::string> storeSaveFile(const std::filesystem::path& path, const SaveRecord& record) {
    return writeFileAtomic(path, writeSaveFile(record), FileAccess::OwnerOnly);
}

}  // namespace pelmora::client
