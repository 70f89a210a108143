// The harbour-master variant: the two-point award for the single seat with the most harbour points
// (settlement 1, city 2 on a harbour corner), re-examined after every applied action.
#include <algorithm>

#include "engine/state.hpp"

namespace pelmora::engine {

void GameState::updateHarborMaster(EventList& events) {
    std::array<std::int32_t, kMaxPlayers> points{};
    if (board) {
        const std::size_t vertexCount =
            std::min({board->vertexCount(), vertexOwner.size(), vertexBuilding.size()});
        for (std::size_t vertex = 0; vertex < vertexCount; ++vertex) {
            const std::uint8_t owner = vertexOwner[vertex];
            if (owner >= points.size() || !isSeat(owner) || !board->vertices[vertex].hasPort) continue;
            points[owner] += vertexBuilding[vertex] == 2 ? 2 : 1;
        }
    }
    const std::size_t seats = std::min(players.size(), points.size());
    std::int32_t most = 0;
    for (std::size_t s = 0; s < seats; ++s) most = std::max(most, points[s]);
    const std::uint8_t holder = harborMasterHolder;
    const bool held = holder < seats;
    auto setAside = [&] {
        harborMasterHolder = kNoSeat;
        events.push_back(event::HarborMasterChanged{kNoSeat, most});
    };
    if (most < 3) {
        if (holder != kNoSeat) setAside();
        return;
    }
    if (held && points[holder] == most) return;  // the holder keeps the award on a tie
    std::uint8_t leader = kNoSeat;
    int leaders = 0;
    for (std::size_t s = 0; s < seats; ++s)
        if (points[s] == most && leaders++ == 0) leader = static_cast<std::uint8_t>(s);
    if (leaders == 1) {
        harborMasterHolder = leader;
        events.push_back(event::HarborMasterChanged{leader, most});
        return;
    }
    if (holder != kNoSeat) setAside();
}

}  // namespace pelmora::engine
