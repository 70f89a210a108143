// Tests of the friendly robber: which hexes a weak player's buildings shield, and that a shielded hex
// is allowed once every hex open to the robber is shielded.
#include <gtest/gtest.h>

#include "engine/rules_fixture.hpp"
#include "engine/state_internals.hpp"

namespace pelmora::engine {
namespace {

using namespace rulestest;

// Three numbered hexes around one corner, a desert beside them and a sea hex: one settlement on the
// shared corner touches every numbered hex.
constexpr std::uint16_t kHills = 0, kForest = 1, kFields = 2, kDesert = 3, kSea = 4;

GameState smallState() {
    BoardSpec spec;
    spec.hexes = {{0, 0, Terrain::Hills, 5}, {1, 0, Terrain::Forest, 6}, {1, -1, Terrain::Fields, 8},
                  {-1, 0, Terrain::Desert, 0}, {0, 1, Terrain::Sea, 0}};
    GameState state = mainState(3, spec);
    state.config.boardKind = BoardKind::Custom;
    state.config.hexes = spec.hexes;
    state.config.friendlyRobber = 1;
    state.robberHex = kDesert;
    state.phase = Phase::Robber;
    state.returnPhase = Phase::Main;
    return state;
}

std::uint16_t sharedCorner(const GameState& state, std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    for (std::uint16_t v : state.board->hexVertices[a]) {
        const auto& hb = state.board->hexVertices[b];
        const auto& hc = state.board->hexVertices[c];
        if (std::find(hb.begin(), hb.end(), v) != hb.end() && std::find(hc.begin(), hc.end(), v) != hc.end()) return v;
    }
    ADD_FAILURE() << "no shared corner";
    return 0;
}

// A corner of `hex` that touches no other land hex of the small board.
std::uint16_t loneCorner(const GameState& state, std::uint16_t hex) {
    for (std::uint16_t v : state.board->hexVertices[hex]) {
        const auto& node = state.board->vertices[v];
        bool alone = true;
        for (std::uint8_t slot = 0; slot < node.hexCount; ++slot)
            alone = alone && (node.hexes[slot] == hex || state.board->hexes[node.hexes[slot]].terrain == Terrain::Sea);
        if (alone) return v;
    }
    ADD_FAILURE() << "no lone corner";
    return 0;
}

TEST(FriendlyRobber, WeakPlayersHexIsRefusedWhileAnotherHexIsOpen) {
    GameState state = smallState();
    putBuilding(state, 1, loneCorner(state, kHills));  // seat 1: 1 point
    putBuilding(state, 0, loneCorner(state, kForest));  // the mover's own building

    expectRefused(state, Action(0, action::MoveRobber{kHills, kNoSeat}), RuleError::FriendlyRobber);
    EXPECT_FALSE(state.check(Action(0, action::MoveRobber{kForest, kNoSeat})).has_value());
    EXPECT_FALSE(state.check(Action(0, action::MoveRobber{kFields, kNoSeat})).has_value());
    // The victim's own hexes are not shielded from itself, and the desert never is.
    state.currentPlayer = 1;
    EXPECT_FALSE(state.check(Action(1, action::MoveRobber{kHills, kNoSeat})).has_value());
    EXPECT_FALSE(StateInternals::friendlyRobberProtects(state, 2, kDesert));
    EXPECT_FALSE(StateInternals::friendlyRobberProtects(state, 2, kSea));

    GameState off = smallState();
    off.config.friendlyRobber = 0;
    putBuilding(off, 1, loneCorner(off, kHills));
    EXPECT_FALSE(off.check(Action(0, action::MoveRobber{kHills, kNoSeat})).has_value());
}

TEST(FriendlyRobber, ShieldedHexIsAllowedWhenEveryOpenHexIsShielded) {
    GameState state = smallState();
    putBuilding(state, 1, sharedCorner(state, kHills, kForest, kFields));
    // From the desert, every other land hex is shielded: each is allowed.
    for (std::uint16_t hex : {kHills, kForest, kFields})
        EXPECT_FALSE(state.check(Action(0, action::MoveRobber{hex, kNoSeat})).has_value()) << hex;
    // From the forest, the desert is open, so the shielded hexes are refused.
    state.robberHex = kForest;
    expectRefused(state, Action(0, action::MoveRobber{kHills, kNoSeat}), RuleError::FriendlyRobber);
    EXPECT_FALSE(state.check(Action(0, action::MoveRobber{kDesert, kNoSeat})).has_value());
}

TEST(FriendlyRobber, OnlyPublicPointsBelowThreeShield) {
    struct Case {
        const char* name;
        void (*prepare)(GameState&);
        bool shielded;
    };
    const Case cases[] = {
        {"one settlement", [](GameState&) {}, true},
        {"two public points and a victory-point card", [](GameState& s) {
             s.players[1].islandPoints = 1;
             s.players[1].devCards[static_cast<std::size_t>(DevCard::VictoryPoint)] = 1;
         }, true},
        {"three public points", [](GameState& s) { s.players[1].islandPoints = 2; }, false},
        {"the longest road", [](GameState& s) { s.longestRoadHolder = 1; }, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        GameState state = smallState();
        putBuilding(state, 1, loneCorner(state, kHills));
        test.prepare(state);
        EXPECT_EQ(StateInternals::friendlyRobberProtects(state, 0, kHills), test.shielded);
        EXPECT_EQ(StateInternals::friendlyRobberForbids(state, 0, kHills), test.shielded);
    }
}

}  // namespace
}  // namespace pelmora::engine
