// GameState::resultDigest. Decks, the dice stream, hands and offers stay out, so that the host's state and
// every seat's view of it give the same value at game over.
#include "engine/digest.hpp"

#include "engine/config_codec.hpp"
#include "engine/snapshot.hpp"

namespace pelmora::engine {

std::vector<std::uint8_t> resultDigestBytes(const GameState& s) {
    ByteWriter w;
    writeConfig(w, s.config);
    writeBoardSpec(w, s.board.get());
    w.writeU32(s.turn);
    w.writeU8(static_cast<std::uint8_t>(s.phase));
    w.writeU8(s.winner);
    w.writeU8(s.longestRoadHolder);
    w.writeU8(s.largestArmyHolder);
    w.writeU32(s.robberHex);
    w.writeBytes(s.vertexOwner.data(), s.vertexOwner.size());
    w.writeBytes(s.vertexBuilding.data(), s.vertexBuilding.size());
    w.writeBytes(s.edgeOwner.data(), s.edgeOwner.size());
    const bool over = s.phase == Phase::GameOver;
    for (std::size_t seat = 0; seat < s.players.size(); ++seat) {
        auto index = static_cast<std::uint8_t>(seat);
        // In GameOver a view keeps the full records, hidden victory-point cards included.
        std::int32_t points = over ? s.totalVictoryPoints(index) : s.publicVictoryPoints(index);
        w.writeU8(static_cast<std::uint8_t>(points));
    }
    return w.take();
}

std::uint64_t GameState::resultDigest() const {
    std::vector<std::uint8_t> bytes = resultDigestBytes(*this);
    return fnv1a64(bytes.data(), bytes.size());
}

}  // namespace pelmora::engine
