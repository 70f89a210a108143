// Result digest: the hashed byte sequence written by hand, and what does and does not change it.
#include "engine/digest.hpp"

#include <gtest/gtest.h>

#include "engine/hex_fixture.hpp"
#include "engine/snapshot.hpp"
#include "engine/state_fixture.hpp"

namespace pelmora::engine {
namespace {

using testing::bytesFromHex;

GameState oneHexGame() {
    BoardSpec spec;
    spec.hexes = {{0, 0, Terrain::Fields, 6}};
    GameState state = testing::stateOn(spec, 2);
    state.config.players = 2;
    return state;
}

TEST(ResultDigest, HashesTheDocumentedBytes) {
    GameState state = oneHexGame();
    state.turn = 0x0102;
    state.phase = Phase::Main;
    state.longestRoadHolder = 1;  // 2 points for seat 1
    state.vertexOwner[0] = 0;
    state.vertexBuilding[0] = 2;  // a city: 2 points for seat 0
    state.edgeOwner[5] = 1;
    state.players[0].devCards[1] = 3;  // hidden victory points stay out before game over
    state.players[0].hand[Resource::Ore] = 5;
    std::vector<std::uint8_t> expected = bytesFromHex(
        "02 0a 07 00 00000000 00000000 00 00"   // configuration: no lists of its own
        "01000000 00000000 00000000 04 06 00000000"  // the board's single hex
        "02010000 05 ff 01 ff 00000000"         // turn, phase, winner, awards, robber hex
        "00 ff ff ff ff ff  02 00 00 00 00 00"  // vertex owners, buildings
        "ff ff ff ff ff 01"                     // edge owners
        "02 02");                               // points per seat
    EXPECT_EQ(resultDigestBytes(state), expected);
    EXPECT_EQ(state.resultDigest(), fnv1a64(expected.data(), expected.size()));

    state.phase = Phase::GameOver;
    state.winner = 0;
    std::vector<std::uint8_t> over = resultDigestBytes(state);
    EXPECT_EQ(over[over.size() - 2], 5);  // 2 + 3 hidden points at game over
    EXPECT_EQ(over[14 + 18 + 4], 0x07);  // the phase byte, after configuration, board and turn
}

TEST(ResultDigest, CoversOnlyWhatEverySeatSees) {
    GameState state = oneHexGame();
    state.phase = Phase::GameOver;
    state.winner = 1;
    state.players[1].devCards[1] = 2;
    const std::uint64_t digest = state.resultDigest();

    GameState hidden = state;
    hidden.devDeck = {4, 3, 2};
    hidden.rng = Pcg32(99, 3);
    hidden.players[0].hand[Resource::Brick] = 4;
    hidden.offers.push_back(TradeOffer{});
    EXPECT_EQ(hidden.resultDigest(), digest);

    GameState view = state.viewFor(0);
    EXPECT_EQ(view.resultDigest(), digest);

    struct Change {
        const char* name;
        void (*apply)(GameState&);
    };
    const Change changes[] = {
        {"discard limit", [](GameState& s) { s.config.discardLimit = 8; }},
        {"house rule", [](GameState& s) { s.config.noEarlySeven = 1; }},
        {"turn", [](GameState& s) { s.turn = 1; }},
        {"robber", [](GameState& s) { s.robberHex = 1; }},
        {"edge owner", [](GameState& s) { s.edgeOwner[2] = 0; }},
        {"hidden points at game over", [](GameState& s) { s.players[1].devCards[1] = 1; }},
    };
    for (const Change& c : changes) {
        GameState changed = state;
        c.apply(changed);
        EXPECT_NE(changed.resultDigest(), digest) << c.name;
    }
}

TEST(ResultDigest, CustomGameDiffersFromTheSameRandomBoard) {
    GameState random = oneHexGame();
    GameState custom = random;
    custom.config.boardKind = BoardKind::Custom;
    custom.config.hexes = custom.board->hexes;
    EXPECT_NE(random.resultDigest(), custom.resultDigest());
}

}  // namespace
}  // namespace pelmora::engine
