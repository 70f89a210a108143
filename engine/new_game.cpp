// GameState::newGame: the initial state of a game from its configuration and seed. The order of the
// draws from the three streams (board 1, game 2, ports 3) is binding: replays rebuild the same state.
#include "engine/archipelago.hpp"
#include "engine/board_generation.hpp"
#include "engine/sea_maps.hpp"
#include "engine/state.hpp"

namespace pelmora::engine {

namespace {

// Builds a complete starting state from a configuration and a seed, or returns an error if the
// configuration or the board is refused. boardSpecFor picks the layout and applyPortsMode alters
// its ports before Board::build turns it into the board. newGame then fills the bank, shuffles the
// decks, sizes the tables by the board and draws the first seat. Since board, game and ports each
// have a generator of their own, a change in how many numbers one consumes leaves the other two as
// they were.
constexpr std::uint64_t kBoardStream = 1;
constexpr std::uint64_t kGameStream = 2;
constexpr std::uint64_t kPortStream = 3;

BoardSpec boardSpecFor(const GameConfig& config, std::uint64_t seed) {
    const bool large = config.players >= 5;
    switch (config.boardKind) {
        case BoardKind::Random: {
            Pcg32 boardRng(seed, kBoardStream);
            return large ? randomLargeBoard(boardRng) : randomStandardBoard(boardRng);
        }
        case BoardKind::Beginner: return large ? fixedLargeBoard() : beginnerBoard();
        // A custom board is taken as given; unlike the random and beginner boards it does not grow
        // with five or more players.
        case BoardKind::Custom: return BoardSpec{config.hexes, config.ports};
        case BoardKind::Tolvane:
        case BoardKind::Brisquel:
        case BoardKind::Archipelago: {
            Pcg32 boardRng(seed, kBoardStream);
            return seaBoard(config.boardKind, boardRng);
        }
    }
    return {};  // an unknown kind: Board::build refuses the empty board spec
}

void applyPortsMode(BoardSpec& spec, std::uint8_t portsMode, std::uint64_t seed) {
    if (portsMode == 2) {
        spec.ports.clear();
    } else if (portsMode == 1) {
        // Mode 1 shuffles the types over the existing places, so positions and the number of ports
        // of each type stay the same. Mode 2 removes the ports, and other values leave the layout
        // alone.
        std::vector<PortType> types;
        types.reserve(spec.ports.size());
        for (const PortSpec& port : spec.ports) types.push_back(port.type);
        Pcg32 portRng(seed, kPortStream);
        portRng.shuffle(types);
        for (std::size_t i = 0; i < spec.ports.size(); ++i) spec.ports[i].type = types[i];
    }
}

}  // namespace

Expected<GameState, NewGameError> GameState::newGame(const GameConfig& config, std::uint64_t seed) {
    // Comes first because the code below casts and compares config.players without checking it
    // again.
    if (config.validate()) return NewGameError::InvalidConfig;

    BoardSpec spec = boardSpecFor(config, seed);
    applyPortsMode(spec, config.portsMode, seed);
    auto built = Board::build(std::move(spec));
    if (!built) return NewGameError::InvalidBoard;

    GameState state;
    state.config = config;
    state.board = std::move(*built);
    state.rng = Pcg32(seed, kGameStream);
    const auto seats = static_cast<std::size_t>(config.players);
    state.players.assign(seats, PlayerState{});

    const bool large = config.players >= 5;
    for (int resource = 0; resource < kBasicResources; ++resource)
        state.bank[static_cast<std::size_t>(resource)] = resourceCardCopies(large);
    if (config.keldar) {
        for (int commodity = kBasicResources; commodity < kResourceSlots; ++commodity)
            state.bank[static_cast<std::size_t>(commodity)] = commodityCardCopies(large);
    }

    if (config.keldar) {
        state.progressDecks = newProgressDecks();
        // Track order: Trade, Politics, Science.
        for (auto& deck : state.progressDecks) state.rng.shuffle(deck);
    } else {
        state.devDeck = newDevelopmentDeck(config.players);
        state.rng.shuffle(state.devDeck);
    }

    const std::size_t vertices = state.board->vertexCount();
    const std::size_t edges = state.board->edgeCount();
    state.vertexOwner.assign(vertices, kNoSeat);
    state.vertexBuilding.assign(vertices, 0);
    state.edgeOwner.assign(edges, kNoSeat);
    state.edgeIsShip.assign(edges, 0);
    // Without the keldar rules these four tables stay empty, so code that reads them by vertex has
    // to check for that first.
    if (config.keldar) {
        state.knightOwner.assign(vertices, kNoSeat);
        state.knightLevel.assign(vertices, 0);
        state.knightFlags.assign(vertices, 0);
        state.cityWall.assign(vertices, 0);
    }
    state.robberHex = state.board->robberStartHex();
    state.pirateHex = kNoIndex;

    if (config.eventCards) state.buildEventDeck();
    if (config.balancedDice) state.refillDiceDeck();

    // Drawn after the deck shuffles from the same generator, so a draw added or removed above
    // gives the same seed another first seat. The result lies between 0 and players - 1.
    const auto first = static_cast<std::uint8_t>(state.rng.below(static_cast<std::uint32_t>(config.players)));
    state.firstPlayer = first;
    state.currentPlayer = first;
    state.phase = Phase::SetupSettlement;
    return state;
}

}  // namespace pelmora::engine
