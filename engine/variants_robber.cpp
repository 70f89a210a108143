// The friendly-robber variant: a hex touching a building of another seat with fewer than 3 public
// points is shielded from the robber while some other land hex is open to it.
#include "engine/state.hpp"

namespace pelmora::engine {

bool GameState::friendlyRobberProtects(std::uint8_t mover, std::uint16_t hex) const {
    if (!board || hex >= board->hexCount() || hex >= board->hexVertices.size()) return false;
    if (board->hexes[hex].terrain == Terrain::Sea || hexNumber(hex) == 0) return false;
    for (std::uint16_t vertex : board->hexVertices[hex]) {
        const std::uint8_t owner = vertex < vertexOwner.size() ? vertexOwner[vertex] : kNoSeat;
        if (isSeat(owner) && owner != mover && publicVictoryPoints(owner) < 3) return true;
    }
    return false;
}

bool GameState::friendlyRobberForbids(std::uint8_t mover, std::uint16_t hex) const {
    if (!config.friendlyRobber || !friendlyRobberProtects(mover, hex)) return false;
    for (std::size_t other = 0; other < board->hexCount(); ++other) {
        const auto index = static_cast<std::uint16_t>(other);
        if (index == robberHex || board->hexes[other].terrain == Terrain::Sea) continue;
        if (!friendlyRobberProtects(mover, index)) return true;  // another hex is open to the robber
    }
    return false;
}

}  // namespace pelmora::engine
