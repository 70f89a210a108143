// New game: reproducibility for every board kind and house rule, the order of the random draws, banks,
// decks, ports modes and the refused set-ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "engine/board_generation.hpp"
#include "engine/sea_maps.hpp"
#include "engine/state.hpp"
#include "engine/state_internals.hpp"

namespace pelmora::engine {
namespace {

// Each test starts games through GameState::newGame and checks the result in one of three ways:
// against a second game of the same seed, against a hand replay of the draws, or against values
// written down here. The replays build their own Pcg32 for each stream (1 for the board, 2 for
// decks and first player, 3 for port types) and must consume it in exactly the order newGame does,
// since one extra or missing draw shifts everything after it on that stream. The small helpers
// build configurations, start a game that is expected to succeed, and reduce boards to comparable
// lists. No state is shared between tests.
GameConfig configOf(BoardKind kind, int players = 4) {
    GameConfig config;
    config.boardKind = kind;
    config.players = players;
    return config;
}

// The smallest custom board the tests need: two numbered land hexes, a desert, a sea hex and one
// port. The port's side 4 is the one the refusal test turns to 1, where the neighbour is the land
// hex (1, 0), so moving these hexes also changes what that test proves.
GameConfig customConfig() {
    GameConfig config = configOf(BoardKind::Custom);
    config.hexes = {{0, 0, Terrain::Fields, 6}, {1, 0, Terrain::Hills, 5}, {0, 1, Terrain::Desert, 0},
                    {1, 1, Terrain::Sea, 0}};
    config.ports = {{0, 0, 4, PortType::Ore}};
    return config;
}

// A refusal is recorded with EXPECT_TRUE, because the ASSERT macros cannot be used in a function
// that returns a value. The test then carries on with a default GameState, which has no board.
GameState mustStart(const GameConfig& config, std::uint64_t seed) {
    auto result = GameState::newGame(config, seed);
    EXPECT_TRUE(result.hasValue());
    return result ? std::move(*result) : GameState{};
}

// Drops the positions, so that a shuffle of types can be compared apart from the places, which
// have to stay put.
std::vector<PortType> portTypes(const std::vector<PortSpec>& ports) {
    std::vector<PortType> types;
    for (const PortSpec& port : ports) types.push_back(port.type);
    return types;
}

TEST(NewGame, SameConfigurationAndSeedGiveTheSameState) {
    // The name is printed with a failed check, which is how one entry of the table is told from
    // another.
    std::vector<std::pair<const char*, GameConfig>> configs;
    configs.emplace_back("random", configOf(BoardKind::Random));
    configs.emplace_back("random large", configOf(BoardKind::Random, 6));
    configs.emplace_back("beginner", configOf(BoardKind::Beginner, 3));
    configs.emplace_back("fixed large", configOf(BoardKind::Beginner, 5));
    configs.emplace_back("custom", customConfig());
    configs.emplace_back("tolvane", configOf(BoardKind::Tolvane));
    configs.emplace_back("brisquel", configOf(BoardKind::Brisquel, 3));
    configs.emplace_back("archipelago", configOf(BoardKind::Archipelago, 2));
    // Five players and keldar together, so the larger board meets the tables and decks that only
    // keldar fills.
    GameConfig keldar = configOf(BoardKind::Random, 5);
    keldar.keldar = 1;
    keldar.balancedDice = 1;
    configs.emplace_back("keldar, balanced dice", keldar);
    GameConfig events = configOf(BoardKind::Archipelago);
    events.eventCards = 1;
    events.portsMode = 1;
    events.harborMaster = 1;
    events.friendlyRobber = 1;
    events.noEarlySeven = 1;
    configs.emplace_back("events, shuffled ports", events);
    GameConfig noPorts = configOf(BoardKind::Beginner);
    noPorts.portsMode = 2;
    configs.emplace_back("no ports", noPorts);

    for (const auto& [name, config] : configs) {
        for (std::uint64_t seed : {0ull, 1ull, 0xFEEDFACECAFEBEEFull}) {
            GameState first = mustStart(config, seed);
            GameState second = mustStart(config, seed);
            EXPECT_TRUE(first == second) << name << " seed " << seed;
            // The two games own separate Board objects, so the equality above cannot come from
            // both pointing at the same board.
            EXPECT_NE(first.board.get(), second.board.get());
            EXPECT_EQ(first.board->vertices.size(), second.board->vertices.size());
            EXPECT_EQ(first.config, config) << name;
            EXPECT_EQ(first.players.size(), static_cast<std::size_t>(config.players)) << name;
            // The owner tables are indexed by the board's own vertex and edge numbers, so their
            // sizes have to follow the board of each configuration.
            EXPECT_EQ(first.vertexOwner.size(), first.board->vertexCount()) << name;
            EXPECT_EQ(first.edgeOwner.size(), first.board->edgeCount()) << name;
            EXPECT_EQ(first.edgeIsShip.size(), first.board->edgeCount()) << name;
            // Without keldar the knight and wall tables stay empty. The queries bound their loops
            // by these sizes, so an empty table simply adds no knight strength and no hand limit.
            EXPECT_EQ(first.knightOwner.size(), config.keldar ? first.board->vertexCount() : 0u) << name;
            EXPECT_EQ(first.cityWall.size(), config.keldar ? first.board->vertexCount() : 0u) << name;
            EXPECT_EQ(first.phase, Phase::SetupSettlement);
            // Set-up begins with the drawn seat, so the two fields must agree before anyone has
            // moved.
            EXPECT_EQ(first.currentPlayer, first.firstPlayer);
            EXPECT_LT(first.firstPlayer, config.players);
            EXPECT_EQ(first.turn, 0u);
            EXPECT_EQ(first.setupVertex, kNoIndex);
            EXPECT_EQ(first.returnPhase, Phase::Main);
            EXPECT_EQ(first.pirateHex, kNoIndex) << name;
            EXPECT_EQ(first.robberHex, first.board->robberStartHex()) << name;
            EXPECT_EQ(first.isView, 0);
        }
    }
    // Another seed gives another game.
    EXPECT_FALSE(mustStart(configOf(BoardKind::Random), 1) == mustStart(configOf(BoardKind::Random), 2));
}

// Replays each stream by hand. Streams are separate generators, so shuffling the ports on stream 3
// cannot move a card in a deck drawn from stream 2.
TEST(NewGame, DrawOrderOfTheThreeStreams) {
    const std::uint64_t seed = 77;
    GameConfig config = configOf(BoardKind::Random);
    config.eventCards = 1;
    config.portsMode = 1;
    GameState state = mustStart(config, seed);

    Pcg32 boardRng(seed, 1);
    BoardSpec expectedBoard = randomStandardBoard(boardRng);
    EXPECT_EQ(state.board->hexes, expectedBoard.hexes);
    std::vector<PortType> types = portTypes(expectedBoard.ports);
    Pcg32 portRng(seed, 3);
    // Only the list of types is shuffled. Port i keeps its hex and side and takes whichever type
    // lands at index i.
    portRng.shuffle(types);
    EXPECT_EQ(portTypes(state.board->ports), types);
    // Fatal on a mismatch, because the loop below indexes both lists by the same i.
    ASSERT_EQ(state.board->ports.size(), expectedBoard.ports.size());
    for (std::size_t i = 0; i < types.size(); ++i) {
        EXPECT_EQ(state.board->ports[i].q, expectedBoard.ports[i].q);
        EXPECT_EQ(state.board->ports[i].side, expectedBoard.ports[i].side);
    }

    // Game stream: development deck, then the event deck, then the first player.
    Pcg32 game(seed, 2);
    DevDeck devDeck = newDevelopmentDeck(4);
    game.shuffle(devDeck);
    EXPECT_EQ(state.devDeck, devDeck);
    // A blank state that serves only to carry the generator into buildEventDeck, which draws from
    // the state's own rng. Handing over the already advanced generator makes the event deck start
    // where the development deck stopped.
    GameState deckProbe;
    deckProbe.rng = game;
    StateInternals::buildEventDeck(deckProbe);
    EXPECT_EQ(state.eventDeck, deckProbe.eventDeck);
    // Takes the advanced generator back, so that the first-player draw continues after the event
    // deck.
    game = deckProbe.rng;
    EXPECT_EQ(state.firstPlayer, game.below(4));
    // Compares the whole generator, which proves that nothing is drawn from the game stream after
    // the first player.
    EXPECT_EQ(state.rng, game);

    // keldar: the three progress decks in Trade, Politics, Science order, then balanced dice.
    GameConfig keldar = configOf(BoardKind::Beginner, 3);
    keldar.keldar = 1;
    keldar.balancedDice = 1;
    GameState city = mustStart(keldar, seed);
    // The replay starts directly with the progress decks: with keldar the development deck is
    // empty, and shuffling an empty deck draws nothing.
    Pcg32 keldarGame(seed, 2);
    auto decks = newProgressDecks();
    // One generator runs through all three decks, so swapping two of them would change the
    // contents of both.
    for (auto& deck : decks) keldarGame.shuffle(deck);
    EXPECT_EQ(city.progressDecks, decks);
    GameState diceProbe;
    diceProbe.rng = keldarGame;
    StateInternals::refillDiceDeck(diceProbe);
    // Balanced dice use the same eventDeck field as the event cards.
    EXPECT_EQ(city.eventDeck, diceProbe.eventDeck);
    EXPECT_EQ(city.firstPlayer, diceProbe.rng.below(3));
}

TEST(NewGame, BanksAndDecks) {
    GameState four = mustStart(configOf(BoardKind::Random), 3);
    // Slots 0 to 4 are the resources and 5 to 7 the commodities, which stay at 0 unless keldar is
    // on.
    EXPECT_EQ(four.bank, (ResourceCounts{{19, 19, 19, 19, 19, 0, 0, 0}}));
    EXPECT_EQ(four.devDeck.size(), 25u);
    for (const auto& deck : four.progressDecks) EXPECT_TRUE(deck.empty());
    EXPECT_TRUE(four.eventDeck.empty());

    // Five players is where the larger supply begins: 24 of each resource instead of 19, 34
    // development cards instead of 25, and the 30-hex board.
    GameState five = mustStart(configOf(BoardKind::Random, 5), 3);
    EXPECT_EQ(five.bank, (ResourceCounts{{24, 24, 24, 24, 24, 0, 0, 0}}));
    EXPECT_EQ(five.devDeck.size(), 34u);
    EXPECT_EQ(five.board->hexCount(), 30u);
    ASSERT_EQ(five.players.size(), 5u);
    // Players start as plain default PlayerState values, so the three checks that follow pin those
    // defaults, with the "none" markers rather than 0 for an absent seat or road.
    for (const PlayerState& p : five.players) EXPECT_EQ(p, PlayerState{});
    EXPECT_EQ(five.players[4].giveCardsTo, kNoSeat);
    EXPECT_EQ(five.players[4].damagedRoad, kNoIndex);
    EXPECT_EQ(five.players[4].shipsLeft, 15);

    // One count on each side of the five-player limit, giving 12 and 15 of each commodity.
    for (int players : {4, 6}) {
        GameConfig config = configOf(BoardKind::Beginner, players);
        config.keldar = 1;
        GameState city = mustStart(config, 3);
        const int commodities = players >= 5 ? 15 : 12;
        const int resources = players >= 5 ? 24 : 19;
        EXPECT_EQ(city.bank, (ResourceCounts{{resources, resources, resources, resources, resources, commodities,
                                              commodities, commodities}}));
        // Keldar replaces the development deck with the three progress decks.
        EXPECT_TRUE(city.devDeck.empty());
        for (const auto& deck : city.progressDecks) EXPECT_EQ(deck.size(), 18u);
    }

    GameConfig balanced = configOf(BoardKind::Random);
    balanced.balancedDice = 1;
    GameState dice = mustStart(balanced, 3);
    // Sorting a copy removes the shuffle. If the sorted value at every index c is c itself, each
    // of 0 to 35 occurs exactly once, because a duplicate would displace a later value.
    std::vector<std::uint8_t> combinations(dice.eventDeck.begin(), dice.eventDeck.end());
    std::sort(combinations.begin(), combinations.end());
    ASSERT_EQ(combinations.size(), 36u);
    for (std::size_t c = 0; c < 36; ++c) EXPECT_EQ(combinations[c], c);

    GameConfig events = configOf(BoardKind::Random);
    events.eventCards = 1;
    GameState cards = mustStart(events, 3);
    ASSERT_EQ(cards.eventDeck.size(), 37u);
    // Card 36 is expected at index 5 although the deck is shuffled. The golden event deck at the
    // end of the file comes from another seed and has it at the same index.
    EXPECT_EQ(cards.eventDeck[5], 36);
    EXPECT_TRUE(cards.eventDrawn.empty());
}

TEST(NewGame, BeginnerBoardPutsTheRobberOnTheDesert) {
    GameState state = mustStart(configOf(BoardKind::Beginner), 9);
    EXPECT_EQ(state.board->hexes, beginnerBoard().hexes);
    // An index into the board's hexes, which the next check uses to look up the terrain.
    EXPECT_EQ(state.robberHex, 9);
    EXPECT_EQ(state.board->hexes[state.robberHex].terrain, Terrain::Desert);
    // The beginner board uses no stream: only the first player depends on the seed.
    EXPECT_EQ(mustStart(configOf(BoardKind::Beginner), 10).board->hexes, state.board->hexes);
}

TEST(NewGame, PortsModes) {
    GameConfig standard = configOf(BoardKind::Beginner);
    GameState base = mustStart(standard, 4);
    ASSERT_EQ(base.board->ports.size(), 9u);

    GameConfig none = standard;
    none.portsMode = 2;
    GameState noPorts = mustStart(none, 4);
    EXPECT_TRUE(noPorts.board->ports.empty());
    // The harbours must go as well as the port list, or the board would still offer something to
    // trade at.
    EXPECT_TRUE(noPorts.board->harbours.empty());

    GameConfig shuffled = standard;
    shuffled.portsMode = 1;
    // A shuffle may leave the types in their old order, so no single seed is required to change
    // them, only at least one of the eight.
    bool anyMoved = false;
    for (std::uint64_t seed = 0; seed < 8; ++seed) {
        GameState state = mustStart(shuffled, seed);
        ASSERT_EQ(state.board->ports.size(), base.board->ports.size());
        std::vector<PortType> types = portTypes(state.board->ports);
        std::vector<PortType> original = portTypes(base.board->ports);
        anyMoved = anyMoved || types != original;
        for (std::size_t i = 0; i < types.size(); ++i) {
            EXPECT_EQ(state.board->ports[i].q, base.board->ports[i].q);
            EXPECT_EQ(state.board->ports[i].r, base.board->ports[i].r);
            EXPECT_EQ(state.board->ports[i].side, base.board->ports[i].side);
        }
        // Sorted lists compare as multisets: the shuffle may move types but must not add, lose or
        // replace any.
        std::sort(types.begin(), types.end());
        std::sort(original.begin(), original.end());
        EXPECT_EQ(types, original);
        // The state keeps the configuration as it was asked for. The shuffled types show up on the
        // board only.
        EXPECT_EQ(state.config, shuffled);
    }
    EXPECT_TRUE(anyMoved);

    // With one port the shuffle has nothing to swap and draws nothing, so the Ore port must come
    // through unchanged.
    GameConfig custom = customConfig();
    custom.portsMode = 1;
    GameState single = mustStart(custom, 4);
    ASSERT_EQ(single.board->ports.size(), 1u);
    EXPECT_EQ(single.board->ports[0].type, PortType::Ore);
    EXPECT_EQ(single.config.ports, customConfig().ports);
}

TEST(NewGame, RefusedSetUps) {
    // Turns the result round: nullopt means the game was accepted, so one comparison covers both
    // refusals and successes.
    auto errorOf = [](const GameConfig& config) {
        auto result = GameState::newGame(config, 1);
        return result ? std::nullopt : std::optional(result.error());
    };
    GameConfig tooMany = configOf(BoardKind::Random, 7);
    EXPECT_EQ(errorOf(tooMany), NewGameError::InvalidConfig);
    GameConfig kind6 = configOf(static_cast<BoardKind>(6));
    // The configuration check lets this kind through, so the refusal has to come from the board
    // step, with the other error value.
    EXPECT_EQ(kind6.validate(), std::nullopt);
    EXPECT_EQ(errorOf(kind6), NewGameError::InvalidBoard);
    GameConfig badCustom = customConfig();
    // Repeats hex (0, 0), and two hexes may not share a place.
    badCustom.hexes.push_back(badCustom.hexes.front());
    EXPECT_EQ(errorOf(badCustom), NewGameError::InvalidBoard);
    GameConfig badPort = customConfig();
    badPort.ports[0].side = 1;  // faces the land hex (1, 0)
    EXPECT_EQ(errorOf(badPort), NewGameError::InvalidBoard);
    GameConfig noPortsHidesTheBadPort = badPort;
    // Mode 2 discards the port list, so a misplaced port is no longer a reason to refuse the same
    // board.
    noPortsHidesTheBadPort.portsMode = 2;
    EXPECT_EQ(errorOf(noPortsHidesTheBadPort), std::nullopt);
}

TEST(NewGame, SeaMapsUseTheSeaRules) {
    for (BoardKind kind : {BoardKind::Tolvane, BoardKind::Brisquel, BoardKind::Archipelago}) {
        GameState state = mustStart(configOf(kind), 12);
        EXPECT_TRUE(state.seaRules());
        EXPECT_EQ(state.pirateHex, kNoIndex);
        Pcg32 boardRng(12, 1);
        // Sea maps draw from stream 1 just as the random board does, so a fresh generator on that
        // stream rebuilds the same hexes.
        EXPECT_EQ(state.board->hexes, seaBoard(kind, boardRng).hexes);
    }
    EXPECT_FALSE(mustStart(configOf(BoardKind::Random), 12).seaRules());
    EXPECT_TRUE(mustStart(customConfig(), 12).seaRules());
}

// Whole new games of one seed, written down from a separate implementation of the generation and draw
// rules: any change to a shuffle, a draw or the order of the streams shows up here.
struct GoldenGame {
    const char* name;
    BoardKind kind;
    int players;
    const char* terrains;  // one letter per hex, in hex order: D H F P C M, ~ Sea, G Gold
    std::vector<std::int32_t> numbers;  // the numbered hexes' tokens, in hex order
    std::vector<PortSpec> ports;
    const char* devDeck;  // DevCard values, bottom first
    int firstPlayer;
};

// The letter is picked by the terrain's numeric value, 0 to 7, so reordering the Terrain enum
// would break every golden string without any change to the generation.
std::string terrainLetters(const std::vector<HexSpec>& hexes) {
    std::string letters;
    for (const HexSpec& hex : hexes) letters += "DHFPCM~G"[static_cast<std::size_t>(hex.terrain)];
    return letters;
}

TEST(NewGame, GoldenGamesOfOneSeed) {
    constexpr std::uint64_t kSeed = 20261231;
    const PortType gen = PortType::Generic, bri = PortType::Brick, lum = PortType::Lumber, woo = PortType::Wool,
                   gra = PortType::Grain, ore = PortType::Ore;
    // Shared by every entry with at most four players. The development deck is the first thing
    // drawn from stream 2 and the board comes from stream 1, so the board kind cannot affect it.
    // Six players have a deck of 34 cards and so a different order.
    const char* fourPlayerDeck = "2302400041101000000301010";
    const std::vector<GoldenGame> games{
        {"random", BoardKind::Random, 4, "FPMCMHCCPFMFDPFCPHH",
         {6, 4, 5, 10, 9, 12, 6, 4, 9, 8, 2, 3, 11, 10, 3, 5, 8, 11},
         {{0, -2, 5, gra}, {1, -2, 0, bri}, {2, -2, 1, gen}, {2, 0, 1, woo}, {1, 1, 2, lum}, {0, 2, 3, gen},
          {-2, 2, 3, ore}, {-2, 1, 4, gen}, {-2, 0, 5, gen}},
         fourPlayerDeck, 1},
        {"random large", BoardKind::Random, 6, "PPFMHHFMCMPCCHPFFCFDHCFCHDMMPP",
         {3, 5, 8, 6, 10, 12, 11, 11, 3, 6, 11, 3, 4, 4, 2, 4, 10, 9, 5, 8, 9, 6, 12, 9, 2, 5, 8, 10},
         {{1, -3, 5, ore}, {2, -3, 0, gen}, {3, -3, 1, lum}, {3, -1, 1, woo}, {3, 0, 2, bri}, {1, 2, 2, gra},
          {0, 3, 3, gen}, {-2, 3, 3, woo}, {-2, 2, 4, gen}, {-2, 0, 4, gen}, {-1, -1, 5, gen}},
         "0110003200014020001310000040024300", 5},
        {"tolvane", BoardKind::Tolvane, 4,
         "~~~~~~~~~~~~~FPC~~~MG~~HMFP~~~~C~~CPDHF~~~~~~FCHMP~~GF~~~PFC~~~HP~~~~~~~~GM~~~~~~~~~~~~~",
         {8, 5, 9, 9, 4, 2, 11, 3, 8, 6, 3, 2, 5, 4, 6, 10, 3, 10, 8, 6, 4, 12, 11, 5, 3, 6, 5, 4},
         {{2, 1, 5, gen}, {4, 1, 5, woo}, {3, 2, 1, ore}, {4, 3, 1, gra}, {2, 5, 1, gen}, {1, 5, 3, lum},
          {0, 4, 3, gen}, {-1, 4, 5, gen}, {0, 2, 5, bri}},
         fourPlayerDeck, 1},
        {"brisquel", BoardKind::Brisquel, 3,
         "~~~~~~~~~~~~FPH~~~CMF~~CMGP~~HPD~~FHC~~~FC~~~~~~~~~~~~~~PMF~~~HCP~~HCPF~~MGF~~FDM~~~PCH~~~~~~~~~~~~",
         {11, 5, 6, 6, 4, 6, 3, 4, 9, 11, 3, 10, 6, 9, 8, 8, 3, 5, 11, 10, 3, 10, 2, 8, 9, 5, 4, 8, 10, 12, 9, 2,
          5, 11, 4},
         {{1, 1, 5, lum}, {2, 3, 2, ore}, {-1, 5, 5, gra}, {0, 7, 2, gen}, {5, 5, 5, bri}, {6, 7, 2, gen},
          {7, 1, 5, woo}, {7, 3, 1, gen}},
         fourPlayerDeck, 1},
        {"archipelago", BoardKind::Archipelago, 4,
         "~~~~~~~~~~~~CH~~FP~~M~~G~~D~M~MP~~~FH~~H~H~~~HPF~~~~~~~~MMCP~~~CG~~PCFC~~~F~~~~~~~~~~~~~",
         {8, 10, 3, 8, 5, 5, 5, 11, 3, 9, 6, 2, 4, 3, 4, 5, 6, 9, 12, 11, 6, 2, 3, 10, 6, 4, 4},
         {{3, 2, 5, ore}, {2, 3, 1, gra}, {2, 5, 0, bri}, {1, 6, 3, gen}, {-2, 6, 2, lum}, {-1, 4, 3, woo},
          {1, 3, 4, gen}},
         fourPlayerDeck, 1},
    };
    for (const GoldenGame& golden : games) {
        SCOPED_TRACE(golden.name);
        GameState state = mustStart(configOf(golden.kind, golden.players), kSeed);
        // Fatal, because the checks below read through the board, and a refused game has none.
        ASSERT_TRUE(state.board);
        EXPECT_EQ(terrainLetters(state.board->hexes), golden.terrains);
        // Hexes without a token hold 0 and are skipped. The random board, for example, has 19
        // letters with one D among them and 18 numbers.
        std::vector<std::int32_t> numbers;
        for (const HexSpec& hex : state.board->hexes)
            if (hex.number != 0) numbers.push_back(hex.number);
        EXPECT_EQ(numbers, golden.numbers);
        EXPECT_EQ(state.board->ports, golden.ports);
        std::string deck;
        // One character per card, which works because the card values are single digits.
        for (std::uint8_t card : state.devDeck) deck += static_cast<char>('0' + card);
        EXPECT_EQ(deck, golden.devDeck);
        EXPECT_EQ(state.firstPlayer, golden.firstPlayer);
    }

    GameConfig keldar = configOf(BoardKind::Random);
    keldar.keldar = 1;
    const GameState withProgress = mustStart(keldar, kSeed);
    // In Trade, Politics, Science order. The card numbers of the decks do not overlap: 19 to 24,
    // 10 to 18 and 0 to 9.
    const std::array<ProgressDeck, kTracks> progress{{
        {21, 20, 19, 22, 23, 23, 19, 21, 24, 20, 21, 24, 21, 23, 21, 23, 22, 21},
        {16, 14, 11, 18, 16, 13, 16, 18, 13, 15, 10, 17, 17, 14, 12, 12, 10, 15},
        {9, 0, 4, 2, 0, 9, 1, 3, 8, 6, 7, 5, 8, 4, 5, 1, 2, 6},
    }};
    EXPECT_EQ(withProgress.progressDecks, progress);
    // The same seed gave seat 1 without keldar. The progress shuffles use up a different number of
    // outputs first, so the seat is drawn from a later point of the stream.
    EXPECT_EQ(withProgress.firstPlayer, 0);

    GameConfig events = configOf(BoardKind::Random, 3);
    events.eventCards = 1;
    const GameState withEvents = mustStart(events, kSeed);
    EXPECT_EQ(withEvents.eventDeck,
              (std::vector<std::uint8_t>{33, 9, 23, 17, 13, 36, 25, 8, 30, 11, 5, 7, 0, 24, 22, 4, 14, 35, 34,
                                         20, 32, 31, 26, 15, 28, 12, 10, 2, 19, 18, 21, 16, 3, 29, 27, 6, 1}));
    // The three-player game without event cards above starts with seat 1. Here the event deck is
    // drawn in between, which moves the seat draw along the stream.
    EXPECT_EQ(withEvents.firstPlayer, 2);
}

}  // namespace
}  // namespace pelmora::engine
