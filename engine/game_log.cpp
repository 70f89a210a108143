// PMLG writer and reader. The action count is checked against its limit, and the reservation bounded by
// the bytes left, before any action is read, so a crafted count cannot make the reader allocate more
// than the input justifies.
#include "engine/game_log.hpp"

#include <algorithm>
#include <array>

#include "engine/action_codec.hpp"
#include "engine/config_codec.hpp"

namespace pelmora::engine {

namespace {
// Turns a game log into bytes, reads such bytes back and replays the logged actions on a new game.
// Writer and reader walk the same fields in the same order, so a field added to one has to be
// added to the other at the same place. Reading tests only the form of the input; an illegal
// configuration or action shows up in the replay.
constexpr std::array<std::uint8_t, 4> kMagic{'P', 'M', 'L', 'G'};
constexpr std::size_t kMinActionBytes = 2;  // seat and alternative index
}  // namespace

std::vector<std::uint8_t> writeGameLog(const GameLog& log) {
    ByteWriter writer;
    writer.writeBytes(kMagic.data(), kMagic.size());
    writer.writeU32(kGameLogVersion);
    writeConfig(writer, log.config);
    writer.writeU64(log.seed);
    writer.writeU32(static_cast<std::uint32_t>(log.actions.size()));
    for (const Action& action : log.actions) writeAction(writer, action);
    return writer.take();
}

Expected<GameLog, GameLogError> readGameLog(const std::uint8_t* data, std::size_t size) {
    // The length test comes first because std::equal reads four bytes from data.
    if (size < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), data)) return GameLogError::BadMagic;
    ByteReader reader(data, size);
    reader.pos = kMagic.size();
    std::uint32_t version = reader.readU32();
    if (reader.error || version < 1 || version > kGameLogVersion) return GameLogError::BadVersion;
    // readConfig gets the version only through the reader, so this has to come before it.
    reader.version = version;

    GameLog log;
    log.version = version;
    log.config = readConfig(reader);
    if (reader.error) return GameLogError::ReadFailed;
    log.seed = reader.readU64();
    std::uint32_t count = reader.readU32();
    if (reader.error || count > kMaxGameLogActions) return GameLogError::ReadFailed;
    // A claimed count of 10,000,000 with 2 bytes left reserves min(10000000, 2 / 2) = 1 entry.
    log.actions.reserve(std::min<std::uint64_t>(count, reader.remaining() / kMinActionBytes));
    for (std::uint32_t i = 0; i < count; ++i) {
        Action action = readAction(reader);
        if (reader.error) return GameLogError::ReadFailed;
        log.actions.push_back(std::move(action));
    }
    if (!reader.atEnd()) return GameLogError::TrailingBytes;
    return log;
}

}  // namespace pelmora::engine

namespace pelmora::engine {

Expected<GameState, ReplayError> replayGameLog(const GameLog& log, std::uint64_t count) {
    auto created = GameState::newGame(log.config, log.seed);
    if (!created) return ReplayError{0, true, RuleError::ActionNotAvailable};
    GameState state = std::move(*created);
    // kAllActions, or another count past the end, is cut to the number of logged actions.
    const std::uint64_t steps = std::min<std::uint64_t>(count, log.actions.size());
    for (std::uint64_t i = 0; i < steps; ++i) {
        auto applied = state.apply(log.actions[i]);
        // i equals the number of actions already applied.
        if (!applied) return ReplayError{i, false, applied.error()};
    }
    return state;
}

}  // namespace pelmora::engine
