// Copies of a state allocate nothing on the boards the game generates, and its inline tables behave as
// vectors past their inline size. This program counts every heap block through the counting global operator
// new, so it runs outside the sanitizer builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/allocation_count.hpp"
#include "engine/inline_vector.hpp"
#include "engine/pcg32.hpp"
#include "engine/random_play.hpp"
#include "engine/state.hpp"

namespace pelmora::engine {
namespace {

long blocks() { return allocationCount(); }

struct CopyCase {
    const char* name;
    BoardKind kind;
    std::int32_t players;
    std::uint8_t keldar;
    std::uint8_t eventCards;
};

// Every copy along random games of each set, seat count and variant: the copy, a copy assigned over a
// state of another game, and a move take no heap block, and each copy equals its source.
TEST(StateCopy, GeneratedGamesCopyWithoutHeapBlocks) {
    const CopyCase cases[] = {
        {"base 3", BoardKind::Random, 3, 0, 0},
        {"base 4", BoardKind::Random, 4, 0, 0},
        {"base 6", BoardKind::Random, 6, 0, 0},
        {"beginner 4", BoardKind::Beginner, 4, 0, 0},
        {"event cards 4", BoardKind::Random, 4, 0, 1},
        {"keldar 4", BoardKind::Random, 4, 1, 0},
        {"keldar 6", BoardKind::Random, 6, 1, 0},
        {"event cards 6", BoardKind::Random, 6, 0, 1},
        {"tolvane 3", BoardKind::Tolvane, 3, 0, 0},
        {"tolvane 4", BoardKind::Tolvane, 4, 0, 0},
        {"brisquel 4", BoardKind::Brisquel, 4, 0, 0},
        {"archipelago 3", BoardKind::Archipelago, 3, 0, 0},
        {"archipelago 4", BoardKind::Archipelago, 4, 0, 0},
    };
    for (const CopyCase& c : cases) {
        for (std::uint64_t seed = 1; seed <= 6; ++seed) {
            GameConfig config;
            config.players = c.players;
            config.boardKind = c.kind;
            config.keldar = c.keldar;
            config.eventCards = c.eventCards;
            auto started = GameState::newGame(config, seed);
            ASSERT_TRUE(started) << c.name;
            GameState state = std::move(*started);
            GameState other = *GameState::newGame(config, seed + 100);
            Pcg32 rng(seed, 5);
            long copies = 0;
            for (int step = 0; step < 4000 && state.phase != Phase::GameOver; ++step) {
                if (step % 7 == 0) {
                    const long before = blocks();
                    {
                        GameState copy = state;
                        other = state;
                        GameState moved = std::move(copy);
                        ASSERT_EQ(blocks(), before) << c.name << " seed " << seed << " step " << step;
                        ASSERT_TRUE(moved == state) << c.name << " seed " << seed << " step " << step;
                        ASSERT_TRUE(other == state) << c.name << " seed " << seed << " step " << step;
                        ASSERT_TRUE(copy.players.empty() && copy.vertexOwner.empty());
                    }
                    ++copies;
                }
                const auto chosen = randomplay::randomAction(state, rng);
                if (!chosen) break;
                ASSERT_TRUE(state.apply(*chosen)) << c.name << " seed " << seed << " step " << step;
            }
            EXPECT_GT(copies, 20) << c.name;
        }
    }
}

// A custom board past the inline sizes: the tables move to the heap, and copies stay whole and separate.
TEST(StateCopy, LargeCustomBoardKeepsItsTablesOnTheHeap) {
    const GameConfig config = randomplay::landHexagon(8);
    auto started = GameState::newGame(config, 3);
    ASSERT_TRUE(started);
    GameState state = std::move(*started);
    ASSERT_GT(state.vertexOwner.size(), VertexTable::kInlineCapacity);
    ASSERT_GT(state.edgeOwner.size(), EdgeTable::kInlineCapacity);
    ASSERT_GT(state.knightOwner.size(), KnightTable::kInlineCapacity);
    EXPECT_FALSE(state.vertexOwner.isInline());

    Pcg32 rng(3, 5);
    for (int step = 0; step < 600; ++step) {
        const auto chosen = randomplay::randomAction(state, rng);
        if (!chosen) break;
        ASSERT_TRUE(state.apply(*chosen));
    }
    GameState copy = state;
    EXPECT_TRUE(copy == state);
    EXPECT_NE(copy.vertexOwner.data(), state.vertexOwner.data());
    const std::size_t last = state.vertexOwner.size() - 1;
    const std::uint8_t was = state.vertexOwner[last];
    copy.vertexOwner[last] = was == 0 ? 1 : 0;
    EXPECT_EQ(state.vertexOwner[last], was);
    EXPECT_FALSE(copy == state);

    const std::uint8_t* heap = state.edgeOwner.data();
    GameState moved = std::move(state);
    EXPECT_EQ(moved.edgeOwner.data(), heap);  // a heap block changes hands
    EXPECT_TRUE(state.edgeOwner.empty());
    state = moved;  // a moved-from state takes a copy again
    EXPECT_TRUE(state == moved);
}

// The container against std::vector over a scripted run of every operation, across the inline size.
TEST(InlineVector, BehavesAsVectorAcrossTheInlineSize) {
    using Small = InlineVector<std::uint16_t, 4>;
    Small small;
    std::vector<std::uint16_t> model;
    auto same = [&](const std::string& what) {
        ASSERT_EQ(small.size(), model.size()) << what;
        for (std::size_t k = 0; k < model.size(); ++k) ASSERT_EQ(small[k], model[k]) << what << " at " << k;
        ASSERT_TRUE(small == model) << what;
    };
    std::size_t largest = 0;
    Pcg32 rng(11, 1);
    for (int step = 0; step < 3000; ++step) {
        const auto value = static_cast<std::uint16_t>(rng.below(1000));
        const std::string what = "step " + std::to_string(step);
        switch (rng.below(10)) {
            case 0:
            case 1:
                small.push_back(value);
                model.push_back(value);
                break;
            case 2: {
                const std::size_t at = rng.below(static_cast<std::uint32_t>(model.size() + 1));
                small.insert(small.begin() + at, value);
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), value);
                break;
            }
            case 3: {
                const std::size_t at = rng.below(static_cast<std::uint32_t>(model.size() + 1));
                const std::size_t count = rng.below(6);
                small.insert(small.begin() + at, count, value);
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), count, value);
                break;
            }
            case 4:
                if (!model.empty()) {
                    const std::size_t at = rng.below(static_cast<std::uint32_t>(model.size()));
                    const std::size_t count = rng.below(static_cast<std::uint32_t>(model.size() - at + 1));
                    small.erase(small.begin() + at, small.begin() + at + count);
                    model.erase(model.begin() + static_cast<std::ptrdiff_t>(at),
                                model.begin() + static_cast<std::ptrdiff_t>(at + count));
                }
                break;
            case 5: {
                const std::size_t count = rng.below(12);
                small.resize(count, value);
                model.resize(count, value);
                break;
            }
            case 6: {
                erase_if(small, [&](std::uint16_t x) { return x % 3 == value % 3; });
                std::erase_if(model, [&](std::uint16_t x) { return x % 3 == value % 3; });
                break;
            }
            case 7: {
                // Inserting a range of the vector itself, which may move its own storage.
                if (!model.empty()) {
                    const std::vector<std::uint16_t> part(model.begin(), model.begin() + 1 + (model.size() - 1) / 2);
                    small.insert(small.begin(), small.begin(),
                                 small.begin() + static_cast<std::ptrdiff_t>(part.size()));
                    model.insert(model.begin(), part.begin(), part.end());
                }
                break;
            }
            case 8: {
                // A copy is separate from its source, and assigning it back restores the source.
                Small copy = small;
                largest = std::max<std::size_t>(largest, 9);
                small.assign(9, value);
                small = copy;
                copy.push_back(value);
                break;
            }
            default: {
                Small moved = std::move(small);
                EXPECT_TRUE(small.empty()) << what;
                small = moved;
                Small again;
                again = std::move(moved);
                EXPECT_TRUE(again == small) << what;
                break;
            }
        }
        same(what);
        // Growth doubles at most: an insert into a vector with room must not take a new block.
        largest = std::max(largest, model.size());
        ASSERT_LE(small.capacity(), std::max(Small::kInlineCapacity, 2 * largest)) << what;
        if (model.size() > 40) {
            small.clear();
            model.clear();
        }
    }
}

}  // namespace
}  // namespace pelmora::engine
