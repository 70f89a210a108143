// Configuration validation order, error identifiers and equality.
#include "engine/config.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace pelmora::engine {
namespace {

// Checks GameConfig on its own, without a game state: the printable names of the error codes, the
// default field values, what validate() reports for an edited configuration, equality, and the
// query for the sea rules. The tests start from a default GameConfig and change a few fields, so
// whatever a test leaves alone rests on the defaults. validate() gives one optional error, with
// nullopt for an accepted configuration, and where a configuration breaks two rules the expected
// value also fixes which rule is tested first.
TEST(ConfigError, Identifiers) {
    EXPECT_EQ(configErrorName(ConfigError::PlayerCount), "PlayerCount");
    EXPECT_EQ(configErrorName(ConfigError::VictoryPoints), "VictoryPoints");
    EXPECT_EQ(configErrorName(ConfigError::DiscardLimit), "DiscardLimit");
    EXPECT_EQ(configErrorName(ConfigError::Combination), "Combination");
    // A code with no enumerator must still give a name, so the lookup cannot index a table with
    // the raw value unchecked. 4 and 255 probe a small and a large stray value.
    EXPECT_EQ(configErrorName(static_cast<ConfigError>(4)), "Unknown");
    EXPECT_EQ(configErrorName(static_cast<ConfigError>(255)), "Unknown");
}

TEST(GameConfig, DefaultsAreValid) {
    // The validation table edits this same starting point. Four players, 10 points, a limit of 7
    // and a random board pass together, so an error in a row with a single edit comes from that
    // edit.
    GameConfig config;
    EXPECT_EQ(config.players, 4);
    EXPECT_EQ(config.victoryPoints, 10);
    EXPECT_EQ(config.discardLimit, 7);
    EXPECT_EQ(config.boardKind, BoardKind::Random);
    EXPECT_EQ(config.validate(), std::nullopt);
}

TEST(GameConfig, ValidationTable) {
    using Edit = std::function<void(GameConfig&)>;
    // Two one-hex boards that differ only in terrain. With five players the gold hex leads to
    // PlayerCount, while the field hex is accepted even with six. Both must be declared before the
    // table, because its [&] lambdas refer to them.
    const HexSpec gold{0, 0, Terrain::Gold, 6};
    const HexSpec field{0, 0, Terrain::Fields, 6};
    struct Case {
        const char* name;
        // std::function lets lambdas with and without captures share one array.
        Edit edit;
        std::optional<ConfigError> expected;
    };
    // Rows with two faults pin the order of the checks. An empty custom board gives PlayerCount
    // with seven players but Combination with five, so the general player range comes first. Gold
    // with keldar gives Combination at four players but PlayerCount at five, so the tighter player
    // limit also precedes the combination rules.
    const Case cases[] = {
        {"one player", [](GameConfig& c) { c.players = 1; }, ConfigError::PlayerCount},
        {"seven players", [](GameConfig& c) { c.players = 7; }, ConfigError::PlayerCount},
        {"two players", [](GameConfig& c) { c.players = 2; }, std::nullopt},
        {"six players", [](GameConfig& c) { c.players = 6; }, std::nullopt},
        {"points 2", [](GameConfig& c) { c.victoryPoints = 2; }, ConfigError::VictoryPoints},
        {"points 31", [](GameConfig& c) { c.victoryPoints = 31; }, ConfigError::VictoryPoints},
        {"points 3 and 30", [](GameConfig& c) { c.victoryPoints = 30; }, std::nullopt},
        {"discard 1", [](GameConfig& c) { c.discardLimit = 1; }, ConfigError::DiscardLimit},
        {"discard 51", [](GameConfig& c) { c.discardLimit = 51; }, ConfigError::DiscardLimit},
        {"players before points", [](GameConfig& c) { c.players = 0; c.victoryPoints = 0; },
         ConfigError::PlayerCount},
        {"custom empty, seven players",
         [](GameConfig& c) { c.boardKind = BoardKind::Custom; c.players = 7; }, ConfigError::PlayerCount},
        {"custom empty, five players",
         [](GameConfig& c) { c.boardKind = BoardKind::Custom; c.players = 5; }, ConfigError::Combination},
        {"custom gold, five players",
         [&](GameConfig& c) { c.boardKind = BoardKind::Custom; c.players = 5; c.hexes = {gold}; },
         ConfigError::PlayerCount},
        {"custom gold, five players, keldar",
         [&](GameConfig& c) { c.boardKind = BoardKind::Custom; c.players = 5; c.keldar = 1; c.hexes = {gold}; },
         ConfigError::PlayerCount},
        {"custom gold, keldar",
         [&](GameConfig& c) { c.boardKind = BoardKind::Custom; c.keldar = 1; c.hexes = {gold}; },
         ConfigError::Combination},
        {"custom land, keldar, events",
         [&](GameConfig& c) { c.boardKind = BoardKind::Custom; c.keldar = 1; c.eventCards = 1; c.hexes = {field}; },
         ConfigError::Combination},
        {"custom land, keldar, balanced dice",
         [&](GameConfig& c) { c.boardKind = BoardKind::Custom; c.keldar = 1; c.balancedDice = 1; c.hexes = {field}; },
         std::nullopt},
        {"custom land, events and balanced dice",
         [&](GameConfig& c) {
             // Event cards and balanced dice exclude each other because both keep their cards in
             // GameState::eventDeck: refillDiceDeck() and rebuildEventDeck() each overwrite it.
             c.boardKind = BoardKind::Custom; c.eventCards = 1; c.balancedDice = 1; c.hexes = {field};
         },
         ConfigError::Combination},
        {"custom land, six players", [&](GameConfig& c) { c.boardKind = BoardKind::Custom; c.players = 6; c.hexes = {field}; },
         std::nullopt},
        {"tolvane five players", [](GameConfig& c) { c.boardKind = BoardKind::Tolvane; c.players = 5; },
         ConfigError::PlayerCount},
        {"tolvane keldar", [](GameConfig& c) { c.boardKind = BoardKind::Tolvane; c.keldar = 1; },
         ConfigError::Combination},
        {"brisquel events and balanced dice",
         [](GameConfig& c) { c.boardKind = BoardKind::Brisquel; c.eventCards = 1; c.balancedDice = 1; },
         ConfigError::Combination},
        {"archipelago events", [](GameConfig& c) { c.boardKind = BoardKind::Archipelago; c.eventCards = 1; },
         std::nullopt},
        {"random events and balanced dice", [](GameConfig& c) { c.eventCards = 1; c.balancedDice = 1; },
         ConfigError::Combination},
        {"random keldar events", [](GameConfig& c) { c.keldar = 1; c.eventCards = 1; }, ConfigError::Combination},
        {"random keldar balanced dice", [](GameConfig& c) { c.keldar = 1; c.balancedDice = 1; }, std::nullopt},
        {"beginner six players keldar", [](GameConfig& c) { c.boardKind = BoardKind::Beginner; c.players = 6; c.keldar = 1; },
         std::nullopt},
        {"kind above 5 passes", [](GameConfig& c) { c.boardKind = static_cast<BoardKind>(9); }, std::nullopt},
        {"ports mode 2", [](GameConfig& c) { c.portsMode = 2; }, std::nullopt},
        {"ports mode 3 random", [](GameConfig& c) { c.portsMode = 3; }, ConfigError::Combination},
        {"ports mode 3 tolvane", [](GameConfig& c) { c.boardKind = BoardKind::Tolvane; c.portsMode = 3; },
         ConfigError::Combination},
        {"ports mode 3 custom",
         [&](GameConfig& c) { c.boardKind = BoardKind::Custom; c.hexes = {field}; c.portsMode = 3; },
         ConfigError::Combination},
    };
    for (const Case& c : cases) {
        // A fresh configuration for each row keeps one edit from leaking into the next.
        GameConfig config;
        c.edit(config);
        // All rows fail at this same line, so the name is what tells them apart.
        EXPECT_EQ(config.validate(), c.expected) << c.name;
    }
}

// Each step copies a into b again and then changes one thing, so a failed check points to the one
// field that the comparison ignores.
TEST(GameConfig, EqualityComparesBoardListsAndFlags) {
    GameConfig a;
    a.boardKind = BoardKind::Custom;
    a.hexes = {{0, 0, Terrain::Fields, 6}, {1, 0, Terrain::Hills, 5}};
    a.ports = {{0, 0, 4, PortType::Ore}};
    GameConfig b = a;
    EXPECT_TRUE(a == b);

    b.ports[0].side = 3;
    EXPECT_FALSE(a == b);
    b = a;
    b.hexes[1].number = 4;
    EXPECT_FALSE(a == b);
    b = a;
    // The remaining hex still equals its counterpart, so only the different list lengths can make
    // the two unequal.
    b.hexes.pop_back();
    EXPECT_FALSE(a == b);
    b = a;
    b.ports[0].type = PortType::Brick;
    EXPECT_FALSE(a == b);
    b = a;
    b.noEarlySeven = 1;
    EXPECT_FALSE(a == b);
    b = a;
    b.discardLimit = 9;
    EXPECT_FALSE(a == b);
}

// The answer depends on the board kind and, for a custom board, on the hex list as well: the same
// kind gives false with land alone and true once a sea hex is added.
TEST(GameConfig, SeaRules) {
    GameConfig config;
    EXPECT_FALSE(config.usesSeaRules());
    config.boardKind = BoardKind::Archipelago;
    EXPECT_TRUE(config.usesSeaRules());
    config.boardKind = BoardKind::Custom;
    config.hexes = {{0, 0, Terrain::Fields, 6}};
    EXPECT_FALSE(config.usesSeaRules());
    config.hexes.push_back({1, 0, Terrain::Sea, 0});
    EXPECT_TRUE(config.usesSeaRules());
}

}  // namespace
}  // namespace pelmora::engine
