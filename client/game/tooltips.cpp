// Player and board tooltips. Every table of the state is indexed only after a bounds check: the state
// may come from a host.
#include "client/game/tooltips.hpp"

#include <cstdlib>
#include <span>

#include "client/game/event_log_text.hpp"
#include "client/game/game_text_keys.hpp"
#include "client/game/text_format.hpp"
#include "hex_geometry.hpp"

namespace pelmora::client {

namespace {

// Builds two tooltips as plain strings: a player's summary, one line per fact, and the text for
// whatever lies under a point of the board. Both only read the state and get their wording from
// the language table. The player part replaces a missing seat by an empty record, while the board
// part tries harbours, buildings, ships and hexes in that order and returns at the first match.
// Small helpers add up card counts and read per-vertex and per-edge tables with a fallback for an
// index past the end.
template <class Container>
std::int64_t sum(const Container& values) {
    std::int64_t total = 0;
    for (auto value : values) total += value;
    return total;
}

// The fallback is what the caller treats as nothing there: no seat for an owner, 0 for a building
// or ship.
std::uint8_t byteAt(std::span<const std::uint8_t> table, std::size_t index, std::uint8_t fallback) {
    return index < table.size() ? table[index] : fallback;
}

}  // namespace

// The flag mine affects only the points line. The other lines show totals without naming cards, so
// they are the same for every viewer.
std::string playerTooltip(const TextTable& texts, const engine::GameState& state, std::uint8_t seat, bool mine) {
    // A seat without a player record reads as one with nothing, not even ships in stock.
    static const engine::PlayerState kNoPlayer = [] {
        engine::PlayerState nothing;
        nothing.shipsLeft = 0;
        return nothing;
    }();
    const bool isSeat = state.isSeat(seat);
    const engine::PlayerState& player = isSeat ? state.players[seat] : kNoPlayer;
    const std::int32_t pub = isSeat ? state.publicVictoryPoints(seat) : 0;
    const std::int32_t tot = isSeat ? state.totalVictoryPoints(seat) : 0;

    std::string text;
    // With hidden points the hidden count decides the form ("dont 1 caché"); the total is then more
    // than one, as victory-point cards are bought only after the setup's two settlements.
    if (mine && tot > pub) {
        // With 7 points in total and 5 public ones the text gets 7 and 2, and the 2 picks its
        // form. The subtraction is done in 64 bits.
        const std::int64_t hidden = std::int64_t{tot} - pub;
        text = countedTextWith(texts, "tip.player.points_own", {decimal(tot), decimal(hidden)}, hidden);
    } else {
        text = countedTextWith(texts, "tip.player.points", {decimal(pub)}, pub);
    }
    auto line = [&text](const std::string& next) {
        text += '\n';
        text += next;
    };
    line(textWith(texts, "tip.player.hand", {decimal(player.hand.total() + player.hiddenHand)}));
    // Cards held, newly bought and hidden are added, so the line is right for a hand this client
    // cannot see.
    line(textWith(texts, "tip.player.dev",
                  {decimal(sum(player.devCards) + sum(player.newDevCards) + player.hiddenDevCards)}));
    line(textWith(texts, "tip.player.knights",
                  {decimal(player.playedDevCards[static_cast<std::size_t>(engine::DevCard::Knight)])}));
    line(textWith(texts, "tip.player.road", {decimal(isSeat ? state.longestRoad(seat) : 0)}));
    if (isSeat && seat == state.longestRoadHolder) line(std::string(translateKey(texts, "tip.player.longest_road")));
    if (isSeat && seat == state.largestArmyHolder) line(std::string(translateKey(texts, "tip.player.largest_army")));
    if (state.config.usesSeaRules()) {
        line(textWith(texts, "tip.player.ships", {decimal(player.shipsLeft)}));
        if (player.islandPoints > 0) line(textWith(texts, "tip.player.islands", {decimal(player.islandPoints)}));
    }
    return text;
}

// The point is in the board's own coordinates, and the distances below are in the same units. The
// result is empty without a board or when no hex is hit.
std::string boardTooltip(const TextTable& texts, const engine::GameState& state, Vector2 point,
                         std::span<const std::string> names) {
    if (!state.board) return {};
    const engine::Board& board = *state.board;

    for (const engine::Board::Harbour& harbour : board.harbours) {
        // A harbour with an edge the board does not have is passed over before its position is
        // worked out.
        if (harbour.edge >= board.edgeCount()) continue;
        // Two overlapping circles, at offsets 0.62 and 0.32 from the edge, cover both the
        // harbour's sign and the space between it and the coast.
        const bool near = geom::distance(point, geom::edgeOffsetPoint(board, harbour.edge, 0.62f)) <= 0.4f ||
                          geom::distance(point, geom::edgeOffsetPoint(board, harbour.edge, 0.32f)) <= 0.3f;
        if (!near) continue;
        const auto type = static_cast<std::uint8_t>(harbour.type);
        if (type == 0) return std::string(translateKey(texts, "tip.port_generic"));
        // Type 0 has returned above, so subtracting 1 cannot wrap: types 1 to 8 become resources 0
        // to 7, and larger ones get the unknown name.
        const std::string_view resource = type <= 8 ? resourceKey(static_cast<std::uint8_t>(type - 1)) : "resource.unknown";
        return textWith(texts, "tip.port", {translateKey(texts, resource)});
    }

    const geom::PickResult vertex = geom::pick(board, point, geom::kPickVertex);
    // Corners come before edges and hexes, because a point near a corner also lies on a hex. An
    // unowned corner falls through to them.
    if (vertex.kind == geom::kPickVertex && vertex.distance < 0.25f) {
        const std::uint8_t owner = byteAt(state.vertexOwner, vertex.index, engine::kNoSeat);
        if (owner != engine::kNoSeat) {
            if (byteAt(state.vertexBuilding, vertex.index, 0) == 2)
                return textWith(texts, "tip.city", {seatNameOf(names, owner)});
            return textWith(texts, "tip.settlement", {seatNameOf(names, owner)});
        }
    }

    const geom::PickResult edge = geom::pick(board, point, geom::kPickEdge);
    if (edge.kind == geom::kPickEdge && edge.distance < 0.2f) {
        const std::uint8_t owner = byteAt(state.edgeOwner, edge.index, engine::kNoSeat);
        // Only ships have a text of their own here; over a road the search goes on to the hex.
        if (owner != engine::kNoSeat && byteAt(state.edgeIsShip, edge.index, 0) != 0)
            return textWith(texts, "tip.ship", {seatNameOf(names, owner)});
    }

    const geom::PickResult hex = geom::pick(board, point, geom::kPickHex);
    if (hex.kind != geom::kPickHex) return {};
    const auto terrain = static_cast<std::uint8_t>(board.hexes[hex.index].terrain);
    const std::int32_t number = state.hexNumber(hex.index);
    // The number of ways two dice give this number: 6 and 8 have 5, while 2 and 12 have 1. It is
    // used only where the number is at least 1.
    const std::int32_t pips = 6 - std::abs(number - 7);
    std::string text;
    // Terrains 1 to 5 match resources 0 to 4. Without a number such a hex gets the barren text in
    // the last branch.
    if (terrain >= 1 && terrain <= 5 && number >= 1) {
        text = textWith(texts, "tip.hex",
                        {translateKey(texts, terrainKey(terrain)),
                         translateKey(texts, resourceKey(static_cast<std::uint8_t>(terrain - 1))), decimal(number),
                         decimal(pips)});
    } else if (terrain == 7 && number >= 1) {
        text = textWith(texts, "tip.hex_gold", {decimal(number), decimal(pips)});
    } else if (terrain == 6) {
        text = std::string(translateKey(texts, "tip.sea"));
    } else {
        text = textWith(texts, "tip.hex_barren", {translateKey(texts, terrainKey(terrain))});
    }
    // Robber and pirate add lines below the hex text whatever its terrain, and both can appear if
    // the state puts them on one hex.
    if (hex.index == state.robberHex) {
        text += '\n';
        text += translateKey(texts, "tip.robber");
    }
    if (hex.index == state.pirateHex) {
        text += '\n';
        text += translateKey(texts, "tip.pirate");
    }
    return text;
}

}  // namespace pelmora::client
