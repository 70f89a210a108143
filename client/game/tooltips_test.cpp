// The board tooltips of hexes, ports, buildings and ships, and the player lines.
#include "client/game/tooltips.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/game/text_fixture.hpp"
#include "engine/state_fixture.hpp"
#include "hex_geometry.hpp"

namespace pelmora::client {
namespace {

using engine::Terrain;

// Indexed by seat: seat 0 is Ann, seat 1 Ben, seat 2 Cleo, matching the three seats of the
// fixture's state.
const std::vector<std::string> kNames{"Ann", "Ben", "Cleo"};

// (0, 0) hills 8 with an ore port on its left side, facing the sea hex (-1, 0); (1, 0) desert, (0, 1)
// gold 5, (0, -1) sea.
engine::BoardSpec smallBoard() {
    engine::BoardSpec spec;
    // The order matters: the fixture puts the robber on hex index 1, the desert, and Hexes expects
    // the robber's line there.
    spec.hexes = {{0, 0, Terrain::Hills, 8}, {1, 0, Terrain::Desert, 0}, {-1, 0, Terrain::Sea, 0},
                  {0, 1, Terrain::Gold, 5}, {0, -1, Terrain::Sea, 0}};
    spec.ports = {{0, 0, 4, engine::PortType::Ore}};
    return spec;
}

class Tooltips : public ::testing::Test {
protected:
    // The echo texts show the key and its four argument slots instead of real wording. A slot that
    // got no argument keeps its placeholder, so "tip.hex_barren[desert|{1}|{2}|{3}]" means one
    // argument was passed. The tests thus pin the choice of text and its arguments, and survive a
    // change of wording.
    Tooltips() : table(testing::namedTable()), state(engine::testing::stateOn(smallBoard(), 3)) {
        testing::addEcho(table, {
            "tip.port", "tip.port_generic", "tip.city", "tip.settlement", "tip.ship", "tip.hex", "tip.hex_gold",
            "tip.hex_barren", "tip.sea", "tip.robber", "tip.pirate", "tip.player.points", "tip.player.points_own",
            "tip.player.hand", "tip.player.dev", "tip.player.knights", "tip.player.road",
            "tip.player.longest_road", "tip.player.largest_army", "tip.player.ships", "tip.player.islands",
        });
        state.robberHex = 1;
    }
    // Read through state.board on each call, so it follows the replacement made by ownBoard().
    const engine::Board& board() const { return *state.board; }
    // The lookup is dereferenced unchecked: pass only coordinates that smallBoard() lists.
    std::uint16_t hexIndex(int q, int r) const { return *board().hexAt(q, r); }
    Vector2 centre(int q, int r) const { return geom::hexToPlane(q, r); }
    std::string tip(Vector2 point) const { return boardTooltip(table, state, point, kNames); }
    // A copy of the board that the test may change (the state's board is shared and immutable).
    engine::Board& ownBoard() {
        // The reference is taken before the pointer moves into the state and stays valid because
        // the state then owns the same object. A further call installs another copy, so don't keep
        // using a reference from an earlier one.
        auto copy = std::make_shared<engine::Board>(board());
        engine::Board& result = *copy;
        state.board = std::move(copy);
        return result;
    }

    TextTable table;
    engine::GameState state;
};

TEST_F(Tooltips, Hexes) {
    // The last argument is the number of two-dice rolls that give the hex's number: five for 8
    // (2+6, 3+5, 4+4, 5+3, 6+2), and four for the gold hex's 5 below.
    EXPECT_EQ(tip(centre(0, 0)), "tip.hex[hills|brick|8|5]");
    EXPECT_EQ(tip(centre(1, 0)), "tip.hex_barren[desert|{1}|{2}|{3}]\ntip.robber[{0}|{1}|{2}|{3}]");
    EXPECT_EQ(tip(centre(0, 1)), "tip.hex_gold[5|4|{2}|{3}]");
    state.pirateHex = hexIndex(0, -1);
    EXPECT_EQ(tip(centre(0, -1)), "tip.sea[{0}|{1}|{2}|{3}]\ntip.pirate[{0}|{1}|{2}|{3}]");
    EXPECT_EQ(tip({40.0f, 40.0f}), "") << "nothing within 0.86 of a hex centre";

    // Swapped numbers: the tooltip reads the number after the swap.
    state.numberOverride.assign(board().hexCount(), 0);
    // Once the override table is filled it replaces the board's number, even with 0: the hills hex
    // reads 6 here, and as barren after the reset to 0 although the board still says 8.
    state.numberOverride[hexIndex(0, 0)] = 6;
    EXPECT_EQ(tip(centre(0, 0)), "tip.hex[hills|brick|6|5]");
    state.numberOverride[hexIndex(0, 0)] = 0;
    EXPECT_EQ(tip(centre(0, 0)), "tip.hex_barren[hills|{1}|{2}|{3}]");

    // Terrain value 9 takes the name "sea" but keeps the barren hex's text, not tip.sea. The hex
    // has no number here, since its override is still 0.
    ownBoard().hexes[hexIndex(0, 1)].terrain = static_cast<Terrain>(9);
    EXPECT_EQ(tip(centre(0, 1)), "tip.hex_barren[sea|{1}|{2}|{3}]");
}

TEST_F(Tooltips, PortsComeFirstAndNameTheirResource) {
    // Fatal on failure, because the next lines index harbours[0].
    ASSERT_EQ(board().harbours.size(), 1u);
    const std::uint16_t edge = board().harbours[0].edge;
    // This point also lies over the sea hex, as the last check of the test shows once the port is
    // skipped.
    const Vector2 far = geom::edgeOffsetPoint(board(), edge, 0.62f);
    const Vector2 near = geom::edgeOffsetPoint(board(), edge, 0.32f);
    EXPECT_EQ(tip(far), "tip.port[ore|{1}|{2}|{3}]") << "the port comes before the sea hex under it";
    // These three checks bracket the area that picks the port: 0.39 sideways from the far point
    // and 0.29 below the near one still hit, while 0.45 above the far point misses.
    EXPECT_EQ(tip({far.x + 0.39f, far.y}), "tip.port[ore|{1}|{2}|{3}]");
    EXPECT_EQ(tip({near.x, near.y + 0.29f}), "tip.port[ore|{1}|{2}|{3}]");
    EXPECT_NE(tip({far.x, far.y - 0.45f}), "tip.port[ore|{1}|{2}|{3}]");

    engine::Board& changed = ownBoard();
    // Plain integers cast to PortType, so that values past the named resources can be tried too: 9
    // and 255 must give the "?res" fallback.
    const std::pair<int, std::string> types[] = {
        {0, "tip.port_generic[{0}|{1}|{2}|{3}]"}, {1, "tip.port[brick|{1}|{2}|{3}]"},
        {7, "tip.port[cloth|{1}|{2}|{3}]"},        {8, "tip.port[coin|{1}|{2}|{3}]"},
        {9, "tip.port[?res|{1}|{2}|{3}]"},         {255, "tip.port[?res|{1}|{2}|{3}]"},
    };
    for (const auto& [type, text] : types) {
        // The reference points into the state's own board, so the next tip() sees the new type at
        // once.
        changed.harbours[0].type = static_cast<engine::PortType>(type);
        EXPECT_EQ(tip(far), text) << type;
    }
    changed.harbours[0].edge = 0xFFFF;  // a harbour edge past the board is skipped
    EXPECT_EQ(tip(far), "tip.sea[{0}|{1}|{2}|{3}]") << "the sea hex under the port's marker";
}

TEST_F(Tooltips, BuildingsAndShipsNameTheirOwner) {
    // The lower corner of (0, 0), away from the port.
    const std::uint16_t vertex = board().hexVertices[hexIndex(0, 0)][3];
    const Vector2 corner = geom::vertexPosition(board(), vertex);
    // Both tables are needed for a building: the owner gives the name, and the building value
    // picks the text, 1 for a settlement and 2 for a city.
    state.vertexOwner[vertex] = 1;
    state.vertexBuilding[vertex] = 1;
    EXPECT_EQ(tip(corner), "tip.settlement[Ben|{1}|{2}|{3}]");
    state.vertexBuilding[vertex] = 2;
    EXPECT_EQ(tip({corner.x + 0.2f, corner.y}), "tip.city[Ben|{1}|{2}|{3}]");
    // Seat 7 is past the three names, so the owner reads as "?".
    state.vertexOwner[vertex] = 7;
    EXPECT_EQ(tip(corner), "tip.city[?|{1}|{2}|{3}]");
    state.vertexOwner.clear();  // a table shorter than the board reads as empty
    // Compares only the eight characters of the key, as what lies under the corner instead doesn't
    // matter here.
    EXPECT_NE(tip(corner).substr(0, 8), "tip.city");

    const std::uint16_t edge = board().hexEdges[hexIndex(0, 0)][1];
    // Just inside the hex from the edge's midpoint (which lies 0.866 from the centre, beyond the hex pick).
    const Vector2 mid = geom::edgeMidpoint(board(), edge);
    const Vector2 c = centre(0, 0);
    const float length = geom::distance(mid, c);
    // Moves 0.1 from the midpoint towards the centre. That leaves the point about 0.766 from the
    // centre, inside the 0.86 hex pick and still close enough to the edge to pick a ship.
    const Vector2 middle{mid.x + (c.x - mid.x) * 0.1f / length, mid.y + (c.y - mid.y) * 0.1f / length};
    state.edgeOwner[edge] = 2;
    EXPECT_EQ(tip(middle), "tip.hex[hills|brick|8|5]") << "a road describes the hex";
    state.edgeIsShip[edge] = 1;
    EXPECT_EQ(tip(middle), "tip.ship[Cleo|{1}|{2}|{3}]");
    state.edgeIsShip.clear();
    EXPECT_EQ(tip(middle), "tip.hex[hills|brick|8|5]");
}

TEST_F(Tooltips, PlayerLines) {
    engine::PlayerState& ann = state.players[0];
    // The sums expected below: hand 2 + 3 hidden = 5; development cards 2 + 1 new + 1 hidden = 4;
    // points 1 settlement + 2 largest army + 2 victory-point cards = 5, or 3 for other viewers.
    ann.hand[engine::Resource::Brick] = 2;
    ann.hiddenHand = 3;
    ann.devCards[1] = 2;  // two victory-point cards
    ann.newDevCards[0] = 1;
    ann.hiddenDevCards = 1;
    ann.playedDevCards[0] = 3;
    state.vertexOwner[0] = 0;
    state.vertexBuilding[0] = 1;
    state.largestArmyHolder = 0;

    EXPECT_EQ(playerTooltip(table, state, 0, true),
              "tip.player.points_own[5|2|{2}|{3}]\ntip.player.hand[5|{1}|{2}|{3}]\ntip.player.dev[4|{1}|{2}|{3}]\n"
              "tip.player.knights[3|{1}|{2}|{3}]\ntip.player.road[0|{1}|{2}|{3}]\n"
              "tip.player.largest_army[{0}|{1}|{2}|{3}]");
    EXPECT_EQ(playerTooltip(table, state, 0, false).substr(0, 35), "tip.player.points[3|{1}|{2}|{3}]\nti");

    // The award is worth 2 points, which is all that seat 1 has.
    state.longestRoadHolder = 1;
    state.config.boardKind = engine::BoardKind::Tolvane;
    state.players[1].shipsLeft = 11;
    std::string ben = playerTooltip(table, state, 1, true);
    EXPECT_EQ(ben.substr(0, 33), "tip.player.points[2|{1}|{2}|{3}]\n") << "no hidden points: the public line";
    EXPECT_NE(ben.find("\ntip.player.longest_road[{0}|{1}|{2}|{3}]\ntip.player.ships[11|{1}|{2}|{3}]"),
              std::string::npos);
    EXPECT_EQ(ben.find("tip.player.islands"), std::string::npos);
    // The islands line appears only once there are island points, and comes last, which is why the
    // check takes the text after the last line break.
    state.players[1].islandPoints = 2;
    ben = playerTooltip(table, state, 1, true);
    EXPECT_EQ(ben.substr(ben.rfind('\n') + 1), "tip.player.islands[2|{1}|{2}|{3}]");

    // A seat past the players: zeros, no award lines.
    state.longestRoadHolder = 9;
    // Seat 9 is also the road holder, so only the missing player record keeps the award line away.
    // The ships line stays because the board kind is still Tolvane.
    EXPECT_EQ(playerTooltip(table, state, 9, true),
              "tip.player.points[0|{1}|{2}|{3}]\ntip.player.hand[0|{1}|{2}|{3}]\ntip.player.dev[0|{1}|{2}|{3}]\n"
              "tip.player.knights[0|{1}|{2}|{3}]\ntip.player.road[0|{1}|{2}|{3}]\ntip.player.ships[0|{1}|{2}|{3}]");
}

// The points line in the real language files, for public counts of 0, 1 and 2 and hidden counts of 1
// and 2: English is singular for one only, French for zero and one.
TEST_F(Tooltips, PointsLineAgreesWithItsCount) {
    const TextTable en = testing::languageFile("en");
    const TextTable fr = testing::languageFile("fr");
    struct Case {
        const TextTable* table;
        int settlements;
        int hidden;
        const char* line;
    };
    const Case cases[] = {
        {&en, 0, 0, "0 victory points"},
        {&en, 1, 0, "1 victory point"},
        {&en, 2, 0, "2 victory points"},
        {&fr, 0, 0, "0 point de victoire"},
        {&fr, 1, 0, "1 point de victoire"},
        {&fr, 2, 0, "2 points de victoire"},
        {&en, 2, 1, "3 victory points, 1 of them hidden"},
        {&en, 2, 2, "4 victory points, 2 of them hidden"},
        {&fr, 2, 1, "3 points de victoire, dont 1 cach\u00e9"},
        {&fr, 2, 2, "4 points de victoire, dont 2 cach\u00e9s"},
    };
    for (const Case& c : cases) {
        // Clearing the owners is enough between cases: buildings left from an earlier case don't
        // count without an owner.
        state.vertexOwner.assign(state.vertexOwner.size(), engine::kNoSeat);
        for (int v = 0; v < c.settlements; ++v) {
            state.vertexOwner[static_cast<std::size_t>(v)] = 0;
            state.vertexBuilding[static_cast<std::size_t>(v)] = 1;
        }
        // Written in every case, so a 0 also removes the cards of the case before. With 2
        // settlements and 1 card the line reads 3, 1 of them hidden.
        state.players[0].devCards[1] = c.hidden;  // victory-point cards
        const std::string tip = playerTooltip(*c.table, state, 0, true);
        EXPECT_EQ(tip.substr(0, tip.find('\n')), c.line) << c.settlements << " " << c.hidden;
    }
}

}  // namespace
}  // namespace pelmora::client
